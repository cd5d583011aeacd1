# Starting an X server of our own (Xvfb), sourced by the scripts and tests that need a display.

# xvfb_start LOG [SCREEN [OPTION...]]: starts Xvfb on a free display with one screen of SCREEN
# (1024x768x24 unless given) and no TCP, its output in LOG, and waits until it says which display
# it took, which it does once it takes connections. Exports DISPLAY and sets xvfb_pid. Fails,
# showing LOG, when Xvfb ends before that.
xvfb_start() {
    local log=$1 screen=${2:-1024x768x24}
    shift $(($# < 2 ? $# : 2))
    local said=$log.display number=
    rm -f "$said"
    mkfifo "$said"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$said" >"$log" 2>&1 &
    xvfb_pid=$!
    # Ends with the number's line, or empty when Xvfb ends without one.
    read -r number <"$said" || true
    rm -f "$said"
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$log" >&2
        return 1
    fi
    export DISPLAY=:$number
}
