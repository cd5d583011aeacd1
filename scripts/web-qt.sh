# Builds qtbase for WebAssembly from Debian's source of the same Qt version as the host tools,
# with Debian's emscripten, so that the host's moc, rcc and uic fit the libraries. Sourced by
# scripts/web-build: the cache's name carries a hash of this file, its patches and the versions
# of the host Qt and of emscripten, so changing any of them builds a fresh Qt and a stale one is
# never used.
#
# The Qt is static and single-threaded (a page needs no special headers to run it), with
# asyncify so that the modal loops of the end boxes, the colour dialog and the About window run
# as on the desktop. Its patches are scripts/web-qt-*.patch, each saying what it mends.

qt_web_packages=(dpkg-dev patch cmake ninja-build qt6-base-dev qt6-base-dev-tools emscripten)

# Features the game does not use are left out: fewer build steps and a smaller program to send.
# Item views, text editors, the file and font dialogs, style sheets and the like are nowhere in
# the game; the colour dialog needs line edits, spin boxes and button boxes, the message boxes
# check boxes, the gauge the progress bar, and the game's settings guard QSettings. Kept because
# this Qt does not build without them: tool bars and button groups (the widgets' own sources
# need them), MIME types (the platform's drag and drop; its database of types is left out).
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

# Prints the folder the web Qt is (or will be) installed in.
qt_web_prefix() {
    local root=$1 cache=${XDG_CACHE_HOME:-$HOME/.cache}/tulvobash hash
    hash=$({
        cat "${BASH_SOURCE[0]}" "$root"/scripts/web-qt-*.patch
        dpkg-query -W -f='${Version}\n' qt6-base-dev-tools emscripten
    } | sha256sum | cut -c 1-16)
    echo "$cache/qt-web-$hash"
}

# Qt's build insists on an emscripten SDK's layout: a folder with a ".emscripten" file that
# names the compiler's folder, which holds emcc and emscripten's CMake files. Debian's
# emscripten is laid out otherwise; this folder of links stands for the SDK. Debian's frozen
# cache already holds every system library a program needs, so EM_CACHE is left alone.
qt_web_emsdk() {
    local emsdk=$1/emsdk tool
    mkdir -p "$emsdk/upstream/emscripten"
    echo "EMSCRIPTEN_ROOT = 'upstream/emscripten'" >"$emsdk/.emscripten"
    for tool in emcc em++ emar emranlib em-config; do
        ln -sfn "/usr/bin/$tool" "$emsdk/upstream/emscripten/$tool"
    done
    ln -sfn /usr/share/emscripten/cmake "$emsdk/upstream/emscripten/cmake"
}

# The environment both Qt's build and the game's need: the SDK stand-in, emscripten's own
# folder, and Node's modules where node is not Debian's own.
qt_web_environment() {
    local prefix=$1
    export EMSDK=$prefix/emsdk EMSCRIPTEN=/usr/share/emscripten
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

# Builds and installs the web Qt into PREFIX unless a finished one is already there.
qt_web_build() {
    local root=$1 prefix=$2 jobs=$3
    [ -f "$prefix/.complete" ] && return 0
    local work=$prefix.work version
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
    rm -rf "$work" "$prefix"
    mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"
    qt_web_emsdk "$prefix"
    qt_web_environment "$prefix"

    # A private apt configuration with a source line, so the system's sources stay as they are.
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "http://deb.debian.org/debian bookworm main" >"$work/apt/sources.list"
    local apt=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
        -o "Dir::Etc::SourceParts=$work/apt/parts" -o "Dir::State::Lists=$work/apt/lists"
        -o "APT::Sandbox::User=root")
    apt-get "${apt[@]}" update
    (cd "$work/src" && apt-get "${apt[@]}" source "qt6-base=$version")
    local src patch
    src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    for patch in "$root"/scripts/web-qt-*.patch; do
        patch -d "$src" -p1 --forward <"$patch"
    done

    cmake -S "$src" -B "$work/build" -G Ninja \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten \
        -DQT_QMAKE_DEVICE_OPTIONS=QT_EMSCRIPTEN_ASYNCIFY=1 \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_web_cmake_options[@]}"
    cmake --build "$work/build" -j "$jobs"
    cmake --install "$work/build"
    touch "$prefix/.complete"
    rm -rf "$work"
}
