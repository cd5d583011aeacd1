#pragma once

#include "ui/ClipFile.h"

#include <QtGlobal>

#include <filesystem>

// The same clip drawn at twice the size for dense screens, beside the design clip in the file
// with "@2x" before its extension. It is an extra: whatever keeps it from standing in for the
// design clip frame for frame leaves the design clip on screen, with the reason to log.
namespace dense {

// Whether a screen of `ratio` device pixels to the design pixel asks for the @2x clip.
constexpr bool wanted(qreal ratio)
{
    return ratio > 1;
}

// The @2x clip's file beside the design clip at `path`.
std::filesystem::path pathFor(const std::filesystem::path &path);

// Null when it cannot stand in, with the reason.
using Opened = ClipFile;

// Opens the @2x clip beside the design clip at `path` (opened as `design`), with `frame`
// (0-based, the one on screen) already decoded; never throws.
Opened open(const std::filesystem::path &path, const tulvo::media::Clip &design, int frame);

} // namespace dense
