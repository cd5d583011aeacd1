# shellcheck shell=bash disable=SC2154 # arch and out are the sourcing script's
# The steps of scripts/cross-check's runs inside their systems, sourced by cross-inside.sh and
# cross-package.sh; ARCH's results and logs go to $out (OUT/ARCH).

# shellcheck disable=SC2034 # the sourcing scripts' build parallelism
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

# step NAME COMMAND...: runs COMMAND with its output in $out/NAME.log, and writes its time to
# $out/result.txt. COMMAND runs in the background, where set -e holds in its functions (in the
# condition of an if it would not).
step() {
    local name=$1 t0=$SECONDS
    shift
    echo "== $arch: $name"
    "$@" >"$out/$name.log" 2>&1 &
    if wait $!; then
        echo "$name: done in $((SECONDS - t0)) s" >>"$out/result.txt"
    else
        echo "$name: FAILED after $((SECONDS - t0)) s (log: $out/$name.log)" >>"$out/result.txt"
        tail -n 30 "$out/$name.log" >&2
        return 1
    fi
}

# note TEXT: a finding for result.txt, without a time.
note() {
    echo "$*" >>"$out/result.txt"
}
