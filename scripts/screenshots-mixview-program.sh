#!/usr/bin/env bash
# Screenshots of the MIX VIEW page in the running program with a stand-in console under Xvfb: an SSL 9000 K of
# 48 channels (zones window and status panel) and a Slidebank of 96 channels (SET ALL and groups/links panels),
# each after MIX ON is pressed, and each again with the scene panel slid out.
# Usage: scripts/screenshots-mixview-program.sh [build dir] [folder]   (defaults: build, screenshots/mixview-program)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build}"
out="$(realpath -m "${2:-screenshots/mixview-program}")"
binary="$(find "$build_dir" -path '*ZOLBrisvane_artefacts*' -name BRISVANE -type f -perm -u+x | head -n 1)"

if [ -z "$binary" ]; then
  echo "screenshots-mixview-program: no BRISVANE binary under $build_dir; build it first" >&2
  exit 1
fi

mkdir -p "$out"
export BRISVANE_BINARY="$binary" BRISVANE_OUT="$out"

shoot() {   # name, console ("port name:channels"), system type, channels
  local root
  root="$(mktemp -d)"
  mkdir -p "$root/Brisvane_V3"
  printf '{\r\n  "systemType": %s,\r\n  "systemSize": %s\r\n}\r\n' "$3" "$4" > "$root/Brisvane_V3/config.json"

  BRISVANE_SHARED_ROOT="$root" BRISVANE_SIMULATED_CONSOLE="$2" BRISVANE_NAME="$1" BRISVANE_TYPE="$3" \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      "$BRISVANE_BINARY" &
      app=$!
      window=""
      for _ in $(seq 100); do
        window="$(xdotool search --onlyvisible --pid "$app" --name "^BRISVANE$" 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
        sleep 0.1
      done
      sleep 2
      eval "$(xdotool getwindowgeometry --shell "$window")"

      # The page lies under the top menu (84 pixels at the default size) and is 675 high; the MIX ON/OFF
      # button and the Scene Panel button sit on the header row, 0.6 (type 7) or 0.645 of its height down.
      row=$(( BRISVANE_TYPE == 7 ? 405 : 435 ))
      xdotool mousemove $(( X + 80 )) $(( Y + 84 + row + 20 )) click 1
      sleep 1
      import -window root "$BRISVANE_OUT/$BRISVANE_NAME.png"

      xdotool mousemove $(( X + 984 )) $(( Y + 84 + row + 19 )) click 1
      sleep 1.5
      import -window root "$BRISVANE_OUT/$BRISVANE_NAME-scene-panel.png"

      kill -INT "$app"
      wait "$app" || true
    '
  rm -rf "$root"
}

shoot mixview-type7-48 "Quorvella 9k:48" 7 48
shoot mixview-type9-96 "Quorvella Slidebank:96" 9 96
ls -1 "$out"/*.png
