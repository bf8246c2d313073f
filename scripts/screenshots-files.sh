#!/usr/bin/env bash
# Renders the FILE page (no folder, an empty folder, a project list, an open project on an SSL 9000 K and on
# a Slidebank system) into PNG files: scripts/screenshots-files.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots/files}")"
BRISVANE_TARGET=files_tests scripts/build.sh build
mkdir -p "$out"
BRISVANE_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1920x1080x24" \
  build/tests/files_tests --gtest_filter='FileViewScreenshots.*'
ls -1 "$out"/*.png
