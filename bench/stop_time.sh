#!/usr/bin/env bash
# How long a stop takes to end a run, wherever it lands, on a demo with one
# large product (about 300,000 sales lines) among ordinary ones: SIGTERM at
# a random moment of a run with history, then the time until the program
# has ended. Embedded, and through a private loopback server of the
# script's own (STOP_SERVER=0 leaves it out). Prints each try and the
# largest; asserts nothing.
#
#   bench/stop_time.sh            12 tries each way
#   STOP_TRIES=30 bench/stop_time.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${BUILD_DIR:-build}/bin
TRIES=${STOP_TRIES:-12}
SERVER=${STOP_SERVER:-1}
PORT=${STOP_PORT:-3059}

work=$(mktemp -d "${TMPDIR:-/tmp}/avgcost-stop.XXXXXX")
export FIREBIRD_LOCK=$work/lock FIREBIRD_TMP=$work/tmp
mkdir -p "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
stop_server() {
  if [ "$SERVER" = 1 ]; then AVGCOST_TEST_STATE=$work/server AVGCOST_TEST_PORT=$PORT scripts/test-server.sh stop; fi
}
trap 'stop_server; rm -rf "$work"' EXIT

"$BIN/avgcost-demo" "$work/base.fdb" --products 40 --days 30 >/dev/null
# The large product: the first stocked product's sales, 300,000 more of them
# on one day (texts go to the database as Big5).
iconv -f UTF-8 -t CP950 <<'SQL' | isql-fb -q -user SYSDBA "$work/base.fdb" >/dev/null
INSERT INTO SAL_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, AMT)
  WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 99)
  SELECT (SELECT FIRST 1 PROD_ID FROM PRODUCT WHERE STOCK_QTY = 'Y' ORDER BY PROD_ID), '2026/11/01',
         'L' || (A.I * 10000 + B.I * 100 + C.I) || '-' || D.I, '銷貨', 1, 0, 1
    FROM N A CROSS JOIN N B CROSS JOIN N C CROSS JOIN (SELECT I FROM N WHERE I < 3) D;
COMMIT;
SQL
cp config/Zintova.dat "$work/Zintova.dat"

# try WAY DATABASE-ARGUMENTS...: one run stopped at a random moment.
try() {
  local way=$1
  shift
  local delay pid start end
  delay=$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.5 + rand() * 6 }')
  "$BIN/avgcost-batch" "$@" --settings "$work/Zintova.dat" --history --quiet >/dev/null 2>"$work/err" &
  pid=$!
  sleep "$delay"
  start=$(date +%s.%N)
  kill -TERM "$pid" 2>/dev/null || true
  local status=0
  wait "$pid" || status=$?
  end=$(date +%s.%N)
  awk -v w="$way" -v d="$delay" -v a="$start" -v b="$end" -v s="$status" \
    'BEGIN { printf "%-9s stop at %5.2f s: ended after %5.2f s (exit %d)\n", w, d, b - a, s }'
}

for ((i = 0; i < TRIES; i++)); do
  cp "$work/base.fdb" "$work/e.fdb"
  try embedded --database "$work/e.fdb"
done | tee "$work/embedded.txt"
if [ "$SERVER" = 1 ]; then
  AVGCOST_TEST_STATE=$work/server AVGCOST_TEST_PORT=$PORT scripts/test-server.sh start >/dev/null
  password=$(cat "$work/server/sysdba.password")
  for ((i = 0; i < TRIES; i++)); do
    cp "$work/base.fdb" "$work/s.fdb"
    printf '[Lumvex]\nDatabase=127.0.0.1/%s:%s\nUser_Name=SYSDBA\nPassword=%s\n' "$PORT" "$work/s.fdb" "$password" \
      >"$work/connections.ini"
    chmod 600 "$work/connections.ini"
    try server --connections "$work/connections.ini"
  done | tee "$work/server.txt"
fi
cat "$work"/*.txt | awk '{ t = $8 + 0; if (t > max) max = t } END { printf "longest stop: %.2f s\n", max }'
