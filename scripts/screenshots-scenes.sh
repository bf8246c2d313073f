#!/usr/bin/env bash
# Renders the MIX VIEW page's scene panel in load mode, in sticky save mode (both blink phases), in erase mode
# and on the utility page into PNG files: scripts/screenshots-scenes.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots/scenes}")"
BRISVANE_TARGET=mixview_tests scripts/build.sh build
mkdir -p "$out"
BRISVANE_SCREENSHOT_DIR="$out" build/tests/mixview_tests --gtest_filter='SnapshotPanelLooks.*'
ls -1 "$out"/*.png
