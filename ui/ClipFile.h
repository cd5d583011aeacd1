#pragma once

#include <QString>

#include <filesystem>
#include <memory>

namespace tulvo::media {
class Clip;
}

// A clip file opened for a player, or why not: nothing the reader throws gets out, since
// players open their clips from Qt's event delivery too.
struct ClipFile {
    std::unique_ptr<tulvo::media::Clip> clip; // null when it cannot be used
    QString reason;                           // why not, when it cannot
};

ClipFile openClipFile(const std::filesystem::path &path) noexcept;
