#!/usr/bin/env bash
# The main job: set up and build if needed, make the demo database if it is
# missing, then start the window on it (or, with no display, the batch
# front end).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ ! -x build/bin/avgcost-batch ] || [ ! -x build/bin/avgcost-demo ]; then
  scripts/setup.sh
fi

DEMO_DB=${AVGCOST_DEMO_DB:-$ROOT/var/demo.fdb}
if [ ! -e "$DEMO_DB" ]; then
  mkdir -p "$(dirname "$DEMO_DB")"
  build/bin/avgcost-demo "$DEMO_DB"
fi

# The programs read their suite settings beside themselves.
[ -e build/bin/Zintova.dat ] || cp config/Zintova.dat build/bin/Zintova.dat

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/avgcost-reset ]; then
  exec env AVGCOST_DATABASE="$DEMO_DB" build/bin/avgcost-reset
fi
echo "No display: running the batch front end on $DEMO_DB instead of the window." >&2
exec build/bin/avgcost-batch --database "$DEMO_DB" "$@"
