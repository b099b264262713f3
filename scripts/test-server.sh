#!/usr/bin/env bash
# A private Firebird server for the server tests, reachable on 127.0.0.1 only.
#
#   scripts/test-server.sh start   start it, or keep ours if it already runs
#   scripts/test-server.sh stop    stop it
#
# Everything it uses lies in one folder, $AVGCOST_TEST_STATE (default
# /var/tmp/avgcost-test): its firebird.conf, its own security database, its
# lock and temporary folders, its logs, and sysdba.password, the SYSDBA
# password it generated (mode 0600, never printed). It listens on
# 127.0.0.1:$AVGCOST_TEST_PORT (default 3057). The machine's own Firebird
# server, /etc/firebird and the system's SYSDBA password are left alone.
#
# Tests reach it as 127.0.0.1/<port>:<database file>, user SYSDBA with the
# password from the file (tests/support/test_files.h). A test that needs
# ordinary users creates them there with CREATE USER ... PASSWORD ... and
# drops them when done; they live in the private security database only.
set -euo pipefail

STATE_DIR=${AVGCOST_TEST_STATE:-/var/tmp/avgcost-test}
PORT=${AVGCOST_TEST_PORT:-3057}
ROOT="$STATE_DIR/root"
SECURITY_DB="$STATE_DIR/security3.fdb"
PASSWORD_FILE="$STATE_DIR/sysdba.password"
PID_FILE="$STATE_DIR/firebird.pid"
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0

# Every Firebird program started here reads the private configuration.
export FIREBIRD="$ROOT" FIREBIRD_LOCK="$STATE_DIR/lock" FIREBIRD_TMP="$STATE_DIR/tmp"

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; }

our_pid() {
  local pid
  pid=$(cat "$PID_FILE" 2>/dev/null) || return 1
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/sbin/firebird ] &&
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "FIREBIRD=$ROOT" && echo "$pid"
}

stop() {
  local pid
  if pid=$(our_pid); then
    kill "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  fi
  rm -f "$PID_FILE"
}

configure() {
  install -d -m 700 "$STATE_DIR" "$ROOT" "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
  # The server finds its configuration and messages in its root folder; the
  # plugins and character sets come from the installed package.
  ln -sfn "$FB_LIB/firebird.msg" "$ROOT/firebird.msg"
  ln -sfn "$FB_LIB/plugins" "$ROOT/plugins"
  ln -sfn "$FB_LIB/intl" "$ROOT/intl"
  ln -sfn "$FB_LIB/UDF" "$ROOT/UDF"
  cat >"$ROOT/firebird.conf" <<EOF
# Written by scripts/test-server.sh: a private server for the tests.
ServerMode = Super
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $SECURITY_DB
TempDirectories = $FIREBIRD_TMP
AuthServer = Srp
UserManager = Srp
UdfAccess = None
EOF
  printf '# Written by scripts/test-server.sh.\n' >"$ROOT/databases.conf"
  printf 'Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\nConfig = UDR_config {\n\tpath = $(dir_plugins)/udr\n}\n' \
    >"$ROOT/plugins.conf"
}

# A new security database holding only SYSDBA, with a new password. It is
# opened embedded, before the server runs; the password goes through
# standard input, never through the command line.
create_security_database() {
  rm -f "$SECURITY_DB" "$PASSWORD_FILE"
  (umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$PASSWORD_FILE")
  printf "create database '%s' user SYSDBA;\ncreate user SYSDBA password '%s' using plugin Srp;\ncommit;\n" \
    "$SECURITY_DB" "$(cat "$PASSWORD_FILE")" | isql-fb -q >/dev/null
  chmod 600 "$SECURITY_DB"
}

start() {
  if our_pid >/dev/null && port_open && [ -s "$PASSWORD_FILE" ]; then
    return 0
  fi
  stop
  if port_open; then
    echo "test-server: 127.0.0.1:$PORT is taken by another program; choose a free port with AVGCOST_TEST_PORT" >&2
    exit 1
  fi
  configure
  [ -s "$SECURITY_DB" ] && [ -s "$PASSWORD_FILE" ] || create_security_database

  # The packaged server always logs to /var/log/firebird. As root it runs in
  # a mount namespace of its own where that folder is ours, so the machine's
  # log stays untouched; otherwise its few lines go there if it may write.
  install -d -m 700 "$STATE_DIR/log"
  if [ "$(id -u)" -eq 0 ] && [ -d /var/log/firebird ] &&
    unshare -m --propagation private true 2>/dev/null; then
    setsid unshare -m --propagation private \
      sh -c 'mount --bind "$1" /var/log/firebird && exec /usr/sbin/firebird' sh "$STATE_DIR/log" \
      </dev/null >>"$STATE_DIR/server.log" 2>&1 &
  else
    setsid /usr/sbin/firebird </dev/null >>"$STATE_DIR/server.log" 2>&1 &
  fi
  local pid=$!
  echo "$pid" >"$PID_FILE"
  # Until setsid, unshare and sh have handed over to the server, the process
  # is not yet the server that our_pid recognises: wait while it lives (up
  # to 30 s, for a busy machine).
  for _ in $(seq 300); do
    if port_open; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "test-server: the private Firebird server did not start on 127.0.0.1:$PORT (see $STATE_DIR/server.log)" >&2
  kill "$pid" 2>/dev/null || true
  stop
  exit 1
}

case "${1:-start}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 [start|stop]" >&2; exit 64 ;;
esac
