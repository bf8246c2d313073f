#!/usr/bin/env bash
# Renders the MIX VIEW page (the welcome text, a 48-channel SSL 9000 K, a 96-channel Slidebank and the
# bank-order edit mode) into PNG files: scripts/screenshots-mixview.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots/mixview}")"
BRISVANE_TARGET=mixview_tests scripts/build.sh build
mkdir -p "$out"
BRISVANE_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1920x1080x24" \
  build/tests/mixview_tests --gtest_filter='MixViewScreenshots.*'
ls -1 "$out"/*.png
