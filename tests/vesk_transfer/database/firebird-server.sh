#!/usr/bin/env bash
# Starts and stops a private Firebird 3 server on 127.0.0.1 for the database tests.
#   firebird-server.sh start <state-dir>   writes <state-dir>/port, pid, dbdir and server.log
#   firebird-server.sh stop  <state-dir>   ends the server by its process id and waits for it
# The server runs as user firebird (when started by root) from a configuration, lock folder and
# security database of its own in a temporary folder, so the machine's installation is neither
# used nor changed. SYSDBA's password is VESK_FB_PASSWORD (default "vesktest").
set -euo pipefail

action="${1:-}"
state="${2:-}"
if [ -z "$action" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop <state-dir>" >&2
  exit 2
fi
password="${VESK_FB_PASSWORD:-vesktest}"
fbroot_system=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$fbroot_system" ] || fbroot_system="$(dirname "$(dirname "$(readlink -f "$(command -v isql-fb)")")")/lib/firebird/3.0"
server=/usr/sbin/firebird
isql=isql-fb

stop_server() {
  if [ -f "$state/pid" ]; then
    pid="$(cat "$state/pid")"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
          kill -0 "$pid" 2>/dev/null || break
          sleep 0.1
        done
      fi
    fi
    rm -f "$state/pid"
  fi
  if [ -f "$state/rundir" ]; then
    rundir="$(cat "$state/rundir")"
    case "$rundir" in
      /tmp/vesk-firebird.*) rm -rf "$rundir" ;;
    esac
    rm -f "$state/rundir" "$state/dbdir" "$state/port"
  fi
}

free_port() {
  python3 - <<'PY' 2>/dev/null && return 0
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
  for p in $(seq 30500 30999); do
    if ! ss -ltn 2>/dev/null | grep -q "[:.]$p "; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

case "$action" in
  stop)
    stop_server
    exit 0
    ;;
  start)
    ;;
  *)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac

mkdir -p "$state"
state="$(cd "$state" && pwd)"
# A server left over from an interrupted run is ended first.
stop_server

rundir="$(mktemp -d /tmp/vesk-firebird.XXXXXX)"
echo "$rundir" > "$state/rundir"
root="$rundir/root"
mkdir -p "$root" "$rundir/lock" "$rundir/db"

port="$(free_port)"
cp "$fbroot_system/firebird.conf" "$root/firebird.conf"
cp "$fbroot_system/plugins.conf" "$root/plugins.conf"
[ -f "$fbroot_system/firebird.msg" ] && cp "$fbroot_system/firebird.msg" "$root/"
ln -s "$fbroot_system/plugins" "$root/plugins"
# The character sets (ISO8859_1 and the like) live in the intl module, which the server loads
# from $(root)/intl only when the file really lies there: through a linked folder or file it
# reports every such set as "not installed". So the module and its configuration are copied.
mkdir -p "$root/intl"
cp -L "$fbroot_system"/intl/* "$root/intl/"
[ -d "$fbroot_system/UDF" ] && ln -s "$fbroot_system/UDF" "$root/UDF"
cat >> "$root/firebird.conf" <<CONF

# Private test server
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
CONF
printf 'security.db = %s/security3.fdb\n' "$root" > "$root/databases.conf"

# The security database: a copy of the installed one, or a new one from the package's script.
export FIREBIRD="$root" FIREBIRD_LOCK="$rundir/lock"
if ! cp /var/lib/firebird/3.0/system/security3.fdb "$root/security3.fdb" 2>/dev/null; then
  echo "CREATE DATABASE '$root/security3.fdb';" | "$isql" -q -user SYSDBA >/dev/null
  "$isql" -q -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$root/security3.fdb" >/dev/null
fi
# Embedded access needs no password; it sets the one the tests use.
escaped="${password//\'/\'\'}"
printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$escaped" \
  | "$isql" -q -user SYSDBA "$root/security3.fdb" >/dev/null

run_as=()
if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1; then
  chown -R firebird:firebird "$rundir"
  run_as=(setpriv --reuid firebird --regid firebird --init-groups)
fi
chmod -R u+rwX,g+rwX "$rundir"
chmod 0777 "$rundir/db"

cd "$rundir"
"${run_as[@]}" "$server" -e "$root" -el "$rundir/lock" -p "$port" \
  </dev/null >"$state/server.log" 2>&1 &
echo $! > "$state/pid"
echo "$port" > "$state/port"
echo "$rundir/db" > "$state/dbdir"

# Ready when a database can be created over the network with the test password.
unset FIREBIRD FIREBIRD_LOCK
for _ in $(seq 1 100); do
  if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
    echo "Firebird server ended at start:" >&2
    cat "$state/server.log" >&2
    stop_server
    exit 1
  fi
  if echo "CREATE DATABASE '127.0.0.1/$port:$rundir/db/ready.fdb' USER 'SYSDBA' PASSWORD '$escaped';" \
      | "$isql" -q >/dev/null 2>&1; then
    echo "Firebird server on 127.0.0.1:$port, pid $(cat "$state/pid")"
    exit 0
  fi
  sleep 0.2
done
echo "Firebird server did not answer on port $port" >&2
cat "$state/server.log" >&2
stop_server
exit 1
