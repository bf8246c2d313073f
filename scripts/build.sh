#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh <dir> [cmake options...]
# BRISVANE_TARGET limits the build to one target; BRISVANE_JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
jobs="${BRISVANE_JOBS:-$(nproc)}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${BRISVANE_TARGET:-}" ]; then
  cmake --build "$dir" -j "$jobs" --target "$BRISVANE_TARGET"
else
  cmake --build "$dir" -j "$jobs"
fi
