#!/usr/bin/env bash
# The whole test suite: set up and build, start the private loopback
# Firebird server the server tests use, then run every test through CTest.
# The server stops when the script ends, however it ends.
#
# Every embedded attachment of the run uses lock and temporary folders of
# the run (scripts/test-engine-folders.sh), removed at the end. Each stage
# is timed. What can hang (a test, a server) has a limit: past it, it is
# stopped with all it started and the command fails naming it. Compiling
# has none: on a busy machine it is slow, not stuck. The times are listed
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test-engine-folders.sh

stage_times=()
finish() {
  scripts/test-server.sh stop || true
  engine_folders_remove
  ((${#stage_times[@]})) && printf 'test: %s\n' "stage times:" "${stage_times[@]}"
  return 0
}
trap finish EXIT

# stage NAME LIMIT_SECONDS COMMAND... (a limit of 0: none; the stage's own
# steps limit what can hang in it)
stage() {
  local name=$1 limit=$2 start=$SECONDS status=0
  shift 2
  echo "test: $name"
  if [ "$limit" -eq 0 ]; then
    "$@" || status=$?
  else
    timeout --kill-after=30 "$limit" "$@" || status=$?
  fi
  stage_times+=("  $name: $((SECONDS - start)) s")
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "test: $name did not finish within $limit s and was stopped" >&2
  fi
  return "$status"
}

stage "set up and build" 0 scripts/setup.sh
engine_folders_make
stage "private server" 60 scripts/test-server.sh start
stage "tests" 900 ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)"

# The Debian package: built, installed, run, checked and purged.
stage "package" 900 scripts/test-package.sh

# Once more under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of each libFuzzer target.
stage "sanitized tests and fuzzing" 0 scripts/test-sanitized.sh

# The tests that drive the program's own threads, under ThreadSanitizer.
stage "thread sanitizer" 0 scripts/test-threads.sh
