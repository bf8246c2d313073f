#!/usr/bin/env bash
# Renders the MIX VIEW page's scene panel in load mode, in sticky save mode (both blink phases), in erase mode
# and on the utility page into PNG files: scripts/screenshots-scenes.sh [folder]
exec "$(dirname "$0")/render-test-screenshots.sh" mixview_tests 'SnapshotPanelLooks.*' "${1:-screenshots/scenes}"
