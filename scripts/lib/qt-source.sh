# Qt built from Debian's source of the host's Qt version, shared by the Windows and the browser
# recipes (scripts/lib/qt-archive.sh packs the source of a finished one). A recipe gives its
# patches, its configure arguments and, where its toolchain needs one, a set-up step;
# everything else is done the same way here.
#
# The finished prefix keeps, under source/, what it was built from: Debian's source package as
# apt-get fetched it, the recipe's files, the configure line, a hash of the patched tree and the
# Debian release it was built on. The source archive is made from that folder alone, so it holds
# exactly what the shipped Qt came from, also where that release is not the host's.

# The configure line as written down: the tree's and the prefix's folders stand as @ROOT@ and
# @PREFIX@, so that a rebuild elsewhere can be compared with it.
qt_source_configure_line() {
    local root=$1 prefix=$2 arg
    shift 2
    for arg in "$@"; do
        arg=${arg//"$prefix"/@PREFIX@}
        printf '%s\n' "${arg//"$root"/@ROOT@}"
    done
}

# A hash over every file of a source tree, names and contents.
qt_source_tree_hash() {
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) | sha256sum | cut -d ' ' -f 1
}

# This system's Debian release: its number (12, 13) or its codename (bookworm, trixie).
qt_source_release() {
    (
        . /etc/os-release
        if [ "$1" = codename ]; then echo "$VERSION_CODENAME"; else echo "$VERSION_ID"; fi
    )
}

# qt_source_fetch VERSION DEST WORK: Debian's source package qt6-base VERSION (its .dsc and
# tarballs) into DEST. TULVO_QT_SOURCE names a folder that already holds them (a rebuild from
# the source archive); otherwise apt-get fetches them from this system's own release with a
# private configuration that has a source line, so the system's sources stay as they are.
qt_source_fetch() {
    local version=$1 dest=$2 work=$3
    mkdir -p "$dest"
    if [ -n "${TULVO_QT_SOURCE:-}" ]; then
        cp "$TULVO_QT_SOURCE"/* "$dest/"
        return
    fi
    mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "http://deb.debian.org/debian $(qt_source_release codename) main" >"$work/apt/sources.list"
    local apt=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
        -o "Dir::Etc::SourceParts=$work/apt/parts" -o "Dir::State::Lists=$work/apt/lists"
        -o "APT::Sandbox::User=root")
    apt-get "${apt[@]}" update
    (cd "$dest" && apt-get "${apt[@]}" source --download-only "qt6-base=$version")
}

# qt_source_build ROOT PREFIX JOBS SETUP PATCHES RECIPE [CMAKE_ARG...]
# Builds and installs qtbase of the host's Qt version into PREFIX unless a finished one is
# already there. SETUP is a function (or "") called with PREFIX and the unpacked source's folder
# before the recipe's patches: the toolchain's set-up, and any change to Debian's own patching
# that is not a patch of ours (its tree is hashed after both). PATCHES and RECIPE name arrays of files under ROOT: the patches applied in order and every
# file the recipe consists of (kept for the source archive). When TULVO_QT_EXPECT names a
# folder (a source archive's), the patched tree and the configure line must be the ones
# recorded there, and TULVO_QT_CHECK_ONLY=1 stops once they are compared.
qt_source_build() {
    local root=$1 prefix=$2 jobs=$3 setup=$4
    local -n qt_source_patches=$5 qt_source_recipe=$6
    shift 6
    [ -f "$prefix/.complete" ] && return 0
    local work=$prefix.work version kept=$prefix/source
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
    rm -rf "$work" "$prefix"
    mkdir -p "$work/src" "$kept"
    echo "$(qt_source_release number) $(qt_source_release codename)" >"$kept/debian-release.txt"

    qt_source_fetch "$version" "$kept/debian" "$work"
    (cd "$work/src" && dpkg-source -x "$kept"/debian/*.dsc)
    local src file
    src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -z "$setup" ] || "$setup" "$prefix" "$src"
    for file in "${qt_source_patches[@]}"; do
        patch -d "$src" -p1 --forward <"$root/$file"
    done
    for file in "${qt_source_recipe[@]}"; do
        install -D -m 644 "$root/$file" "$kept/$file"
    done
    qt_source_tree_hash "$src" >"$kept/tree.sha256"

    local configure=(cmake -S @SOURCE@ -B @BUILD@ -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "$@")
    qt_source_configure_line "$root" "$prefix" "${configure[@]}" >"$kept/configure.txt"
    if [ -n "${TULVO_QT_EXPECT:-}" ]; then
        cmp "$TULVO_QT_EXPECT/tree.sha256" "$kept/tree.sha256" ||
            { echo "qt_source_build: the patched tree differs from the archive's" >&2; return 1; }
        diff -u "$TULVO_QT_EXPECT/configure.txt" "$kept/configure.txt" ||
            { echo "qt_source_build: the configure line differs from the archive's" >&2; return 1; }
        echo "qt_source_build: patched tree $(cat "$kept/tree.sha256") and configure line as recorded"
        [ "${TULVO_QT_CHECK_ONLY:-0}" = 1 ] && { rm -rf "$work" "$prefix"; return 0; }
    fi

    configure=("${configure[@]/#@SOURCE@/$src}")
    configure=("${configure[@]/#@BUILD@/$work/build}")
    "${configure[@]}"
    cmake --build "$work/build" -j "$jobs"
    cmake --install "$work/build"
    touch "$prefix/.complete"
    rm -rf "$work"
}
