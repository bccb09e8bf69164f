#!/usr/bin/env bash
# Sets up and builds Duomira (see setup.sh), then runs every test: first the Release build,
# then, unless SANITIZE=0, the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fast device's thread tests built alone with ThreadSanitizer;
# then, when clang is installed and unless FUZZ=0, every fuzzing harness for about 20 seconds
# from its seeds (scripts/fuzz.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/setup.sh" "$top/build"
ctest --test-dir "$top/build" --output-on-failure --parallel "$jobs"

if [[ ${SANITIZE:-1} != 0 ]]; then
  BUILD_TYPE=Debug CMAKE_ARGS="-DDUOMIRA_SANITIZE=ON -DDUOMIRA_BENCHMARKS=OFF" \
    "$top/scripts/setup.sh" "$top/build-sanitize"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$top/build-sanitize" --output-on-failure --parallel "$jobs"

  # The fast device draws on as many threads as the process may use: its thread tests alone,
  # under ThreadSanitizer.
  cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUOMIRA_TSAN=ON \
    -DDUOMIRA_BENCHMARKS=OFF
  cmake --build "$top/build-tsan" --parallel "$jobs" --target device_thread_tests
  QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    "$top/build-tsan/tests/render/device_thread_tests"
fi

if [[ ${FUZZ:-1} != 0 ]] && command -v clang++ >/dev/null; then
  fuzz_work=$(mktemp -d)
  trap 'rm -rf "$fuzz_work"' EXIT
  FUZZ_WORK=$fuzz_work FUZZ_SEED=${FUZZ_SEED:-1} "$top/scripts/fuzz.sh" all 0.34
fi
