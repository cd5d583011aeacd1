#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop finds there: the binary, its
# clips where the binary looks for them, the desktop entry and metainfo (validated as installed,
# and composed into a software centre's catalogue where appstream-compose is installed),
# an icon of the stated size in each hicolor folder, a man page troff reads cleanly, and no run
# path that looks for libraries where none are (check_runpath.sh).
#   check_install.sh BUILD_DIR SCRATCH_DIR CLIP_LIST ICON_LIST
# CLIP_LIST is the build's list of the clips (clips.txt): every file named in it must be installed;
# ICON_LIST its list of the icon's sizes (icon-sizes.txt): each must be installed.
set -euo pipefail
build=$1
root=$2
clips=$(cat "$3")
icon_sizes=$(cat "$4")
app_id=example.tulvobash.TulvobashII

rm -rf "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

fail=0
problem() {
    echo "FAIL: $*" >&2
    fail=1
}

[ -x "$usr/bin/tulvobash" ] || problem "bin/tulvobash is missing or not executable"
for clip in $clips; do
    # The game looks in ../share/tulvobash/avi from its own folder.
    [ -s "$usr/bin/../share/tulvobash/avi/$clip" ] || problem "clip $clip is not in share/tulvobash/avi"
done
for size in $icon_sizes; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    if [ ! -f "$icon" ]; then
        problem "no ${size}x${size} icon"
    elif [ "$(identify -format '%wx%h' "$icon")" != "${size}x${size}" ]; then
        problem "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
    fi
done

svg=$usr/share/icons/hicolor/scalable/apps/$app_id.svg
if [ ! -f "$svg" ]; then
    problem "no scalable icon"
elif ! head -c 4096 "$svg" | grep -q '<svg'; then
    problem "the scalable icon is not SVG"
fi

desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
man=$usr/share/man/man6/tulvobash.6
for f in "$desktop" "$metainfo" "$man"; do
    [ -f "$f" ] || problem "${f#"$root"} is missing"
done
[ -f "$desktop" ] && { desktop-file-validate "$desktop" || problem "desktop-file-validate"; }
# validate-tree also checks that the metainfo's launchable and icon are there.
[ -f "$metainfo" ] && { appstreamcli validate-tree --no-net "$root" || problem "appstreamcli validate-tree"; }
# What a software centre reads is the catalogue composed from the tree, which keeps only the
# tags its AppStream version knows: it must still name the developer and the game's language.
if [ -f "$metainfo" ] && [ -x /usr/libexec/appstreamcli-compose ]; then
    catalogue_root=$root.catalogue
    rm -rf "$catalogue_root"
    appstreamcli compose --no-net --origin=tulvobash --result-root="$catalogue_root" "$root" >/dev/null ||
        problem "appstreamcli compose"
    catalogue=$(find "$catalogue_root" -name 'tulvobash.xml.gz' -exec zcat {} +)
    grep -q -E '<developer_name>The Tulvobash II developers</developer_name>|<developer( [^>]*)?>' <<<"$catalogue" ||
        problem "the composed catalogue names no developer"
    grep -q '<lang percentage="100">ru</lang>' <<<"$catalogue" ||
        problem "the composed catalogue does not give the game as wholly Russian"
    grep -q '<url type="bugtracker">' <<<"$catalogue" || problem "the composed catalogue has no bug tracker"
    rm -rf "$catalogue_root"
fi
if [ -f "$man" ]; then
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$man" 2>&1)
    [ -z "$warnings" ] || problem "troff warnings in the man page: $warnings"
fi

# The installed program looks for libraries only where they are.
"$(dirname "$0")/check_runpath.sh" "$root" >/dev/null || problem "a run path of the installed tree looks where no library is"

# Only what belongs to the game lands in the prefix.
clip_names=$(echo "$clips" | tr -s '[:space:]' '\n' | sed 's/\./\\./g' | paste -s -d '|')
unexpected=$(cd "$usr" && find . -type f | sed 's|^\./||' | {
    grep -v -E "^(bin/tulvobash|share/tulvobash/avi/($clip_names)|share/applications/$app_id\.desktop|share/metainfo/$app_id\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/$app_id\.png|share/icons/hicolor/scalable/apps/$app_id\.svg|share/man/man6/tulvobash\.6)$" || true
})
[ -z "$unexpected" ] || problem "unexpected files installed: $unexpected"

[ "$fail" = 0 ] && echo "install layout: good"
exit "$fail"
