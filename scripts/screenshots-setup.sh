#!/usr/bin/env bash
# Renders the SETUP page (type 7 connected, type 9 connected, not connected), the firmware page in the
# middle of a flash and the calibration and test-pattern windows into PNG files: scripts/screenshots-setup.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots/setup}")"
BRISVANE_TARGET=app_tests scripts/build.sh build
mkdir -p "$out"
BRISVANE_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1920x1080x24" \
  build/tests/app_tests --gtest_filter='SetupScreenshots.*'
ls -1 "$out"/*.png
