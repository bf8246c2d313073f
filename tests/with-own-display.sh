#!/usr/bin/env bash
# Runs a test process on an X display of its own: a new Xvfb server, which picks a free display number itself.
# Test processes that run side by side then never share a display, so none takes another's keyboard focus or
# draws over another's windows.
set -euo pipefail
ready=$(mktemp -u)
mkfifo "$ready"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; rm -f "$ready"' EXIT
read -r number <"$ready"
DISPLAY=":$number" "$@"
