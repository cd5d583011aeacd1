#!/usr/bin/env bash
# The notices generator refuses a file it cannot place:
#   planted.sh windows|web STAGE QT_PREFIX [--system DIR]
# On a copy of the staged folder: as staged, the notices name every file and every licence
# text they point to exists; with one more DLL (Windows) or one more font in the data package's
# list in its loader (browser), the generator fails and names the file; and with a table of Qt's
# components that lacks the bundled zlib's entry (as a component new to Qt's build would lack
# one), it fails and names that component. --system goes to the generator as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bundle=$1 stage=$2 qt=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/notices/read-back.sh
source "$here/read-back.sh"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
generator=("$@")
notices() {
    local folder=$1
    shift
    "$root/scripts/notices" "$bundle" "$folder" --version 0 --qt "$qt" --source source.tar.xz "${generator[@]}" "$@"
}

cp -a "$stage" "$work/as-staged"
if notices "$work/as-staged" >/dev/null; then
    echo "PASS: the staged folder's files are all placed"
else
    fail "the generator refuses the staged folder"
fi
# Read back apart from the generator: every file, and every file of a data package, is named.
text=$work/as-staged/THIRD-PARTY-NOTICES.txt
mapfile -t unnamed < <(notices_unnamed "$stage" "$text")
missing_texts=$(notices_missing_texts "$work/as-staged" "$text")
if [ -s "$text" ] && [ ${#unnamed[@]} = 0 ] && [ -z "$missing_texts" ]; then
    echo "PASS: the notices name every file, and their licence texts are there"
else
    fail "not in the notices: ${unnamed[*]}; texts missing: $missing_texts"
fi

cp -a "$stage" "$work/planted"
if [ "$bundle" = windows ]; then
    planted=Qt6Network.dll
    cp "$stage/Qt6Core.dll" "$work/planted/$planted"
else
    planted=/fonts/DejaVuSans.ttf
    # One more entry at the head of the loader's list, as the packager writes its entries.
    loader=$work/planted/tulvobash-data.js
    grep -q '"files": *\[' "$loader" || fail "no list of files in $loader"
    sed -i "0,/\"files\": *\[/s||&{\"filename\": \"$planted\", \"start\": 0, \"end\": 1}, |" "$loader"
fi
if out=$(notices "$work/planted" 2>&1); then
    fail "a planted $planted passes the notices"
elif [[ $out == *"$planted is neither"* ]]; then
    echo "PASS: a planted $planted stops the build"
else
    fail "the generator fails on a planted $planted without naming it: $out"
fi

# A component of Qt's build that the table does not place stops the build too.
python3 - "$root/dist/notices/qt-attributions.json" "$work/attributions.json" <<'PY'
import json, sys
table = json.load(open(sys.argv[1]))
del table["entries"]["zlib"]
json.dump(table, open(sys.argv[2], "w"))
PY
if out=$(notices "$work/as-staged" --attributions "$work/attributions.json" 2>&1); then
    fail "Qt's zlib passes the notices without an entry in the table"
elif [[ $out == *"does not place: zlib (src/3rdparty/zlib)"* ]]; then
    echo "PASS: a component of Qt's build without its entry stops the build"
else
    fail "the generator fails on Qt's zlib without an entry, but does not name it: $out"
fi

[ "$failures" = 0 ]
