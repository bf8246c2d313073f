#!/usr/bin/env bash
# Takes a screenshot of the running program with a stand-in console under Xvfb.
# Usage: scripts/screenshot.sh [build dir] [output png]   (defaults: build, build/screenshot.png)
set -euo pipefail

build_dir="${1:-build}"
output="${2:-$build_dir/screenshot.png}"
binary="$(find "$build_dir" -path '*ZOLBrisvane_artefacts*' -name BRISVANE -type f -perm -u+x | head -n 1)"

if [ -z "$binary" ]; then
  echo "screenshot: no BRISVANE binary under $build_dir; build it first" >&2
  exit 1
fi

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# A configured SSL 9000 K of 96 channels, so the RECALL tab and every bank show.
mkdir -p "$root/Brisvane_V3"
printf '{\r\n  "systemType": 7,\r\n  "systemSize": 96\r\n}\r\n' > "$root/Brisvane_V3/config.json"

export BRISVANE_SHARED_ROOT="$root"
export BRISVANE_SIMULATED_CONSOLE="Quorvella SSL9K:96"
export BRISVANE_BINARY="$binary" BRISVANE_SCREENSHOT="$(realpath -m "$output")"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$BRISVANE_BINARY" &
  app=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --pid "$app" --name "^BRISVANE$" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  import -window root "$BRISVANE_SCREENSHOT"
  kill -INT "$app"
  wait "$app"
'
echo "screenshot: $output"
