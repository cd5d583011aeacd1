# shellcheck shell=bash source-path=SCRIPTDIR
# What a bundle carries for the work of others in it, sourced by scripts/lib/bundle.sh:
#   bundle_licences windows|web STAGE VERSION QT_PREFIX SOURCE_ARCHIVE GAME_SOURCE [SYSTEM]
# (SYSTEM: the `scripts/notices --snapshot` of the system the bundle was built in, where that
# is not this one) writes the notices and the licence texts into STAGE (failing for a file
# nobody placed), naming the game's source archive GAME_SOURCE and the Qt's SOURCE_ARCHIVE,
# proves on a copy that a stray file would stop the build, and writes the source archive of
# the bundle's Qt (scripts/lib/qt-archive.sh), with the source of the Qt translation it ships.

# shellcheck source=qt-archive.sh
source "$(dirname "${BASH_SOURCE[0]}")/qt-archive.sh"

bundle_licences() {
    local bundle=$1 stage=$2 version=$3 qt=$4 archive=$5 game_source=$6 system=() root commit translations
    [ -z "${7:-}" ] || system=(--system "$7")
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    commit=$(bundle_commit "$root")
    "$root/scripts/notices" "$bundle" "$stage" --version "$version" --qt "$qt" \
        --source "$(basename "$archive")" --game-source "$(basename "$game_source")" \
        --commit "$commit" "${system[@]}"
    "$root/tests/notices/planted.sh" "$bundle" "$stage" "$qt" "${system[@]}"
    # The translation's version is that of the system the bundle was built in.
    if [ -n "${7:-}" ]; then
        translations=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["qt6-translations-l10n"])' \
            "$7/versions.json")
    else
        translations=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
    fi
    qt_source_archive "$root" "$qt" "$bundle" "$archive" "$translations" "$(basename "$game_source")"
    echo "$bundle: wrote $archive ($(du -k "$archive" | cut -f 1) KiB)"
}

# The commit the tree stands at, marked -dirty when it holds changes not committed.
bundle_commit() {
    local root=$1 commit
    commit=$(git -C "$root" rev-parse HEAD 2>/dev/null) || { echo unknown; return; }
    [ -z "$(git -C "$root" status --porcelain --untracked-files=normal 2>/dev/null)" ] || commit+=-dirty
    echo "$commit"
}
