#!/usr/bin/env bash
# Fails when a program or shared library under the given folders would look for libraries where
# nobody put any: an RPATH or RUNPATH entry that is empty or relative (both count from the working
# directory, so a library dropped in the folder the program is started from would be loaded), or
# an $ORIGIN entry naming a folder that holds no shared library.
#   check_runpath.sh DIR...
# Every ELF program and shared object under each DIR is read with readelf -d; object files and
# archives link nothing at run time and are passed over.
set -euo pipefail
[ $# -gt 0 ] || {
    echo "usage: $0 DIR..." >&2
    exit 2
}

fail=0
checked=0
problem() {
    echo "FAIL: $*" >&2
    fail=1
}

# A folder some shared library lies in: the only reason to name it in a run path.
holds_library() {
    [ -d "$1" ] && [ -n "$(find "$1" -maxdepth 1 -name '*.so*' -print -quit 2>/dev/null)" ]
}

# Why a run path entry is unsound, or nothing when it is sound.
# shellcheck disable=SC2016 # '$ORIGIN' is the loader's own word, matched as the file spells it
entry_fault() { # file entry
    local file=$1 entry=$2
    case "$entry" in
    "") echo "an empty entry (the working directory)" ;;
    /*) ;;
    '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*)
        local rest=${entry#'$ORIGIN'}
        rest=${rest#'${ORIGIN}'}
        holds_library "$(dirname "$file")$rest" || echo "$entry, a folder with no library in it"
        ;;
    *) echo "the relative entry '$entry' (from the working directory)" ;;
    esac
}

for dir in "$@"; do
    [ -d "$dir" ] || {
        problem "$dir is not a folder"
        continue
    }
    while IFS= read -r -d '' file; do
        [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
        case "$(LC_ALL=C readelf -h "$file" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" in
        EXEC | DYN) ;;
        *) continue ;;
        esac
        checked=$((checked + 1))
        while IFS= read -r line; do
            # " 0x... (RUNPATH)  Library runpath: [a:b:c]"
            kind=${line#*(}
            kind=${kind%%)*}
            paths=${line#*[}
            paths=${paths%]*}
            # Split on ':' keeping empty entries, a trailing one included; each fault told once.
            rest=$paths:
            faults=""
            while [ -n "$rest" ]; do
                fault=$(entry_fault "$file" "${rest%%:*}")
                [ -z "$fault" ] || [[ $faults == *"$fault"* ]] || faults+="${faults:+; }$fault"
                rest=${rest#*:}
            done
            [ -z "$faults" ] || problem "$file: $kind [$paths] holds $faults"
        done < <(LC_ALL=C readelf -d "$file" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)' || true)
    done < <(find "$dir" -type f ! -name '*.o' ! -name '*.a' -print0)
done

[ "$checked" -gt 0 ] || problem "no program or shared library under $*"
[ "$fail" = 0 ] && echo "run paths: $checked programs and libraries, none looks in the working directory"
exit "$fail"
