#!/usr/bin/env bash
# Makes sure a Firebird server answers on 127.0.0.1:3050 for the server
# tests, with a SYSDBA password this script chose itself. The password is
# kept in a file only root can read and is never printed.
set -euo pipefail

STATE_DIR=${AVGCOST_TEST_STATE:-/var/tmp/avgcost-test}
PASSWORD_FILE="$STATE_DIR/sysdba.password"
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if port_open && [ -s "$PASSWORD_FILE" ]; then
  exit 0
fi

# Another server (or a stale one of ours) would hold the security database.
pkill -x fbguard 2>/dev/null || true
pkill -x firebird 2>/dev/null || true
for _ in $(seq 50); do port_open || break; sleep 0.1; done

# Only the loopback interface: nothing but this machine reaches the server.
CONF=/etc/firebird/3.0/firebird.conf
if ! grep -q '^RemoteBindAddress *= *\(localhost\|127\.0\.0\.1\)' "$CONF"; then
  sed -i 's/^RemoteBindAddress.*$//' "$CONF"
  echo "RemoteBindAddress = 127.0.0.1" >> "$CONF"
fi

install -d -m 700 "$STATE_DIR"
umask 077
head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$PASSWORD_FILE"
# The security database is opened embedded (no server runs now); the
# password goes through standard input, never through the command line.
printf "create or alter user SYSDBA password '%s';\ncommit;\n" "$(cat "$PASSWORD_FILE")" |
  isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null

/usr/sbin/fbguard -daemon -forever
for _ in $(seq 100); do port_open && exit 0; sleep 0.1; done
echo "test-server: the Firebird server did not start on 127.0.0.1:3050" >&2
exit 1
