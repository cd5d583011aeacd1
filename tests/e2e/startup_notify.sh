#!/usr/bin/env bash
# The menu entry promises startup notification (StartupNotify=true): a launcher starts the game
# with DESKTOP_STARTUP_ID and shows it as starting until the game says "remove" for that id on
# X11. Without that message the launcher's busy cursor stays until its own time-out.
#   startup_notify.sh GAME LISTENER
set -euo pipefail
game=$1
listener=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
xvfb_start "$work/xvfb.log"
pids+=("$xvfb_pid")

# The listener says "listening" once it hears the root window; the game starts after that.
mkfifo "$work/listener"
"$listener" 60 >"$work/listener" &
listener_pid=$!
pids+=("$listener_pid")
exec 4<"$work/listener"
said=
read -r said <&4 || true
if [ "$said" != listening ]; then
    echo "FAIL: the listener did not start${said:+: it said $said}" >&2
    exit 1
fi
cat <&4 >"$work/messages" &
copier=$!
exec 4<&-
id="tulvobash-test-$$_TIME0"
DESKTOP_STARTUP_ID=$id QT_QPA_PLATFORM=xcb "$game" 2>"$work/game.log" &
game_pid=$!
pids+=("$game_pid")
# Whichever ends first: the listener with the message, or the game without sending it.
wait -n "$listener_pid" "$game_pid" || true
if kill -0 "$listener_pid" 2>/dev/null || ! wait "$listener_pid"; then
    echo "FAIL: the game never ended its startup notification; messages seen:" >&2
    cat "$work/messages" "$work/game.log" >&2
    exit 1
fi
wait "$copier"
grep -qx "remove: ID=$id" "$work/messages" || {
    echo "FAIL: the game ended another launch than its own:" >&2
    cat "$work/messages" >&2
    exit 1
}
echo "startup notification: the game sent remove for $id"
