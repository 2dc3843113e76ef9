#!/bin/sh
# Installs what is missing, builds, and opens the viewer on the bundled example.
# Without a display it says so and writes the example's first page with
# zorvel-cli instead.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
BIN=build/dev
if [ -x "$BIN/app/zorvel" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$BIN/app/zorvel" --load examples/hmmdefs
fi
if [ -x "$BIN/app/zorvel" ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the viewer needs one."
    echo "Writing the example's first model page instead:"
    "$BIN/tools/zorvel-cli" page examples/hmmdefs -o example-page.png
    echo "  example-page.png  (zorvel-cli page examples/hmmdefs --all -o pages/ writes every model)"
    exit 0
fi
exec "$BIN/tools/zorvel-cli" info examples/hmmdefs
