/*
 * Times three things for each clip held in memory: opening it, decoding a frame, and copying as
 * many bytes as a decoded frame has. main gathers the clips as names with bytes, registers the
 * benchmarks and runs them through RatioReporter, which stores times by run name. Afterwards main
 * asks it for a ratio per clip. The prefixes "decode frame/" and "memcpy frame/" tie registration
 * to that lookup, so they must change in both places.
 */
#include "game/Clips.h"
#include "game/Weapons.h"
#include "media/Clip.h"
#include "media/ClipWriter.h"
#include "tests/common/Fixtures.h"
#include "ui/Form1Design.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Decoding a strike-sized clip against copying the same decoded bytes with memcpy. The
// figures are printed; nothing here passes or fails on time.
namespace {

using namespace tulvo::media;

constexpr int kWidth = 224;
constexpr int kHeight = 229;
constexpr int kFrames = 9;

std::vector<std::uint8_t> fixtureClip(WriteCompression c)
{
    return writeClip(fixtures::spec(kWidth, kHeight, c), fixtures::frames(kWidth, kHeight, kFrames)).bytes;
}

// Two frames unlike each other, so that both are key frames: every decode paints every pixel.
std::vector<std::uint8_t> keyFramesClip()
{
    // Two frames rather than one, because decodeFrame returns at once when asked again for the
    // RLE8 frame it already holds; going 0, 1, 0 makes each iteration decode.
    auto f = fixtures::frames(kWidth, kHeight, 1);
    auto back = f[0];
    std::reverse(back.begin(), back.end());
    f.push_back(back);
    return writeClip(fixtures::spec(kWidth, kHeight, WriteCompression::Rle8), f).bytes;
}

std::vector<std::uint8_t> fileBytes(const std::string &path)
{
    // A file that cannot be opened yields no bytes, which main reports as a missing clip.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A null result means the state is already marked as skipped, so the caller must return before its
// timing loop.
std::unique_ptr<Clip> openOrSkip(benchmark::State &state, const std::vector<std::uint8_t> &bytes)
{
    auto opened = Clip::parse(bytes);
    if (!opened)
        state.SkipWithError(("cannot open the clip: " + opened.error).c_str());
    return std::move(opened.clip);
}

void openClip(benchmark::State &state, const std::vector<std::uint8_t> &bytes)
{
    for (auto _ : state) {
        // Each pass repeats the chunk walk, the loading of frame data and, for RLE8, the check of
        // the frames; freeing the clip is timed too.
        auto opened = Clip::parse(bytes);
        benchmark::DoNotOptimize(opened.clip);
    }
}

// One frame per iteration, in playing order, wrapping to the first frame.
void decodeEachFrame(benchmark::State &state, const std::vector<std::uint8_t> &bytes)
{
    auto clip = openOrSkip(state, bytes);
    if (!clip)
        return;
    int frame = 0;
    for (auto _ : state) {
        // In playing order an RLE8 decode builds on the frame before it, so an iteration applies
        // one frame's data instead of replaying from a key frame.
        const auto px = clip->decodeFrame(frame);
        benchmark::DoNotOptimize(px.data());
        benchmark::ClobberMemory();
        frame = (frame + 1) % clip->frameCount();
    }
    // Counts decoded pixels, not stored bytes, so the rate compares with the copy's: a fixture
    // frame is 224 x 229 x 4 = 205184 bytes.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(clip->pixels().size_bytes()));
}

void memcpyFrame(benchmark::State &state, const std::vector<std::uint8_t> &bytes)
{
    auto clip = openOrSkip(state, bytes);
    if (!clip)
        return;
    // The clip is opened only for its decoded size; both buffers are filled before timing begins.
    const std::size_t size = clip->pixels().size_bytes();
    std::vector<std::uint32_t> from(clip->pixels().size(), 0xFF123456u);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median stands for the benchmark, else its one run.
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            // Single runs of a repeated benchmark match neither branch, so only their median is
            // kept. run_name carries no "_median" suffix, so the key still equals the registered
            // name.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_ns[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                m_ns[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const std::string &clip) const
    {
        const auto decode = m_ns.find("decode frame/" + clip);
        const auto copy = m_ns.find("memcpy frame/" + clip);
        // A benchmark filtered out or skipped with an error has no entry, and its clip gets no
        // line.
        if (decode == m_ns.end() || copy == m_ns.end() || copy->second <= 0)
            return;
        // Times are in nanoseconds by default: 60000 against 20000 prints 60.00 us, 20.00 us and
        // ratio 3.00.
        std::printf("%-32s decode %9.2f us   memcpy %7.2f us   ratio %5.2f (target at most 4)\n",
                    clip.c_str(), decode->second / 1000.0, copy->second / 1000.0,
                    decode->second / copy->second);
    }

private:
    std::map<std::string, double> m_ns;
};

} // namespace

// bench_clip [benchmark flags] [CLIP.avi…]: the fixture clips, the game's clips when the tree
// holds them, and any clips named.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> clips = {
        {"fixture rle8", fixtureClip(WriteCompression::Rle8)},
        {"fixture uncompressed", fixtureClip(WriteCompression::Uncompressed8)},
        {"fixture rle8 key frames", keyFramesClip()},
    };
    std::vector<std::string> paths;
    // Initialize has removed the flags it knows, so what still starts with a dash is unknown and
    // the rest are paths.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "bench_clip: unknown flag %s\n", argv[i]);
            return 1;
        }
        paths.emplace_back(argv[i]);
    }
    // Taken before the default paths are added, since it also decides the labels below.
    const bool named = !paths.empty();
    if (!named) {
        for (const tulvo::Weapon &entry : tulvo::WeaponTable)
            paths.push_back(std::string(TULVO_SOURCE_DIR) + "/assets/avi/" +
                            form1::playerOf(entry.weapon).clip);
        // The same clips drawn for high-density screens: four times the pixels a frame.
        for (const tulvo::Weapon &entry : tulvo::WeaponTable)
            paths.push_back(std::string(TULVO_SOURCE_DIR) + "/assets/avi/" +
                            tulvo::denseFileName(form1::playerOf(entry.weapon).clip));
    }
    for (const std::string &path : paths) {
        auto bytes = fileBytes(path);
        // Named clips keep the path as given, which tells apart equal file names in different
        // directories.
        if (!bytes.empty())
            clips.emplace_back(named ? path : path.substr(path.find_last_of('/') + 1), std::move(bytes));
        else
            std::fprintf(stderr, "bench_clip: no clip at %s\n", path.c_str());
    }
    for (const auto &[name, bytes] : clips) {
        benchmark::RegisterBenchmark(("open clip/" + name).c_str(), openClip, bytes);
        benchmark::RegisterBenchmark(("decode frame/" + name).c_str(), decodeEachFrame, bytes);
        benchmark::RegisterBenchmark(("memcpy frame/" + name).c_str(), memcpyFrame, bytes);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nDecoding one frame against copying its decoded pixels (4 bytes a pixel; the fixtures %d x %d,"
        " the game's clips their own size, @2x twice it):\n",
        kWidth, kHeight);
    for (const auto &[name, bytes] : clips)
        reporter.printRatio(name);
    benchmark::Shutdown();
    return 0;
}
