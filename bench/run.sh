#!/usr/bin/env bash
# Benchmark of a full reset (all stocked products, history on) on two demo
# databases, one four times the other, made in a temporary folder with
# forced writes on as Firebird creates them. Prints one table; asserts
# nothing about time.
#
#   bench/run.sh                    1,000 and 4,000 products, 120 days
#   BENCH_PRODUCTS=250 bench/run.sh a quicker look (250 and 1,000)
#
# Other settings: BENCH_DAYS, BENCH_SEED, BUILD_DIR (default build),
# BENCH_BATCH=0 to skip timing the batch front end when it is built.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
BIN=$BUILD_DIR/bin
SMALL=${BENCH_PRODUCTS:-1000}
LARGE=$((SMALL * 4))
DAYS=${BENCH_DAYS:-120}
SEED=${BENCH_SEED:-1}

if [ ! -x "$BIN/avgcost-demo" ] || [ ! -x "$BIN/avgcost-bench" ]; then
  BUILD_DIR=$BUILD_DIR scripts/setup.sh
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/avgcost-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

batch=
if [ "${BENCH_BATCH:-1}" != 0 ] && [ -x "$BIN/avgcost-batch" ]; then
  batch=$BIN/avgcost-batch
  # Net cost basis, general mode: what avgcost-bench runs.
  cat >"$work/Zintova.dat" <<'EOF'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Cost_Tax" fieldtype="string" WIDTH="1"/><FIELD attrname="PRICE_DOT" fieldtype="string" WIDTH="1"/><FIELD attrname="ADD_PROD" fieldtype="string" WIDTH="1"/><FIELD attrname="REP_TITLE" fieldtype="string" WIDTH="40"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Cost_Tax="0" PRICE_DOT="2" ADD_PROD="" REP_TITLE="Demo"/></ROWDATA></DATAPACKET>
EOF
fi

echo "Machine: $(nproc) CPUs, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), temporary folder $work"
for n in "$SMALL" "$LARGE"; do
  db=$work/demo-$n.fdb
  echo
  "$BIN/avgcost-demo" "$db" --products "$n" --days "$DAYS" --seed "$SEED" | tee "$work/demo-$n.txt"
  if [ -n "$batch" ]; then cp "$db" "$work/batch-$n.fdb"; fi
  status=0
  "$BIN/avgcost-bench" "$db" --figures "$work/figures-$n.txt" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "avgcost-bench failed on $db" >&2
    exit "$status"
  fi
  lines=$(sed -n 's/.* \([0-9][0-9]*\) movement lines.*/\1/p' "$work/demo-$n.txt")
  echo "movement_lines $lines" >>"$work/figures-$n.txt"
  if [ -n "$batch" ]; then
    printf '[Lumvex]\nDatabase=%s\n' "$work/batch-$n.fdb" >"$work/connections.ini"
    start=$(date +%s.%N)
    status=0
    "$batch" --database "$work/batch-$n.fdb" --connections "$work/connections.ini" --settings "$work/Zintova.dat" \
      --history >/dev/null 2>"$work/batch-$n.err" || status=$?
    end=$(date +%s.%N)
    echo "batch_s $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" >>"$work/figures-$n.txt"
    echo "batch_status $status" >>"$work/figures-$n.txt"
    rm -f "$work/batch-$n.fdb"
  fi
  rm -f "$db"
done

echo
awk -v small="$SMALL" -v large="$LARGE" '
  FNR == 1 { file++ }
  { v[file, $1] = $2 }
  function row(label, key, fmt) {
    if (!((1, key) in v)) return
    printf "%-44s " fmt " " fmt "\n", label, v[1, key], v[2, key]
  }
  END {
    printf "%-44s %14s %14s\n", "", small " products", large " products"
    row("movement lines", "movement_lines", "%14d")
    row("full run, wall time (s)", "run_s", "%14.1f")
    row("  products", "run_products", "%14d")
    row("  products failed", "run_failed", "%14d")
    row("  products per second", "run_products_per_s", "%14.1f")
    row("  ledger rows", "run_rows", "%14d")
    row("  ledger rows per second", "run_rows_per_s", "%14.0f")
    row("  statements read", "run_reads", "%14d")
    row("  statements written", "run_writes", "%14d")
    row("  commits", "run_commits", "%14d")
    row("  peak memory (MiB)", "run_peak_mib", "%14.0f")
    row("read floor, wall time (s)", "read_s", "%14.2f")
    row("write floor (one commit), wall time (s)", "floor_s", "%14.2f")
    row("  ledger rows per second", "floor_rows_per_s", "%14.0f")
    row("full run / write floor", "ratio", "%14.2f")
    row("batch front end, wall time (s)", "batch_s", "%14.1f")
    row("batch front end, exit status", "batch_status", "%14d")
    printf "\nFull run time grows x%.2f from %d to %d products, for x%.2f the movement lines (linear growth: the same factor).\n",
      v[2, "run_s"] / v[1, "run_s"], small, large, v[2, "movement_lines"] / v[1, "movement_lines"]
  }
' "$work/figures-$SMALL.txt" "$work/figures-$LARGE.txt"
