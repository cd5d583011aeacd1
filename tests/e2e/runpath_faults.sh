#!/usr/bin/env bash
# Feeds check_runpath.sh programs linked with run paths of each kind, sound and unsound, and
# requires it to fail on each unsound one, saying which entry and of which kind, and to pass
# the sound ones; each program alone in a folder of its own.
#   runpath_faults.sh CHECK_RUNPATH CXX
set -euo pipefail
[ $# -eq 2 ] || {
    echo "usage: $0 CHECK_RUNPATH CXX" >&2
    exit 2
}
check=$1 cxx=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tulvobash-runpath-XXXXXX")
trap 'rm -rf "$work"' EXIT

printf 'int tulvo_lib() { return 0; }\n' >"$work/lib.cpp"
printf 'int main() { return 0; }\n' >"$work/main.cpp"
"$cxx" -c -fPIC -o "$work/lib.o" "$work/lib.cpp"
"$cxx" -c -o "$work/main.o" "$work/main.cpp"

# name | run path | RPATH or RUNPATH | a library beside it in lib/ | what the check must say ("" passes)
cases=(
    "relative RPATH|lib|RPATH|yes|RPATH [lib] holds the relative entry 'lib'"
    "relative RUNPATH|lib|RUNPATH|yes|RUNPATH [lib] holds the relative entry 'lib'"
    "relative RUNPATH after a sound one|/usr/lib:../lib|RUNPATH|yes|the relative entry '../lib'"
    "empty RUNPATH entry|/usr/lib:|RUNPATH|yes|an empty entry"
    "\$ORIGIN RPATH with no library there|\$ORIGIN/lib|RPATH|no|\$ORIGIN/lib, a folder with no library in it"
    "absolute RPATH|/usr/lib|RPATH|no|"
    "\$ORIGIN RUNPATH beside its library|\$ORIGIN/lib|RUNPATH|yes|"
)

failed=0
n=0
for row in "${cases[@]}"; do
    IFS='|' read -r name runpath kind library want <<<"$row"
    dir=$work/case-$((++n))
    mkdir -p "$dir/lib"
    if [ "$library" = yes ]; then
        "$cxx" -shared -o "$dir/lib/libtulvo.so" "$work/lib.o"
    fi
    tags=--enable-new-dtags
    [ "$kind" = RUNPATH ] || tags=--disable-new-dtags
    "$cxx" -o "$dir/program" "$work/main.o" "-Wl,$tags,-rpath,$runpath"
    # The link gave the kind asked for, or the row proves nothing.
    if ! LC_ALL=C readelf -d "$dir/program" | grep -F "($kind)" | grep -qF "[$runpath]"; then
        echo "FAIL: $name: the linker wrote no $kind [$runpath]" >&2
        failed=1
        continue
    fi
    status=0
    said=$("$check" "$dir" 2>&1) || status=$?
    if [ -n "$want" ]; then
        if [ "$status" -eq 0 ] || [[ $said != *"$dir/program: $kind"* ]] || [[ $said != *"$want"* ]]; then
            echo "FAIL: $name: check_runpath.sh exited $status, saying: $said" >&2
            failed=1
            continue
        fi
    elif [ "$status" -ne 0 ]; then
        echo "FAIL: $name: check_runpath.sh failed a sound run path: $said" >&2
        failed=1
        continue
    fi
    echo "PASS: $name (check_runpath.sh exited $status)"
done
exit "$failed"
