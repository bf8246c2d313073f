#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer that also runs the fuzzers for a bounded time, then a ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="${BRISVANE_JOBS:-$(nproc)}"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24")

echo "== layers: no include runs upward =="
scripts/check-includes.sh

echo "== build and test =="
scripts/build.sh build
(cd build && "${xvfb[@]}" ctest -j "$jobs" --output-on-failure)

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz =="
CC=clang CXX=clang++ scripts/build.sh build-asan -DBRISVANE_SANITIZE=address,undefined -DBRISVANE_FUZZ=ON -DBRISVANE_BENCH=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && "${xvfb[@]}" ctest -j "$jobs" --output-on-failure)
for fuzzer in build-asan/fuzz/*Fuzzer; do
  [ -x "$fuzzer" ] || continue
  echo "fuzz: $(basename "$fuzzer") for ${BRISVANE_FUZZ_SECONDS:-20} s"
  "$fuzzer" -max_total_time="${BRISVANE_FUZZ_SECONDS:-20}" -print_final_stats=0 >"build-asan/$(basename "$fuzzer").log" 2>&1 \
    || { tail -n 60 "build-asan/$(basename "$fuzzer").log"; exit 1; }
done
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== build and test with ThreadSanitizer =="
CC=clang CXX=clang++ scripts/build.sh build-tsan -DBRISVANE_SANITIZE=thread -DBRISVANE_BENCH=OFF
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
(cd build-tsan && "${xvfb[@]}" ctest -j "$jobs" --output-on-failure)

echo "== all tests passed =="
