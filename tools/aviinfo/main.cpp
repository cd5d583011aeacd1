/*
 * Sorts the arguments into clip files and an optional PNG folder, then opens each clip in turn,
 * prints one line about it and, when asked, decodes its frames into images. A clip that fails is
 * reported and counted, and the loop moves on to the next. The exit status is 0 when all went
 * well, 1 when a clip or the folder failed, and 2 for a bad command line.
 */
#include "media/Clip.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// aviinfo FILE… [--frames DIR]: what a person needs to check a clip, and its frames as PNGs.
namespace {

using tulvo::media::Clip;
using tulvo::media::Compression;

int usage()
{
    std::fprintf(stderr, "usage: aviinfo [--frames DIR] FILE...\n"
                         "Prints each clip's frame size, frame count, frame period and compression,\n"
                         "or why it cannot be opened; exits 1 when any clip fails.\n"
                         "  --frames DIR  also writes every frame as DIR/<clip>-<n>.png, n from 1\n");
    return 2;
}

// Returns the reason on failure.
std::string writeFrames(Clip &clip, const std::filesystem::path &file, const std::filesystem::path &dir)
{
    const std::string stem = file.stem().string();
    for (int i = 0; i < clip.frameCount(); ++i) {
        std::string error;
        const auto px = clip.decodeFrame(i, &error);
        // An empty result is the sign of failure; PNGs saved for earlier frames stay on disk.
        if (px.empty())
            return error;
        // The frame is already in QImage's RGB32 layout; the image only borrows it.
        const QImage image(reinterpret_cast<const uchar *>(px.data()), clip.width(), clip.height(),
                           clip.width() * 4, QImage::Format_RGB32);
        // Frames count from 0 but file names from 1: frame 0 of tulvo.avi becomes tulvo-1.png.
        const std::filesystem::path out = dir / (stem + "-" + std::to_string(i + 1) + ".png");
        if (!image.save(QString::fromStdString(out.string()), "PNG"))
            return "cannot write " + out.string();
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> files;
    std::filesystem::path framesDir;
    bool writePngs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames") {
            // Steps onto the folder name so that the loop does not take it for a clip; with
            // --frames as the last argument, i reaches argc.
            if (++i == argc)
                return usage();
            framesDir = argv[i];
            writePngs = true;
        } else if (arg == "-h" || arg == "--help") {
            // Asking for help is no error, so the 2 that usage() returns is dropped.
            usage();
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            // A lone "-" is one character long and passes on as a file name.
            return usage();
        } else if (arg != "--") {
            files.emplace_back(arg);
        }
    }
    if (files.empty())
        return usage();
    // Made before any clip is opened, so a folder that cannot be created ends the run at once.
    if (writePngs) {
        std::error_code ec;
        std::filesystem::create_directories(framesDir, ec);
        if (ec) {
            std::fprintf(stderr, "aviinfo: cannot create %s: %s\n", framesDir.string().c_str(),
                         ec.message().c_str());
            return 1;
        }
    }

    int failed = 0;
    for (const auto &file : files) {
        auto opened = Clip::open(file);
        if (!opened) {
            std::printf("%s: cannot open: %s\n", file.string().c_str(), opened.error.c_str());
            ++failed;
            continue;
        }
        Clip &clip = *opened.clip;
        int keys = 0;
        for (int i = 0; i < clip.frameCount(); ++i)
            keys += clip.isKeyFrame(i) ? 1 : 0;
        const char *kind = clip.compression() == Compression::Rle8 ? "RLE8" : "uncompressed";
        // The rate is a million over the period: 40000 us gives 25 fps.
        std::printf("%s: %d x %d, %d frame%s (%d key), %u us per frame (%.3g fps), %s %d-bit\n",
                    file.string().c_str(), clip.width(), clip.height(), clip.frameCount(),
                    clip.frameCount() == 1 ? "" : "s", keys, clip.framePeriodUs(), 1e6 / clip.framePeriodUs(),
                    kind, clip.bitCount());
        // The clip's line is already out by now, so it stands even when the frames fail.
        if (writePngs) {
            const std::string error = writeFrames(clip, file, framesDir);
            if (!error.empty()) {
                std::printf("%s: cannot write its frames: %s\n", file.string().c_str(), error.c_str());
                ++failed;
            }
        }
    }
    return failed == 0 ? 0 : 1;
}
