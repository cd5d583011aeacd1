#!/usr/bin/env bash
# Checks a release folder as it would be published (scripts/release DIR):
#   release.sh DIR
# - SHA256SUMS lists every other file of the folder, and each sum holds;
# - in each bundle (the Windows and the browser zip) the notices name every file of the
#   bundle, and every file inside its data packages, every licence text they point to is in
#   its LICENSES/, and the source archives they name are files of the folder.
set -euo pipefail
dir=$(realpath "${1:?usage: release.sh DIR}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/notices/read-back.sh
source "$(dirname "$0")/read-back.sh"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cd "$dir"
if sha256sum --quiet -c SHA256SUMS; then
    unlisted=$(comm -23 <(find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort) \
        <(cut -c 67- SHA256SUMS | LC_ALL=C sort))
    if [ -z "$unlisted" ]; then
        echo "PASS: SHA256SUMS holds for every file of the release"
    else
        fail "SHA256SUMS leaves out: $unlisted"
    fi
else
    fail "SHA256SUMS does not hold"
fi

zips=(*-windows-x64.zip *-web.zip)
for zip in "${zips[@]}"; do
    [ -f "$zip" ] || { fail "no $zip in the release"; continue; }
    unzip -q "$zip" -d "$work/${zip%.zip}"
    notices=$(find "$work/${zip%.zip}" -name THIRD-PARTY-NOTICES.txt -print -quit)
    [ -n "$notices" ] || { fail "$zip carries no THIRD-PARTY-NOTICES.txt"; continue; }
    bundle=$(dirname "$notices")
    mapfile -t unnamed < <(notices_unnamed "$bundle" "$notices")
    mapfile -t missing < <(notices_missing_texts "$bundle" "$notices")
    sources=()
    while IFS= read -r s; do
        [ -f "$dir/$s" ] || sources+=("$s")
    done < <(grep -oE 'tulvobash[-_][0-9][^ ]*(source\.tar\.xz|\.tar\.xz)' "$notices" | sort -u)
    if [ ${#unnamed[@]} = 0 ] && [ ${#missing[@]} = 0 ] && [ ${#sources[@]} = 0 ] &&
        grep -q 'tulvobash_[0-9.]*\.tar\.xz' "$notices"; then
        echo "PASS: $zip: the notices name its every file, their licence texts are in it, and its sources are in the release"
    else
        fail "$zip: not named ${unnamed[*]:-}; texts missing ${missing[*]:-}; sources not in the release ${sources[*]:-}"
    fi
done

[ "$failures" = 0 ]
