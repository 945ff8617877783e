#!/usr/bin/env bash
# Runs a test on an X server of its own (Xvfb picks a free display), so tests that need real
# OpenGL and window focus run side by side. Exits with the test's status.
set -u
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1280x720x24 -nolisten tcp -noreset 4>"$fifo" 2>/dev/null &
server=$!
display=""
read -r -t 20 display < "$fifo" || true
rm -f "$fifo"
if [ -z "$display" ]; then
    echo "with_xvfb: Xvfb did not start" >&2
    kill "$server" 2>/dev/null
    exit 1
fi
export DISPLAY=":$display"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
