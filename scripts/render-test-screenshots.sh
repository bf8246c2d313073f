#!/usr/bin/env bash
# Builds one test binary and runs its screenshot tests under Xvfb; they write PNG files into the folder.
# Usage: scripts/render-test-screenshots.sh <test binary> <test filter> <folder>   (the folder from the repository root)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "$3")"
BRISVANE_TARGET="$1" scripts/build.sh build
mkdir -p "$out"
BRISVANE_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1920x1080x24" "build/tests/$1" --gtest_filter="$2"
ls -1 "$out"/*.png
