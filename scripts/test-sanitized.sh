#!/usr/bin/env bash
# The test suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, then a short run of every
# libFuzzer target. scripts/test.sh calls it after the normal run; it expects
# the packages that scripts/setup.sh installs.
#
# The Qt window is left out of this build to save CI time; its logic sits in
# the libraries that the other suites cover.
#
# Environment: FUZZ_SECONDS (default 20) per fuzz target, 0 skips fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-engine-folders.sh

BUILD=${ASAN_BUILD_DIR:-build-asan}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAVGCOST_SANITIZE=ON -DAVGCOST_BUILD_WINDOW=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# The server tests need the loopback server; this is a no-op when it runs.
scripts/test-server.sh
engine_folders_make
trap engine_folders_remove EXIT

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt

# Leaks are checked where no Firebird engine is loaded: with its threads still
# winding down at exit, LeakSanitizer's own thread suspension crashes now and
# then, which would make the suite flaky.
for exe in settings_tests engine_unit_tests; do
  if [ -x "$BUILD/bin/$exe" ]; then
    echo "leak check: $exe"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 timeout --kill-after=30 600 "$BUILD/bin/$exe" --gtest_brief=1
  fi
done

# A test has 300 s: the slowest took 151 s on a 2-core machine busy with
# other builds; one that hangs is stopped and
# leaves its lock folder to no one (tests/support/engine_folders.cpp).
(
  cd "$BUILD"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --output-on-failure --timeout 300 -j "$(nproc)"
)

if [ "$FUZZ_SECONDS" -gt 0 ]; then
  scripts/fuzz.sh "$FUZZ_SECONDS"
fi
