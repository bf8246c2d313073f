#!/usr/bin/env bash
# Measures whether the program's memory stays flat while the plug-in plays back automation: builds the program
# and the stand-in plug-in (tests/link/PluginClient.cpp), starts the program under Xvfb with a 96-channel stand-in
# console, connects the stand-in plug-in over the real pipe, turns MIX on from it, has it play back 12 banks of
# large faders every 10 ms for a span, and reports the program's resident memory (VmRSS) when the playback starts,
# after a first minute, and at the end.
# The program runs in a mount namespace of its own with a fresh /var/tmp, so its single-instance lock meets
# no other run on the machine (needs root, or a user allowed to unshare).
#   scripts/playback-memory.sh [seconds of playback, default 600]
set -euo pipefail
cd "$(dirname "$0")/.."
span="${1:-600}"

if [ -z "${BRISVANE_PRIVATE_VAR_TMP:-}" ]; then
  BRISVANE_TARGET=ZOLBrisvane scripts/build.sh build >/dev/null
  BRISVANE_TARGET=brisvane_plugin_client scripts/build.sh build >/dev/null
  exec unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp && BRISVANE_PRIVATE_VAR_TMP=1 exec "$0" "$1"' "$0" "$span"
fi

app="$PWD/build/ZOLBrisvane_artefacts/RelWithDebInfo/BRISVANE"
client="$PWD/build/tests/brisvane_plugin_client"

root=$(mktemp -d)
export BRISVANE_SHARED_ROOT="$root" BRISVANE_IPC_PIPE="brisvane_memory_$$"
(BRISVANE_SIMULATED_CONSOLE="Quorvella 9k:96" exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app") >/dev/null 2>&1 &
runner=$!
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  rm -rf "$root" "/tmp/${BRISVANE_IPC_PIPE}_in" "/tmp/${BRISVANE_IPC_PIPE}_out"
}
trap cleanup EXIT

# The program is the child of xvfb-run (started from the subshell above) whose command line is the binary.
for _ in $(seq 100); do
  for candidate in $(pgrep -f "^$app\$" || true); do
    ancestor=$(awk '/^PPid:/ { print $2 }' "/proc/$candidate/status" 2>/dev/null || true)
    [ "$ancestor" = "$runner" ] || [ "$(awk '/^PPid:/ { print $2 }' "/proc/$ancestor/status" 2>/dev/null || true)" = "$runner" ] \
      && pid="$candidate"
  done
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "the program did not start"; exit 1; }
sleep 3

python3 - "$client" "$span" "$pid" <<'PY'
import subprocess, sys, threading, time

client, span, pid = sys.argv[1], float(sys.argv[2]), sys.argv[3]
gap_us = 833                       # 12 banks every 10 ms
commands = int(span * 1e6 / gap_us)

def rss_kb():
    with open("/proc/%s/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise SystemExit("the program has gone")

proc = subprocess.Popen([client], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
mix_on, answered = threading.Event(), threading.Event()

def read_output():
    # Everything the program sends is read, so the pipe never fills; the answers of commands are "ok".
    for line in proc.stdout:
        words = line.split()
        if words[:1] == ["ok"]:
            answered.set()
        if len(words) >= 5 and words[0] == "recv" and words[2] == "/state/config" and words[3] == "i:10" and words[4] == "i:1":
            mix_on.set()

def command(line):
    answered.clear()
    proc.stdin.write(line + "\n")
    proc.stdin.flush()

threading.Thread(target=read_output, daemon=True).start()
time.sleep(1.0)
command("send /hb 0 0")
answered.wait(10)
command("send /cmd/config 33 1")   # MIX ON/OFF pressed: the console turns MIX on and reports it
if not mix_on.wait(10):
    raise SystemExit("MIX did not turn on")
answered.wait(10)

print("resident before playback: %.1f MB" % (rss_kb() / 1024.0))
command("playback %d %d 0 0" % (commands, gap_us))
start = time.monotonic()
samples = [(0.0, rss_kb())]
while not answered.wait(10):
    samples.append((time.monotonic() - start, rss_kb()))
elapsed = time.monotonic() - start
samples.append((elapsed, rss_kb()))
proc.stdin.write("quit\n")
proc.stdin.flush()
proc.wait(timeout=10)

first, last = samples[0][1], samples[-1][1]
after_minute = next((kb for t, kb in samples if t >= 60.0), first)
print("playback: %d commands in %.1f s (%.0f a second)" % (commands, elapsed, commands / elapsed))
print("resident at the start of playback %.1f MB, after a minute %.1f MB, at the end %.1f MB, highest %.1f MB"
      % (first / 1024.0, after_minute / 1024.0, last / 1024.0, max(kb for _, kb in samples) / 1024.0))
print("growth over the playback: %+.2f MB (%+.2f MB after the first minute)"
      % ((last - first) / 1024.0, (last - after_minute) / 1024.0))
PY
