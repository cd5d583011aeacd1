# What a bundle carries for the work of others in it, sourced by windows-build and web-build
# once the bundle's folder is complete:
#   bundle_licences windows|web STAGE VERSION QT_PREFIX SOURCE_ARCHIVE [SYSTEM]
# (SYSTEM: the `scripts/notices --snapshot` of the system the bundle was built in, where that
# is not this one) writes the notices and the licence texts into STAGE (failing for a file nobody placed),
# proves on a copy that a stray file would stop the build, and writes the source archive of
# the bundle's Qt (scripts/lib/qt-archive.sh).

source "$(dirname "${BASH_SOURCE[0]}")/qt-archive.sh"

bundle_licences() {
    local bundle=$1 stage=$2 version=$3 qt=$4 archive=$5 system=() root
    [ -z "${6:-}" ] || system=(--system "$6")
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    "$root/scripts/notices" "$bundle" "$stage" --version "$version" --qt "$qt" \
        --source "$(basename "$archive")" "${system[@]}"
    "$root/tests/notices/planted.sh" "$bundle" "$stage" "$qt" "${system[@]}"
    qt_source_archive "$root" "$qt" "$bundle" "$archive"
    echo "$bundle: wrote $archive ($(du -k "$archive" | cut -f 1) KiB)"
}
