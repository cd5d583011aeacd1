# Builds qtbase for 64-bit Windows from Debian's source of the same Qt version as the host tools,
# so that the host's moc, rcc and uic fit the libraries. Sourced by scripts/windows-build: the
# cache's name carries a hash of this file, its patch, the toolchain file and the versions of the
# host Qt and the cross compiler, so changing any of them builds a fresh Qt and a stale one is
# never used. The build itself is scripts/lib/qt-source.sh's, shared with the browser's Qt.
#
# One patch: the colour dialog keeps no custom colours on Windows. Qt 6.4 saves them through
# QSettings(UserScope, "QtProject"), which on Windows always means the registry (neither
# QSettings::setPath nor setDefaultFormat reaches that constructor), and opening those settings
# already creates their keys; the game writes nothing.

source "$(dirname "${BASH_SOURCE[0]}")/lib/qt-source.sh"

qt_windows_packages=(dpkg-dev patch cmake ninja-build qt6-base-dev qt6-base-dev-tools
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)

# Features the game does not use are left out: fewer build steps and fewer DLLs to ship.
# tabletevent needs the Wintab header, which Debian's source leaves out; the Windows platform
# plugin of this Qt version does not compile without OpenGL.
qt_windows_cmake_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_ico=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_tabletevent=OFF
    -DINPUT_opengl=desktop
)

# Every file the recipe consists of, relative to the tree's root: what the cache's name
# hashes and what the source archive carries.
qt_windows_patches=(scripts/windows-qt-colours.patch)
qt_windows_recipe=(scripts/windows-qt.sh scripts/lib/qt-source.sh "${qt_windows_patches[@]}"
    cmake/mingw-w64-x86_64.cmake)

# Prints the folder the Windows Qt is (or will be) installed in.
qt_windows_prefix() {
    local root=$1 cache=${XDG_CACHE_HOME:-$HOME/.cache}/tulvobash hash
    hash=$({
        (cd "$root" && cat "${qt_windows_recipe[@]}")
        dpkg-query -W -f='${Version}\n' qt6-base-dev-tools
        x86_64-w64-mingw32-g++-posix --version | head -n 1
    } | sha256sum | cut -c 1-16)
    echo "$cache/qt-windows-$hash"
}

# Builds and installs the Windows Qt into PREFIX unless a finished one is already there.
qt_windows_build() {
    local root=$1 prefix=$2 jobs=$3
    qt_source_build "$root" "$prefix" "$jobs" "" qt_windows_patches qt_windows_recipe \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_windows_cmake_options[@]}"
}
