#!/usr/bin/env bash
# Measures what BRISVANE costs while nothing moves: builds the program, starts it under Xvfb with MIX VIEW
# shown, once without a console and once with a 96-channel stand-in console, lets it settle, and reports
# over 10 s the CPU it used as a percentage of one core and its wake-ups per second (the voluntary context
# switches of all its threads).
#   scripts/idle-cost.sh [seconds to settle, default 5] [seconds to measure, default 10]
# With IDLE_COST_RECALL_FILES=N the program starts with a project open (system type 7) whose "recall" folder
# holds N small recall snapshots written an hour before, which the FILE page rescans once a second.
set -euo pipefail
cd "$(dirname "$0")/.."
settle="${1:-5}"
span="${2:-10}"
BRISVANE_TARGET=ZOLBrisvane scripts/build.sh build >/dev/null
app="$PWD/build/ZOLBrisvane_artefacts/RelWithDebInfo/BRISVANE"
ticks_per_second=$(getconf CLK_TCK)

# Sums utime + stime (clock ticks) and voluntary context switches over every thread of a process.
sample() {
  local pid="$1" cpu=0 switches=0
  for task in /proc/"$pid"/task/*; do
    read -r -a stat < <(sed 's/^.*) //' "$task/stat" 2>/dev/null) || continue
    cpu=$((cpu + stat[11] + stat[12]))
    switches=$((switches + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null || echo 0)))
  done
  echo "$cpu $switches"
}

# A project "Song" with N small recall snapshots, opened at start with system type 7.
make_project() {
  local root="$1" count="$2" recall="$1/projects/Song/recall" i
  mkdir -p "$recall" "$root/projects/Song/mix" "$root/Brisvane_V3"
  echo '{}' > "$root/projects/Song/project.json"
  for ((i = 0; i < count; i++)); do
    printf '{"filename": "take%d.json", "title": "Take %d", "artist": "Band", "date": "7 Jan 2026"}' "$i" "$i" > "$recall/take$i.json"
  done
  (cd "$recall" && find . -name '*.json' -exec touch -d '1 hour ago' {} +)
  printf '{"projectsFolderPath": "%s", "currentProject": "Song", "systemType": 7}' "$root/projects" > "$root/Brisvane_V3/config.json"
}

measure() {
  local label="$1" console="$2" root pid
  root=$(mktemp -d)
  if [ "${IDLE_COST_RECALL_FILES:-0}" -gt 0 ]; then
    make_project "$root" "$IDLE_COST_RECALL_FILES"
    label="$label, $IDLE_COST_RECALL_FILES recall files"
  fi
  (
    export BRISVANE_SHARED_ROOT="$root" BRISVANE_IPC_PIPE="brisvane_idle_$$"
    if [ -n "$console" ]; then export BRISVANE_SIMULATED_CONSOLE="$console"; else unset BRISVANE_SIMULATED_CONSOLE; fi
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
  ) >/dev/null 2>&1 &
  local runner=$!
  for _ in $(seq 100); do
    pid=$(pgrep -n -f "^$app" || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  if [ -z "$pid" ]; then echo "$label: the program did not start"; kill "$runner" 2>/dev/null; return 1; fi
  sleep "$settle"
  read -r cpu0 sw0 < <(sample "$pid")
  sleep "$span"
  read -r cpu1 sw1 < <(sample "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  rm -rf "$root" "/tmp/brisvane_idle_$$_in" "/tmp/brisvane_idle_$$_out"
  awk -v l="$label" -v c=$((cpu1 - cpu0)) -v w=$((sw1 - sw0)) -v s="$span" -v t="$ticks_per_second" \
    'BEGIN { printf "%-32s CPU %5.2f %% of one core, %6.0f wake-ups/s\n", l ":", 100 * c / t / s, w / s }'
}

measure "no console" ""
measure "96-channel stand-in console" "Quorvella 9k:96"
