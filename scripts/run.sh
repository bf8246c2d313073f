#!/usr/bin/env bash
# Sets up, builds and starts BRISVANE. Without a display it starts under Xvfb and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BRISVANE_TARGET=ZOLBrisvane scripts/build.sh build
app=build/ZOLBrisvane_artefacts/RelWithDebInfo/BRISVANE
if [ -n "${DISPLAY:-}" ]; then
  exec "$app"
fi
echo "run: no display is available; starting BRISVANE under Xvfb (virtual display, nothing is shown on screen)"
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
