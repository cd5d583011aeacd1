/*
 * Derives the name of the dense clip from the design clip's, opens it through openClipFile and
 * hands it over only when it matches the design clip and the wanted frame decodes. The first check
 * that fails ends the attempt with a null clip and its reason.
 */
#include "ui/DenseClip.h"

#include "game/Clips.h"
#include "media/Clip.h"

#include <string>

using tulvo::media::Clip;

namespace dense {

std::filesystem::path pathFor(const std::filesystem::path &path)
{
    std::filesystem::path dense = path.parent_path() / path.stem();
    dense += std::string(tulvo::DenseSuffix);
    dense += path.extension();
    return dense;
}

Opened open(const std::filesystem::path &path, const Clip &design, int frame)
{
    const auto refused = [](const QString &reason) { return Opened{nullptr, reason}; };
    Opened opened = openClipFile(pathFor(path));
    if (!opened.clip)
        return opened;
    std::unique_ptr<Clip> dense = std::move(opened.clip);
    // The design clip at twice its size, frame for frame.
    const int w = design.width() * tulvo::DenseScale;
    const int h = design.height() * tulvo::DenseScale;
    // A 224×229 design clip needs 448×458 here, and a buffer of 205184 pixels.
    if (dense->width() != w || dense->height() != h || dense->frameCount() != design.frameCount() ||
        dense->pixels().size() != std::size_t(w) * std::size_t(h))
        return refused(QStringLiteral("%1×%2 in %3 frames, where the design clip at twice its size is "
                                      "%4×%5 in %6")
                           .arg(dense->width())
                           .arg(dense->height())
                           .arg(dense->frameCount())
                           .arg(w)
                           .arg(h)
                           .arg(design.frameCount()));
    // The frame on screen now, so that a switch shows the same moment of the strike.
    try {
        std::string frameError;
        if (dense->decodeFrame(frame, &frameError).empty())
            return refused(QString::fromStdString(frameError));
    } catch (...) {
        // Decoding runs outside openClipFile's own catch, so exceptions from it are stopped here.
        return refused(QStringLiteral("cannot read the clip"));
    }
    return {std::move(dense), {}};
}

} // namespace dense
