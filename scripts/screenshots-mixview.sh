#!/usr/bin/env bash
# Renders the MIX VIEW page (the welcome text, a 48-channel SSL 9000 K, a 96-channel Slidebank and the
# bank-order edit mode) into PNG files: scripts/screenshots-mixview.sh [folder]
exec "$(dirname "$0")/render-test-screenshots.sh" mixview_tests 'MixViewScreenshots.*' "${1:-screenshots/mixview}"
