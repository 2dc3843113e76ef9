#!/bin/sh
# Runs a command on a private X server: Xvfb chooses a free display number
# itself (-displayfd), so several of these can run at once. The server ends
# with the command; the command's exit status is returned.
set -eu
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
cleanup() { kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
i=0
until [ -s "$dir/display" ] && grep -q . "$dir/display"; do
    i=$((i + 1))
    if [ "$i" -gt 400 ] || ! kill -0 "$xpid" 2>/dev/null; then
        echo "run-on-xvfb: the X server did not start" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
