#!/usr/bin/env bash
# Checks the Windows zip from its files alone, without running anything:
#   check_zip.sh tulvobash-VERSION-windows-x64.zip ICON_LIST
# (ICON_LIST: the build's list of the icon's sizes, icon-sizes.txt)
# - one folder holding the program, the platform and style plugins, Qt's Russian translation,
#   the licence and avi/ with the very clips of assets/avi;
# - every DLL that the program or a DLL in the folder imports is in the folder beside the
#   program (where Windows looks for it) or is part of Windows;
# - the program is a GUI program (no console window) carrying the icon at every size of the list,
#   version information of the zip's version and a manifest: Windows 10 and 11, the DPI
#   awareness Qt sets (per monitor, version 2), no elevation;
# - README.txt says which version it is, in CRLF lines of UTF-8 with a BOM, as Notepad reads it;
# - THIRD-PARTY-NOTICES.txt names every other file of the folder, and every licence text it
#   points to is in LICENSES/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/windows-pe.sh"

zip=$(realpath "$1")
icon_sizes=$(cat "$2")
base=$(basename "$zip" .zip)
version=${base#tulvobash-}
version=${version%-windows-x64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
passes=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "PASS: $*"
    passes=$((passes + 1))
}

unzip -q "$zip" -d "$work"
top=$(find "$work" -mindepth 1 -maxdepth 1)
if [ "$(echo "$top" | wc -l)" = 1 ] && [ "$(basename "$top")" = "$base" ] && [ -d "$top" ]; then
    pass "one folder, $base"
else
    fail "the zip must hold the one folder $base, not: $(echo "$top" | xargs -r -d '\n' basename -a | tr '\n' ' ')"
fi
dir=$work/$base

missing=()
for f in tulvobash.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    translations/qtbase_ru.qm LICENSE README.txt THIRD-PARTY-NOTICES.txt libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    [ -s "$dir/$f" ] || missing+=("$f")
done
if [ ${#missing[@]} = 0 ]; then
    pass "program, plugins, runtime, translation and licence"
else
    fail "missing: ${missing[*]}"
fi

clips_ok=1
for clip in "$root"/assets/avi/*.avi; do
    cmp -s "$clip" "$dir/avi/$(basename "$clip")" || {
        fail "avi/$(basename "$clip") is not the clip of assets/avi"
        clips_ok=0
    }
done
extra=$(comm -13 <(ls "$root/assets/avi") <(ls "$dir/avi" 2>/dev/null))
[ -z "$extra" ] || fail "avi/ holds more than the clips: $extra"
[ "$clips_ok" = 1 ] && [ -z "$extra" ] && pass "avi/ holds the game's clips"

# Import closure.
unresolved=()
while IFS= read -r -d '' pe; do
    if ! imports=$(pe_imports "$pe"); then
        unresolved+=("${pe#"$dir"/} cannot be read")
        continue
    fi
    for dll in $imports; do
        pe_is_system_dll "$dll" && continue
        [ -n "$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
        unresolved+=("${pe#"$dir"/} imports $dll")
    done
done < <(find "$dir" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
if [ ${#unresolved[@]} = 0 ]; then
    pass "every imported DLL is in the folder or part of Windows"
else
    fail "$(printf '%s; ' "${unresolved[@]}")"
fi

# GUI subsystem, icon and version information.
exe=$dir/tulvobash.exe
subsystem=$(x86_64-w64-mingw32-objdump -p "$exe" | grep '^Subsystem' || true)
if [[ $subsystem =~ ^Subsystem[[:space:]]+0+2[[:space:]] ]]; then
    pass "a GUI program"
else
    fail "not a GUI program: $subsystem"
fi

sizes=$(wrestool -x -t 14 "$exe" 2>/dev/null >"$work/icon.ico" && icotool -l "$work/icon.ico" |
    sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
expected=$(for s in $icon_sizes; do printf '%sx%s ' "$s" "$s"; done)
if [ "$sizes" = "$expected" ]; then
    pass "icon resource at $sizes"
else
    fail "icon resource sizes: '${sizes}'"
fi

versioninfo=$(wrestool -x --raw -t 16 "$exe" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' ' ')
for key in FileVersion ProductVersion; do
    if [[ $versioninfo =~ $key\ +${version//./\\.}( |$) ]]; then
        pass "$key $version"
    else
        fail "$key is not $version in: $versioninfo"
    fi
done
if [[ $versioninfo =~ OriginalFilename\ +tulvobash\.exe ]]; then
    pass "OriginalFilename tulvobash.exe"
else
    fail "OriginalFilename is not tulvobash.exe"
fi

manifest=$(wrestool -x --raw -t 24 -n 1 "$exe" 2>/dev/null | perl -0pe 's/<!--.*?-->//gs; s/\s+/ /g' || true)
manifest_ok=1
for want in '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
    [[ $manifest == *"$want"* ]] || {
        fail "the manifest (resource 24/1) lacks $want"
        manifest_ok=0
    }
done
if [[ $manifest == *longPathAware* ]] || [[ $manifest == *"<dpiAware>"* ]]; then
    fail "the manifest claims long paths or an older DPI awareness"
    manifest_ok=0
fi
[ "$manifest_ok" = 1 ] && pass "manifest: Windows 10 and 11, per-monitor DPI awareness v2, run as the user"

readme=$dir/README.txt
if [ -s "$readme" ] && [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 && [ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] &&
    grep -q "версия $version"$'\r$' "$readme" && ! grep -q '@[A-Z_]*@' "$readme"; then
    pass "README.txt: version $version, UTF-8 with a BOM, CRLF lines"
else
    fail "README.txt is not UTF-8 with a BOM in CRLF lines naming version $version"
fi

notices=$dir/THIRD-PARTY-NOTICES.txt
unnamed=$(cd "$dir" && find . -type f ! -name THIRD-PARTY-NOTICES.txt ! -path './LICENSES/*' | sed 's|^\./||' |
    while read -r f; do grep -qF -- "$f" "$notices" 2>/dev/null || echo "$f"; done)
texts=$(grep -o 'LICENSES/[^ ,]*\.txt' "$notices" 2>/dev/null | sort -u || true)
missing_texts=$(for t in $texts; do [ -s "$dir/$t" ] || echo "$t"; done)
if [ -s "$notices" ] && [ -z "$unnamed" ] && [ -n "$texts" ] && [ -z "$missing_texts" ]; then
    pass "the notices name every file, with $(echo "$texts" | wc -l) licence texts in LICENSES/"
else
    fail "THIRD-PARTY-NOTICES.txt lacks: $(echo "$unnamed" | paste -s -d ' '); licence texts missing: $(echo "$missing_texts" | paste -s -d ' ')"
fi

echo "check_zip: $passes passed, $failures failed"
[ "$failures" = 0 ]
