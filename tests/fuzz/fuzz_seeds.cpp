/*
 * Builds the starting corpus in the directory given as the one argument. The accepted variants
 * come first, two clips made from the fixtures are appended, and one loop then writes the whole
 * list as numbered .avi files. Exit status 2 means wrong usage, 1 a file that could not be
 * written.
 */
#include "tests/media/Variants.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Writes the fuzzer's seed corpus: every accepted shape of the small fixture clip, and a
// strike-sized clip, all made by the writer.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = argv[1];
    std::error_code ec;
    // The error code is not looked at: if the directory is missing, the first file fails to open
    // and the check after the write reports it.
    fs::create_directories(dir, ec);
    auto seeds = tulvo::media::variants::accepted();
    {
        using namespace tulvo::media;
        const auto f = fixtures::frames(1, 1, 1);
        seeds.emplace_back("one pixel", writeClip(fixtures::spec(1, 1, WriteCompression::Rle8), f).bytes);
        const auto big = fixtures::frames(224, 229, 3);
        seeds.emplace_back("strike size",
                           writeClip(fixtures::spec(224, 229, WriteCompression::Rle8), big).bytes);
    }
    int n = 0;
    for (const auto &[name, bytes] : seeds) {
        std::string file;
        for (const char c : name)
            file += (std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
        // The running number keeps files apart even when two names turn into the same text, as "a
        // b" and "a-b" would.
        std::ofstream out(dir / (std::to_string(++n) + "-" + file + ".avi"),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
