# Builds qtbase for WebAssembly from Debian's source of the same Qt version as the host tools,
# with Debian's emscripten, so that the host's moc, rcc and uic fit the libraries. Made for
# Debian 13 (Qt 6.8.2, emscripten 3.1.69, within the range this Qt supports); scripts/web-build
# runs it in a Debian 13 system of its own on any other host. The cache's name carries a hash of
# this file, its patches and the versions of the host Qt and of emscripten, so changing any of
# them builds a fresh Qt and a stale one is never used. The build itself is
# scripts/lib/qt-source.sh's, shared with the Windows Qt.
#
# The Qt is static and single-threaded (a page needs no special headers to run it) and has no
# asyncify: in a page the program never runs a nested event loop (the game's boxes and dialogs
# open modal and their callers go on at once), and a program without asyncify is a good deal
# smaller and faster. Its patches are scripts/web-qt-*.patch, each saying what it mends.

source "$(dirname "${BASH_SOURCE[0]}")/lib/qt-source.sh"

qt_web_packages=(dpkg-dev patch xz-utils ca-certificates cmake ninja-build python3 qt6-base-dev
    qt6-base-dev-tools emscripten)

# Features the game does not use are left out: fewer build steps and a smaller program to send.
# Item views, text editors, the file and font dialogs, style sheets and the like are nowhere in
# the game; the colour dialog needs line edits, spin boxes and button boxes, the message boxes
# check boxes, the gauge the progress bar. Settings are left out so that nothing, Qt's colour
# dialog included, can ever write to the page's storage. Kept because this Qt does not build
# without them: tool bars and button groups (the widgets' own sources need them), MIME types
# (the platform's drag and drop; its database of types is left out).
qt_web_cmake_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DFEATURE_optimize_size=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
    -DFEATURE_thread=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_xml=OFF
    # core
    -DFEATURE_mimetype_database=OFF
    -DFEATURE_jalalicalendar=OFF
    -DFEATURE_hijricalendar=OFF
    -DFEATURE_filesystemwatcher=OFF
    -DFEATURE_commandlineparser=OFF
    -DFEATURE_sharedmemory=OFF
    -DFEATURE_systemsemaphore=OFF
    -DFEATURE_process=OFF
    -DFEATURE_settings=OFF
    -DFEATURE_gestures=OFF
    -DFEATURE_animation=OFF
    # SHA-3 in its small form: the fast one unrolls each of its sizes, 0.1 MB of code.
    -DFEATURE_sha3_fast=OFF
    # gui
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_ico=OFF
    -DFEATURE_movie=OFF
    -DFEATURE_pdf=OFF
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_systemtrayicon=OFF
    -DFEATURE_sessionmanager=OFF
    -DFEATURE_undocommand=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_imageformat_ppm=OFF
    -DFEATURE_imageformat_xbm=OFF
    # The game's texts are plain: no rich text, so no HTML or CSS parser.
    -DFEATURE_texthtmlparser=OFF
    -DFEATURE_cssparser=OFF
    # widgets
    -DFEATURE_style_stylesheet=OFF
    -DFEATURE_style_windows=OFF
    -DFEATURE_itemviews=OFF
    -DFEATURE_textedit=OFF
    -DFEATURE_graphicsview=OFF
    -DFEATURE_splitter=OFF
    -DFEATURE_tabbar=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_toolbox=OFF
    -DFEATURE_statusbar=OFF
    -DFEATURE_sizegrip=OFF
    -DFEATURE_lcdnumber=OFF
    -DFEATURE_dial=OFF
    -DFEATURE_splashscreen=OFF
    -DFEATURE_commandlinkbutton=OFF
    -DFEATURE_wizard=OFF
    -DFEATURE_progressdialog=OFF
    -DFEATURE_formlayout=OFF
    -DFEATURE_radiobutton=OFF
    -DFEATURE_keysequenceedit=OFF
    -DFEATURE_whatsthis=OFF
)

# Every file the recipe consists of, relative to the tree's root: what the cache's name
# hashes and what the source archive carries.
qt_web_patches=(scripts/web-qt-fonts.patch scripts/web-qt-stylesheet.patch scripts/web-qt-windows.patch
    scripts/web-qt-icons.patch scripts/web-qt-freetype.patch scripts/web-qt-harfbuzz.patch
    scripts/web-qt-pointer.patch scripts/web-qt-opaque.patch scripts/web-qt-a11y.patch)
qt_web_recipe=(scripts/web-qt.sh scripts/lib/qt-source.sh "${qt_web_patches[@]}")

# Prints the folder the web Qt is (or will be) installed in.
qt_web_prefix() {
    local root=$1 cache=${XDG_CACHE_HOME:-$HOME/.cache}/tulvobash hash
    hash=$({
        (cd "$root" && cat "${qt_web_recipe[@]}")
        dpkg-query -W -f='${Version}\n' qt6-base-dev-tools emscripten
    } | sha256sum | cut -c 1-16)
    echo "$cache/qt-web-$hash"
}

# Qt's build insists on an emscripten SDK's layout: a folder with a ".emscripten" file that
# names the compiler's folder. Debian's emscripten is laid out otherwise; one link to all of it
# stands for the SDK (emscripten takes the folder the link is in for its own root, so single
# links to its tools would not do).
qt_web_emsdk() {
    local emsdk=$1/emsdk
    mkdir -p "$emsdk/upstream"
    echo "EMSCRIPTEN_ROOT = 'upstream/emscripten'" >"$emsdk/.emscripten"
    ln -sfn /usr/share/emscripten "$emsdk/upstream/emscripten"
}

# The environment both Qt's build and the game's need: the SDK stand-in, emscripten's own
# folder, and Node's modules where node is not Debian's own.
qt_web_environment() {
    local prefix=$1
    export EMSDK=$prefix/emsdk EMSCRIPTEN=/usr/share/emscripten
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

# The toolchain's set-up in the empty prefix, and Debian's source made fit for a static program:
# Debian's Qt leaves its plugins out of a program by default, and a static program needs its
# platform plugin linked in.
qt_web_setup() {
    local prefix=$1 src=$2
    qt_web_emsdk "$prefix"
    qt_web_environment "$prefix"
    patch -d "$src" -p1 -R <"$src/debian/patches/enable_skip_plugins.patch"
}

# Builds and installs the web Qt into PREFIX unless a finished one is already there.
qt_web_build() {
    local root=$1 prefix=$2 jobs=$3
    qt_source_build "$root" "$prefix" "$jobs" qt_web_setup qt_web_patches qt_web_recipe \
        -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_web_cmake_options[@]}"
}
