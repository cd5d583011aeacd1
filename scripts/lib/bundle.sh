# shellcheck shell=bash source-path=SCRIPTDIR
# The steps the Windows and the browser bundles share, sourced by scripts/windows-build and
# scripts/web-build: the version, the staging folder, the source of the whole game beside the
# bundle, the notices and the Qt source archive, and the zip.

# shellcheck source=bundle-licences.sh
source "$(dirname "${BASH_SOURCE[0]}")/bundle-licences.sh"

# bundle_version BUILD: the game's version, which is CMake's project() version (CMake holds
# debian/changelog to it; scripts/release holds every other place to it).
bundle_version() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [ -n "$version" ] || { echo "bundle_version: $1/CMakeCache.txt names no version" >&2; return 1; }
    echo "$version"
}

# bundle_stage OUTDIR NAME: makes OUTDIR/stage/NAME afresh with the game's licence in it.
bundle_stage() {
    local outdir=$1 name=$2 root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    rm -rf "$outdir/stage"
    mkdir -p "$outdir/stage/$name"
    cp "$root/LICENSE" "$outdir/stage/$name/"
}

# bundle_game_source OUTDIR: the source of the whole game, OUTDIR/tulvobash_VERSION.tar.xz, as
# Debian's source package of the game is made (a native package: the tree as git knows it, less
# the build folders). TULVO_GAME_SOURCE names one already made (scripts/release passes the
# Debian package's), which is copied instead. Prints the file's path.
bundle_game_source() {
    local outdir=$1 root version name work
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
    name=tulvobash_$version.tar.xz
    mkdir -p "$outdir"
    if [ -n "${TULVO_GAME_SOURCE:-}" ]; then
        [ "$(basename "$TULVO_GAME_SOURCE")" = "$name" ] ||
            { echo "bundle_game_source: $TULVO_GAME_SOURCE is not $name" >&2; return 1; }
        cp "$TULVO_GAME_SOURCE" "$outdir/$name"
    else
        work=$(mktemp -d)
        mkdir "$work/tulvobash"
        (cd "$root" && git ls-files -z -co --exclude-standard | tar --null -T - -cf -) | tar -C "$work/tulvobash" -xf -
        (cd "$root" && git ls-files -z -d) | (cd "$work/tulvobash" && xargs -0 -r rm -f --)
        # The times dpkg-buildpackage gives the package's files: the changelog's.
        (cd "$work" && SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l tulvobash/debian/changelog -S Timestamp) \
            dpkg-source -b tulvobash >&2)
        mv "$work/$name" "$outdir/$name"
        rm -rf "$work"
    fi
    echo "$outdir/$name"
}

# bundle_zip FOLDER ZIP [--contents]: FOLDER as one folder in ZIP, or with --contents its
# files at the zip's root; stored alike wherever it is made (UTC times, no extra fields).
bundle_zip() {
    local folder=$1 zip=$2
    rm -f "$zip"
    if [ "${3:-}" = --contents ]; then
        (cd "$folder" && TZ=UTC zip -qr -X "$zip" .)
    else
        (cd "$(dirname "$folder")" && TZ=UTC zip -qr -X "$zip" "$(basename "$folder")")
    fi
    echo "wrote $zip ($(du -k "$zip" | cut -f 1) KiB)"
}
