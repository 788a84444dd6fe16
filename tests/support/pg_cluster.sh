#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#
#   pg_cluster.sh start DIR   initdb into DIR/data, start the server with its
#                             Unix socket in DIR and a free TCP port on
#                             127.0.0.1; writes DIR/conninfo (socket) and
#                             DIR/conninfo_tcp (TCP), libpq connection strings
#   pg_cluster.sh stop DIR    stop it (immediate, then fast) and remove DIR
#
# A cluster left behind by a killed run in DIR is stopped first. The server
# refuses to run as root, so as root it runs as the `postgres` user.
set -u

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ]; then bindir=$d; break; fi
  done
fi
if [ -z "$bindir" ] && command -v initdb >/dev/null 2>&1; then bindir=$(dirname "$(command -v initdb)"); fi
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "pg_cluster: the PostgreSQL server is not installed (Debian package postgresql)" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 20 stop >/dev/null 2>&1 ||
      as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 20 stop >/dev/null 2>&1
    if [ -f "$dir/data/postmaster.pid" ]; then
      pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null)
      [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    fi
  fi
  rm -rf "$dir"
}

port_is_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

case "$action" in
  stop)
    stop_cluster
    exit 0
    ;;
  start) ;;
  *)
    echo "pg_cluster: unknown action '$action'" >&2
    exit 2
    ;;
esac

stop_cluster
mkdir -p "$dir" || exit 1
dir=$(cd "$dir" && pwd)
# The socket lives in DIR; its full path must fit in a socket address.
if [ ${#dir} -gt 90 ]; then
  echo "pg_cluster: $dir is too long for a socket directory" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir" || exit 1
  # The server user must be able to reach DIR through its parents.
  if ! runuser -u postgres -- test -w "$dir"; then
    echo "pg_cluster: user postgres cannot reach $dir" >&2
    exit 1
  fi
fi

if ! as_server "$bindir/initdb" -D "$dir/data" -U desk --auth=trust --encoding=UTF8 --locale=C --no-sync \
    >"$dir/initdb.log" 2>&1; then
  echo "pg_cluster: initdb failed:" >&2
  cat "$dir/initdb.log" >&2
  exit 1
fi

# A free port, tried in a random order; two build trees starting at once may
# pick the same one, so a refused start tries the next.
seed=$(( $$ % 20000 ))
tries=0
while [ $tries -lt 20 ]; do
  port=$(( 30000 + (seed + tries * 977) % 20000 ))
  tries=$((tries + 1))
  port_is_free "$port" || continue
  if as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start \
      >/dev/null 2>&1; then
    printf 'host=%s port=%s user=desk dbname=postgres\n' "$dir" "$port" >"$dir/conninfo"
    printf 'host=127.0.0.1 port=%s user=desk dbname=postgres\n' "$port" >"$dir/conninfo_tcp"
    chmod 644 "$dir/conninfo" "$dir/conninfo_tcp"
    exit 0
  fi
done
echo "pg_cluster: the server did not start:" >&2
cat "$dir/server.log" >&2 2>/dev/null
exit 1
