#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer that also runs the fuzzers for a bounded time, then a ThreadSanitizer build.
# Each sanitizer build builds and runs only the tests of what its sanitizer checks (tests/CMakeLists.txt says which).
# At the end it prints each pass's wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${BRISVANE_JOBS:-$(nproc)}"

pass_names=()
pass_seconds=()
pass_started=$SECONDS
begin_pass() { pass_started=$SECONDS; echo "== $1 =="; pass_names+=("$1"); }
end_pass() { pass_seconds+=($((SECONDS - pass_started))); }
print_times()
{
  echo "== wall time of each pass =="
  for i in "${!pass_names[@]}"; do
    if [ "$i" -lt "${#pass_seconds[@]}" ]; then
      printf '%-80s %5d s\n' "${pass_names[$i]}" "${pass_seconds[$i]}"
    else
      printf '%-80s %5d s (stopped)\n' "${pass_names[$i]}" "$((SECONDS - pass_started))"
    fi
  done
  printf '%-80s %5d s\n' "all" "$SECONDS"
}
trap print_times EXIT

# Prints how many tests the build's test binaries hold, so each pass's log says what it ran.
count_tests()
{
  local total=0 binary count
  for binary in "$1"/tests/*_tests; do
    count=$("$binary" --gtest_list_tests | grep -c '^  ' || true)
    total=$((total + count))
  done
  echo "tests in $1: $total"
}

begin_pass "setup"
scripts/setup.sh
end_pass

begin_pass "layers: no include runs upward"
scripts/check-includes.sh
end_pass

begin_pass "build and test"
scripts/build.sh build
(cd build && ctest -j "$jobs" --output-on-failure)
count_tests build
end_pass

begin_pass "build and test with AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz"
scripts/build.sh build-asan -DBRISVANE_SANITIZE=address,undefined -DBRISVANE_FUZZ=ON -DBRISVANE_BENCH=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest -j "$jobs" --output-on-failure)
count_tests build-asan
# Each fuzzer runs for the same time; they run side by side, one a core.
fuzz_seconds="${BRISVANE_FUZZ_SECONDS:-20}"
find build-asan/fuzz -maxdepth 1 -type f -name '*Fuzzer' -perm -u+x -print0 | sort -z \
  | xargs -0 -r -n 1 -P "$jobs" sh -c '
      seconds="$1"; fuzzer="$2"; log="build-asan/$(basename "$fuzzer").log"
      echo "fuzz: $(basename "$fuzzer") for $seconds s"
      "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 >"$log" 2>&1 || { tail -n 60 "$log"; exit 255; }' fuzz "$fuzz_seconds"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
end_pass

begin_pass "build and test with ThreadSanitizer"
scripts/build.sh build-tsan -DBRISVANE_SANITIZE=thread -DBRISVANE_BENCH=OFF
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
(cd build-tsan && ctest -j "$jobs" --output-on-failure)
count_tests build-tsan
end_pass

echo "== all tests passed =="
