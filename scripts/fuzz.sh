#!/usr/bin/env bash
# Builds the libFuzzer targets in tests/fuzz with clang (into build-fuzz/)
# and runs each for SECONDS (default 300), both at once, one per core.
#
#   scripts/fuzz.sh [SECONDS]
#
# Targets: fuzz_suite_settings (the Zintova.dat reader) and fuzz_bill_ini
# (the Bill.ini reader and writer). The seeds in tests/fuzz/corpus/<target>/
# are only read; what the fuzzer learns goes to build-fuzz/corpus/<target>/
# and is reused by the next run. A crash (also a leak, a hang over 10 s or a
# failed check) stops that target, leaves its input in
# build-fuzz/artifacts/<target>/ and makes this script exit 1. Replay one with
#   build-fuzz/fuzz_<target> build-fuzz/artifacts/<target>/crash-...
# Needs clang-14, libclang-rt-14-dev and libpugixml-dev (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

DURATION=${1:-300}
case $DURATION in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 64 ;; esac
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_CXX=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$FUZZ_CXX" ]; then
  echo "fuzz: clang++ not found (scripts/setup.sh installs it)" >&2
  exit 1
fi

cmake -S tests/fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$FUZZ_CXX" >/dev/null
cmake --build "$BUILD"

# The fuzzers choose their own leak and UBSan settings; an outer sanitized
# run's must not leak into them.
unset ASAN_OPTIONS LSAN_OPTIONS
export UBSAN_OPTIONS=print_stacktrace=1
for s in /usr/lib/llvm-14/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
  if [ -x "$s" ]; then export ASAN_SYMBOLIZER_PATH=$s; break; fi
done

TARGETS=(suite_settings bill_ini)
stamp=$(mktemp)
# Scratch files of the targets, on tmpfs when there is one.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/avgcost-fuzz.XXXXXX")
trap 'rm -rf "$stamp" "$scratch"' EXIT
export TMPDIR=$scratch
declare -A pid
for t in "${TARGETS[@]}"; do
  mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t"
  "$BUILD/fuzz_$t" -max_total_time="$DURATION" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="tests/fuzz/$t.dict" -artifact_prefix="$BUILD/artifacts/$t/" \
    "$BUILD/corpus/$t" "tests/fuzz/corpus/$t" >"$BUILD/fuzz_$t.log" 2>&1 &
  pid[$t]=$!
done

failed=0
for t in "${TARGETS[@]}"; do
  rc=0
  wait "${pid[$t]}" || rc=$?
  log=$BUILD/fuzz_$t.log
  # A target that dies early prints little; a missing figure is no error here.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$({ grep -o '^#[0-9]*' "$log" || true; } | tail -1 | tr -d '#')
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | tr -dc 0-9)
  crashes=$(find "$BUILD/artifacts/$t" -type f -newer "$stamp" | wc -l)
  printf 'fuzz_%s: %s executions in %ss (%s/s), coverage %s, crashes %s\n' \
    "$t" "${runs:-0}" "$DURATION" "${rate:-?}" "${cov:-?}" "$crashes"
  if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    echo "fuzz_$t failed (exit status $rc); the end of $log:" >&2
    grep -v '^#[0-9]' "$log" | tail -40 >&2
    find "$BUILD/artifacts/$t" -type f -newer "$stamp" -printf '  input: %p\n' >&2
  fi
done
exit "$failed"
