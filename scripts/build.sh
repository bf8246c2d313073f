#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh <dir> [cmake options...]
# BRISVANE_TARGET limits the build to one target; BRISVANE_JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
jobs="${BRISVANE_JOBS:-$(nproc)}"
# clang unless the caller names another compiler: with its precompiled headers it builds this project fastest.
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
# Ninja for a new tree; a tree configured before keeps the generator it was made with.
generator=()
if [ ! -f "$dir/CMakeCache.txt" ]; then generator=(-G Ninja); fi
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${BRISVANE_TARGET:-}" ]; then
  cmake --build "$dir" -j "$jobs" --target "$BRISVANE_TARGET"
else
  cmake --build "$dir" -j "$jobs"
fi
