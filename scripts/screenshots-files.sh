#!/usr/bin/env bash
# Renders the FILE page (no folder, an empty folder, a project list, an open project on an SSL 9000 K and on
# a Slidebank system) into PNG files: scripts/screenshots-files.sh [folder]
exec "$(dirname "$0")/render-test-screenshots.sh" files_tests 'FileViewScreenshots.*' "${1:-screenshots/files}"
