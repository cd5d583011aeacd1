#pragma once

#include <string_view>

namespace tulvo {

// The game's web-site address, named in the About picture and the main window's notice line.
// A reserved .example name: it must never point at anyone's real site.
inline constexpr std::string_view SiteAddress = "www.tulvobash.example";

} // namespace tulvo
