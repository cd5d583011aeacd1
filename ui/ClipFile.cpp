/*
 * Opens a clip and turns a returned error or a thrown exception alike into a null clip with a
 * reason.
 */
#include "ui/ClipFile.h"

#include "media/Clip.h"

#include <exception>

ClipFile openClipFile(const std::filesystem::path &path) noexcept
{
    try {
        tulvo::media::OpenResult result = tulvo::media::Clip::open(path);
        if (!result)
            return {nullptr, QString::fromStdString(result.error)};
        return {std::move(result.clip), {}};
    } catch (const std::exception &e) {
        return {nullptr, QStringLiteral("cannot read the clip: ") + QString::fromUtf8(e.what())};
    } catch (...) {
        // What is not a std::exception carries no text to add.
        return {nullptr, QStringLiteral("cannot read the clip")};
    }
}
