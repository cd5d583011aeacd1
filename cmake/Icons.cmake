# The sizes the game's icon is drawn in, in pixels, as committed under assets/icons/
# (tulvobash-SIZE.png): the one list the build, the install, the generator, the windows and the
# tests use.
set(TULVO_ICON_SIZES 16 32 48 64 128 256)

# The same list for C++, as tulvo::IconSizes in "tulvo/IconSizes.h" (link tulvo_icons) ...
list(LENGTH TULVO_ICON_SIZES count)
string(REPLACE ";" ", " sizes "${TULVO_ICON_SIZES}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/include/tulvo/IconSizes.h CONTENT [[
#pragma once

#include <array>

namespace tulvo {

// The sizes the game's icon is drawn in, from cmake/Icons.cmake.
inline constexpr std::array<int, @count@> IconSizes{@sizes@};

} // namespace tulvo
]] @ONLY)
add_library(tulvo_icons INTERFACE)
target_include_directories(tulvo_icons INTERFACE ${PROJECT_BINARY_DIR}/include)

# ... and for the scripts, one line of sizes separated by spaces.
set(TULVO_ICON_LIST ${PROJECT_BINARY_DIR}/icon-sizes.txt)
string(REPLACE ";" " " sizes "${TULVO_ICON_SIZES}")
file(CONFIGURE OUTPUT ${TULVO_ICON_LIST} CONTENT "${sizes}\n")
unset(count)
unset(sizes)
