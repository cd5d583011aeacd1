# The platform the build is for, named here once: every CMake file tests these TULVO_ names
# and no other, and the sources test them in tulvo/config.h (written below; the targets that
# need it link tulvo_config).
# A page in a browser (WebAssembly), which CMake counts as Unix.
set(TULVO_WEB ${EMSCRIPTEN})
set(TULVO_WINDOWS ${WIN32})
set(TULVO_MACOS ${APPLE})
# Files, processes and signals the POSIX way: everything but Windows.
if(TULVO_WINDOWS)
    set(TULVO_POSIX OFF)
else()
    set(TULVO_POSIX ON)
endif()
# A freedesktop system: Unix, neither macOS nor a browser.
if(UNIX AND NOT APPLE AND NOT EMSCRIPTEN)
    set(TULVO_FREEDESKTOP ON)
else()
    set(TULVO_FREEDESKTOP OFF)
endif()
# Linux itself, for what only its kernel offers (/proc/self/exe) and its ELF programs.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(TULVO_LINUX ON)
else()
    set(TULVO_LINUX OFF)
endif()

# On X11 the window manager is asked for its frame before a window is first shown.
set(TULVO_HAVE_XCB ${TULVO_FREEDESKTOP})
if(TULVO_HAVE_XCB)
    find_path(TULVO_XCB_INCLUDE_DIR xcb/xcb.h)
    find_library(TULVO_XCB_LIBRARY xcb)
    if(NOT TULVO_XCB_INCLUDE_DIR OR NOT TULVO_XCB_LIBRARY)
        message(FATAL_ERROR "libxcb is missing (Debian: libxcb1-dev)")
    endif()
endif()

# Where Qt's fonts come from fontconfig, start-up reads its configuration ahead.
find_package(Fontconfig)
set(TULVO_HAVE_FONTCONFIG ${Fontconfig_FOUND})

configure_file(${CMAKE_CURRENT_LIST_DIR}/config-tulvobash.h.cmake
    ${PROJECT_BINARY_DIR}/include/tulvo/config.h)
add_library(tulvo_config INTERFACE)
target_include_directories(tulvo_config INTERFACE ${PROJECT_BINARY_DIR}/include)
