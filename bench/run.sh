#!/usr/bin/env bash
# Benchmark of full resets (all stocked products, history on) on demo
# databases of growing size, each four times the one before, made in a
# temporary folder with forced writes on as Firebird creates them. Prints
# one table; asserts nothing about time.
#
#   bench/run.sh                     1,000 and 4,000 products, 120 days
#   BENCH_SIZES=3 bench/run.sh       also 16,000 (about 10 more minutes)
#   BENCH_PRODUCTS=250 bench/run.sh  a quicker look (250 and 1,000)
#   BENCH_LARGE=1 bench/run.sh       also 32,000 and 50,000 (the headline sizes; about an hour)
#   BENCH_LIST="1000 50000" bench/run.sh   exactly these sizes
#
# Each size runs embedded and then, on a fresh copy of the same demo,
# through a private loopback server of the benchmark's own (port
# BENCH_PORT, default 3058; BENCH_SERVER=0 leaves it out), its cache set to
# the pages the embedded run had; the table shows both and their ratio.
#
# With the server, a third fresh copy runs through a relay of the
# benchmark's own (bench/lan_relay.py, port BENCH_PORT + 1) that holds each
# direction back 0.5 ms: a store LAN's 1 ms round trip. The relay counts the
# request bursts, shown per product (BENCH_LAN=0 leaves this out).
#
# Other settings: BENCH_DAYS, BENCH_SEED, BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
BIN=$BUILD_DIR/bin
SMALL=${BENCH_PRODUCTS:-1000}
DAYS=${BENCH_DAYS:-120}
SEED=${BENCH_SEED:-1}
SIZES=()
n=$SMALL
for ((i = 0; i < ${BENCH_SIZES:-2}; i++)); do
  SIZES+=("$n")
  n=$((n * 4))
done
if [ "${BENCH_LARGE:-0}" = 1 ]; then SIZES+=(32000 50000); fi
if [ -n "${BENCH_LIST:-}" ]; then read -r -a SIZES <<<"$BENCH_LIST"; fi
SERVER=${BENCH_SERVER:-1}
PORT=${BENCH_PORT:-3058}
LAN=${BENCH_LAN:-$SERVER}
if [ "$SERVER" != 1 ]; then LAN=0; fi  # the relay leads to the server
relay_pid=

if [ ! -x "$BIN/avgcost-demo" ] || [ ! -x "$BIN/avgcost-bench" ]; then
  BUILD_DIR=$BUILD_DIR scripts/setup.sh
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/avgcost-bench.XXXXXX")
# The engine's lock files of the benchmark's own, away from the machine's.
export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$work/lock} FIREBIRD_TMP=${FIREBIRD_TMP:-$work/tmp}
mkdir -p "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
server_state=$work/server
stop_server() {
  if [ "$SERVER" = 1 ]; then AVGCOST_TEST_STATE=$server_state AVGCOST_TEST_PORT=$PORT scripts/test-server.sh stop; fi
}
stop_relay() {
  if [ -n "$relay_pid" ]; then kill -TERM "$relay_pid" 2>/dev/null || true; wait "$relay_pid" 2>/dev/null || true; fi
  relay_pid=
}
trap 'stop_relay; stop_server; rm -rf "$work"' EXIT
if [ "$SERVER" = 1 ]; then
  # Its own state folder, lock files and SYSDBA password (never printed).
  (unset FIREBIRD_LOCK FIREBIRD_TMP; AVGCOST_TEST_STATE=$server_state AVGCOST_TEST_PORT=$PORT scripts/test-server.sh start)
fi

echo "Machine: $(nproc) CPUs, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), temporary folder $work"
files=()
for n in "${SIZES[@]}"; do
  db=$work/demo-$n.fdb
  echo
  "$BIN/avgcost-demo" "$db" --products "$n" --days "$DAYS" --seed "$SEED" | tee "$work/demo-$n.txt"
  status=0
  fresh=
  if [ "$n" = "$SMALL" ]; then fresh=--fresh-preview; fi  # quadratic before the first run: the smallest only
  if [ "$SERVER" = 1 ]; then cp "$db" "$work/server-$n.fdb"; fi
  if [ "$LAN" = 1 ]; then cp "$db" "$work/lan-$n.fdb"; fi
  "$BIN/avgcost-bench" "$db" $fresh --figures "$work/figures-$n.txt" 2> >(grep -v '  run: ' >&2) || status=$?
  if [ "$status" -gt 1 ]; then
    echo "avgcost-bench failed on $db" >&2
    exit "$status"
  fi
  rm -f "$db"
  lines=$(sed -n 's/.* \([0-9][0-9]*\) movement lines.*/\1/p' "$work/demo-$n.txt")
  echo "movement_lines $lines" >>"$work/figures-$n.txt"
  if [ "$SERVER" = 1 ]; then
    db=$work/server-$n.fdb
    pages=$(awk '$1 == "run_cache_pages" { print $2 }' "$work/figures-$n.txt")
    gfix -user SYSDBA -buffers "$pages" "$db"
    echo "through 127.0.0.1/$PORT:"
    till=
    if [ "${BENCH_TILL:-1}" = 1 ]; then till=--till; fi  # a till beside two more runs, shared and alone
    "$BIN/avgcost-bench" "$db" --server "127.0.0.1/$PORT" --password-file "$server_state/sysdba.password" $till \
      --figures "$work/server-figures-$n.txt" 2> >(grep -v '  run: ' >&2) || status=$?
    if [ "$status" -gt 1 ]; then
      echo "avgcost-bench failed through the server on $db" >&2
      exit "$status"
    fi
    rm -f "$db"
    sed 's/^/server_/' "$work/server-figures-$n.txt" >>"$work/figures-$n.txt"
  fi
  if [ "$LAN" = 1 ]; then
    db=$work/lan-$n.fdb
    gfix -user SYSDBA -buffers "$pages" "$db"
    rm -f "$work/bursts"
    python3 bench/lan_relay.py $((PORT + 1)) "$PORT" "$work/bursts" &
    relay_pid=$!
    until [ -f "$work/bursts" ]; do sleep 0.2; done  # it writes its count once it listens
    echo "through a 1 ms round trip, 127.0.0.1/$((PORT + 1)):"
    counted=()  # a build of before the count has no --bursts-file
    if "$BIN/avgcost-bench" --help | grep -q -- --bursts-file; then counted=(--bursts-file "$work/bursts"); fi
    "$BIN/avgcost-bench" "$db" --server "127.0.0.1/$((PORT + 1))" --password-file "$server_state/sysdba.password" \
      "${counted[@]}" --figures "$work/lan-figures-$n.txt" 2> >(grep -v '  run: ' >&2) || status=$?
    stop_relay
    if [ "$status" -gt 1 ]; then
      echo "avgcost-bench failed through the relay on $db" >&2
      exit "$status"
    fi
    rm -f "$db"
    sed 's/^/lan_/' "$work/lan-figures-$n.txt" >>"$work/figures-$n.txt"
  fi
  files+=("$work/figures-$n.txt")
done

echo
awk '
  FNR == 1 { file++ }
  { v[file, $1] = $2 }
  function row(label, key, fmt,   i) {
    printf "%-40s", label
    for (i = 1; i <= file; i++) printf " " fmt, v[i, key]
    printf "\n"
  }
  END {
    printf "%-40s", ""
    for (i = 1; i <= file; i++) printf " %14s", v[i, "read_products"] " products"
    printf "\n"
    row("movement lines", "movement_lines", "%14d")
    row("database file (MB)", "file_mb", "%14.1f")
    row("read floor (s)", "read_s", "%14.2f")
    n = split("run rerun steady preview fresh_preview", phases, " ")
    for (p = 1; p <= n; p++) {
      k = phases[p]
      if (!((1, k "_s") in v)) continue
      row(k " (s)", k "_s", "%14.2f")
      if ((1, "server_" k "_s") in v) {
        row("  through the server (s)", "server_" k "_s", "%14.2f")
        printf "%-40s", "  server / embedded"
        for (i = 1; i <= file; i++) printf " %14.2f", v[i, "server_" k "_s"] / v[i, k "_s"]
        printf "\n"
        if ((1, "lan_" k "_s") in v) {
          row("  through a 1 ms LAN (s)", "lan_" k "_s", "%14.2f")
          printf "%-40s", "  LAN / embedded"
          for (i = 1; i <= file; i++) printf " %14.2f", v[i, "lan_" k "_s"] / v[i, k "_s"]
          printf "\n"
          row("  LAN request bursts per product", "lan_" k "_bursts_per_product", "%14.2f")
        }
        row("  statements: reads", k "_reads", "%14d")
        row("  statements: writes", k "_writes", "%14d")
      }
      row("  ledger rows per second", k "_rows_per_s", "%14.0f")
      row("  x the read floor", k "_per_read_floor", "%14.2f")
      row("  pages written (MB)", k "_page_writes_mb", "%14.1f")
      row("  x the database file", k "_per_file", "%14.2f")
      row("  process wrote (MB, /proc write_bytes)", k "_written_mb", "%14.1f")
      row("  peak memory (MiB)", k "_peak_mib", "%14.0f")
      row("  page cache (pages)", k "_cache_pages", "%14d")
    }
    n = split("till_alone till_shared", tills, " ")
    for (p = 1; p <= n; p++) {
      k = "server_" tills[p]
      if (!((1, k "_s") in v)) continue
      row(tills[p] " through the server (s)", k "_s", "%14.2f")
      row("  till waits p99 (ms)", k "_till_p99_ms", "%14.0f")
      row("  till waits max (ms)", k "_till_max_ms", "%14.0f")
      row("  till waits over 1 s", k "_till_over_1s", "%14d")
      row("  till update conflicts", k "_till_conflicts", "%14d")
      row("  till cycles", k "_till_cycles", "%14d")
      row("  commits", k "_commits", "%14d")
      row("  pages written (MB)", k "_page_writes_mb", "%14.1f")
    }
    for (i = 2; i <= file; i++)
      printf "\nFrom %d to %d products: x%.2f the movement lines; run x%.2f, rerun x%.2f, steady x%.2f, preview x%.2f the time.",
        v[i - 1, "read_products"], v[i, "read_products"], v[i, "movement_lines"] / v[i - 1, "movement_lines"],
        v[i, "run_s"] / v[i - 1, "run_s"], v[i, "rerun_s"] / v[i - 1, "rerun_s"], v[i, "steady_s"] / v[i - 1, "steady_s"],
        v[i, "preview_s"] / v[i - 1, "preview_s"]
    printf "\n"
  }
' "${files[@]}"
