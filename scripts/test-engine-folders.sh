# Sourced by the test scripts. The embedded engine keeps its lock tables and
# mutexes in files that every embedded program of the machine shares
# (/tmp/firebird by default): one program that dies holding one of them
# hangs every later attachment. The tests' embedded attachments use lock and
# temporary folders of their own run instead, made fresh here and removed
# when the run ends; nothing else on the machine shares them. Inside it each
# test program makes folders of its own (tests/support/engine_folders.cpp),
# so a test that a time-out kills holding a mutex hangs no later test.
#
#   engine_folders_make     exports FIREBIRD_LOCK and FIREBIRD_TMP (a caller
#                           that made them already, e.g. scripts/test.sh for
#                           the scripts it runs, keeps its own)
#   engine_folders_remove   removes them if this script made them
#
# The private server (scripts/test-server.sh) has lock folders of its own.
# A database file is never open in two engines with different lock folders
# at once: both run in Super mode, which holds the file exclusively, and the
# tests let go of a file before the server opens it (tests/support/).

engine_folders_made=

engine_folders_make() {
  if [ -n "${AVGCOST_ENGINE_FOLDERS:-}" ] && [ "${FIREBIRD_LOCK:-}" = "$AVGCOST_ENGINE_FOLDERS/lock" ] &&
    [ -d "$AVGCOST_ENGINE_FOLDERS" ]; then
    return 0
  fi
  AVGCOST_ENGINE_FOLDERS=$(mktemp -d "${TMPDIR:-/tmp}/avgcost-engine.XXXXXX")
  mkdir -m 700 "$AVGCOST_ENGINE_FOLDERS/lock" "$AVGCOST_ENGINE_FOLDERS/tmp"
  export AVGCOST_ENGINE_FOLDERS FIREBIRD_LOCK="$AVGCOST_ENGINE_FOLDERS/lock" FIREBIRD_TMP="$AVGCOST_ENGINE_FOLDERS/tmp"
  engine_folders_made=$AVGCOST_ENGINE_FOLDERS
}

engine_folders_remove() {
  if [ -n "$engine_folders_made" ]; then
    rm -rf "$engine_folders_made"
    engine_folders_made=
  fi
}
