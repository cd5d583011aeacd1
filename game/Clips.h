#pragma once

#include <string>
#include <string_view>

namespace tulvo {

// Every clip is also drawn at twice its size for high-density screens, in the file named with
// Qt's suffix for such pictures before the extension ("tulvo@2x.avi"): the same frames and
// timing, each pixel of the design size covered by DenseScale × DenseScale. cmake/Clips.cmake
// lists the same variant.
inline constexpr int DenseScale = 2;
inline constexpr std::string_view DenseSuffix = "@2x";

// The dense clip's file for `fileName` (a name or a path): the suffix goes before the last
// extension of the last part, or at the end when that part has none.
inline std::string denseFileName(std::string_view fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot <= start)
        dot = fileName.size();
    std::string out(fileName.substr(0, dot));
    out += DenseSuffix;
    out += fileName.substr(dot);
    return out;
}

} // namespace tulvo
