# shellcheck shell=bash disable=SC2154 # arch and out are the sourcing script's
# The steps of scripts/cross-check's runs inside their systems, sourced by cross-inside.sh and
# cross-package.sh; ARCH's results and logs go to $out (OUT/ARCH).

# shellcheck disable=SC2034 # the sourcing scripts' build parallelism
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

# step NAME COMMAND...: runs COMMAND with its output in $out/NAME.log, writes its time to
# $out/result.txt and sets ok to 1 when it passed, 0 when not. COMMAND runs in a subshell with
# set -e, so a function stops at its first failure. Bash ignores set -e in everything a
# condition runs (an if, the left of && or ||), subshells included: step is called as a
# command of its own, by scripts without set -e.
step() {
    local name=$1 t0=$SECONDS
    shift
    echo "== $arch: $name"
    (
        set -e
        "$@"
    ) >"$out/$name.log" 2>&1
    # shellcheck disable=SC2181 # the subshell cannot stand in a condition: see above
    if [ $? = 0 ]; then
        ok=1
        echo "$name: done in $((SECONDS - t0)) s" >>"$out/result.txt"
    else
        ok=0
        echo "$name: FAILED after $((SECONDS - t0)) s (log: $out/$name.log)" >>"$out/result.txt"
        tail -n 30 "$out/$name.log" >&2
    fi
}

# note TEXT: a finding for result.txt, without a time.
note() {
    echo "$*" >>"$out/result.txt"
}
