#!/usr/bin/env bash
# Measures the interval of the heartbeat the program sends to the plug-in: builds the program and the
# stand-in plug-in (tests/link/PluginClient.cpp), starts the program under Xvfb with a 96-channel stand-in
# console, connects the stand-in plug-in over the real pipe (it says "/hb" every 500 ms to stay alive) and
# reports the intervals between the program's four-value "/hb" messages over a span.
#   scripts/heartbeat-interval.sh [seconds to measure, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
span="${1:-60}"
BRISVANE_TARGET=ZOLBrisvane scripts/build.sh build >/dev/null
BRISVANE_TARGET=brisvane_plugin_client scripts/build.sh build >/dev/null
app="$PWD/build/ZOLBrisvane_artefacts/RelWithDebInfo/BRISVANE"
client="$PWD/build/tests/brisvane_plugin_client"

root=$(mktemp -d)
export BRISVANE_SHARED_ROOT="$root" BRISVANE_IPC_PIPE="brisvane_heartbeat_$$"
(BRISVANE_SIMULATED_CONSOLE="Quorvella 9k:96" exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app") >/dev/null 2>&1 &
runner=$!
cleanup() {
  pkill -f "^$app" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  rm -rf "$root" "/tmp/${BRISVANE_IPC_PIPE}_in" "/tmp/${BRISVANE_IPC_PIPE}_out"
}
trap cleanup EXIT
sleep 3

python3 - "$client" "$span" <<'PY'
import subprocess, sys, threading, time

client, span = sys.argv[1], float(sys.argv[2])
proc = subprocess.Popen([client], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
stop = threading.Event()

def keep_alive():
    while not stop.is_set():
        proc.stdin.write("send /hb 0 0\n")
        proc.stdin.flush()
        stop.wait(0.5)

threading.Thread(target=keep_alive, daemon=True).start()
arrivals = []
end = time.monotonic() + span + 3.0
for line in proc.stdout:
    now = time.monotonic()
    words = line.split()
    # The program's own heartbeat carries four integers; the pipe's keep-alive "/hb" carries two.
    if len(words) == 7 and words[0] == "recv" and words[2] == "/hb":
        arrivals.append(now)
    if now > end:
        break
stop.set()
proc.stdin.write("quit\n")
proc.stdin.flush()
proc.wait(timeout=5)

# The first few seconds are the connection settling; the span measured starts with the third heartbeat.
arrivals = arrivals[2:]
intervals = [(b - a) * 1000.0 for a, b in zip(arrivals, arrivals[1:])]
if len(intervals) < 2:
    sys.exit("too few heartbeats: %d" % len(arrivals))
mean = sum(intervals) / len(intervals)
print("heartbeat to the plug-in: %d intervals over %.1f s, mean %.1f ms (%.2f %% from 1033 ms), min %.1f ms, max %.1f ms"
      % (len(intervals), arrivals[-1] - arrivals[0], mean, 100.0 * (mean - 1033.0) / 1033.0, min(intervals), max(intervals)))
PY
