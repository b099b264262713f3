#!/usr/bin/env bash
# The tests that drive the program's own threads (the stop watch, the watch
# of a slow opening, a stop and a lost connection in the middle of a run,
# the batch's signal thread) once more under ThreadSanitizer, in
# build-tsan/. Only what they need is built. scripts/test.sh calls it; it
# expects the packages that scripts/setup.sh installs and the private server.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-engine-folders.sh

BUILD=${TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAVGCOST_THREAD_SANITIZE=ON -DAVGCOST_BUILD_WINDOW=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target engine_tests db_tests cli_tests

scripts/test-server.sh
engine_folders_make
trap engine_folders_remove EXIT

# The Firebird client and engine are not built with ThreadSanitizer: what
# happens inside them is not seen, only our own threads' use of them. Its
# lock-order checker is off: the engine holds more locks at once (creating
# a database) than the checker can count, and ends the program there; the
# races are what this stage is for.
export TSAN_OPTIONS="halt_on_error=1 detect_deadlocks=0 suppressions=$PWD/scripts/tsan-suppressions.txt"
# Address space randomisation beyond what ThreadSanitizer maps is switched
# off for its programs where the kernel allows it.
# Each program has 600 s: one that hangs is stopped (SIGTERM, then SIGKILL).
run() {
  local norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
  timeout --kill-after=30 600 "${norandom[@]}" "$@"
}

run "$BUILD/bin/engine_tests" --gtest_brief=1 \
  --gtest_filter='OpenGroup*:ResetRunTest.Stop*:ResetRunTest.*Lost*:ResetRunTest.AStop*:ResetRunTest.ALarge*:ProductGroupTest.*'
run "$BUILD/bin/db_tests" --gtest_brief=1 --gtest_filter='OpeningWatch*'
# The batch's stops: a signal taken by its thread (in the batch, itself
# built with ThreadSanitizer) and a stop from another thread while a
# statement waits for a locked row. The long stress rounds stay out.
run "$BUILD/bin/cli_tests" --gtest_brief=1 \
  --gtest_filter='ReliabilityTest.Sigterm*:ReliabilityTest.AStopWhile*:ReliabilityTest.AnEarlyStop*:ReliabilityTest.ALockedRow*'
