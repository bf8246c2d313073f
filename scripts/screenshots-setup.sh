#!/usr/bin/env bash
# Renders the SETUP page (type 7 connected, type 9 connected, not connected), the firmware page in the
# middle of a flash and the calibration and test-pattern windows into PNG files: scripts/screenshots-setup.sh [folder]
exec "$(dirname "$0")/render-test-screenshots.sh" app_tests 'SetupScreenshots.*' "${1:-screenshots/setup}"
