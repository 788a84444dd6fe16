#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#
#   pg_cluster.sh start DIR   initdb into a new temporary directory, start the
#                             server with its Unix socket there and a free TCP
#                             port on 127.0.0.1; writes DIR/conninfo (socket)
#                             and DIR/conninfo_tcp (TCP), libpq connection
#                             strings, and DIR/cluster (where the cluster is)
#   pg_cluster.sh stop DIR    stop it (immediate, then fast) and remove both
#   pg_cluster.sh restart DIR fast|immediate
#                             restart the server of DIR as an administrator
#                             would (tests of stations living through it)
#   pg_cluster.sh standby DIR [sync]
#                             add a streaming standby of DIR's server (on a
#                             port of its own; writes DIR/conninfo_standby_tcp),
#                             with `sync` a synchronous one
#   pg_cluster.sh failover DIR
#                             stop DIR's primary and promote its standby
#
# The server runs without fsync, as tests need no durability; with
# PG_CLUSTER_FSYNC=on it flushes as a real server does (benchmarks of saves).
#
# A cluster left behind by a killed run for DIR is stopped first. The server
# refuses to run as root, so as root it runs as the `postgres` user; the
# cluster lives under /tmp (TMPDIR) because that user may not be able to
# reach DIR, and a short path keeps the socket's name within its limit.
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
  local cluster
  cluster=$(cat "$dir/cluster" 2>/dev/null)
  if [ -n "$cluster" ] && [ -f "$cluster/standby/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$cluster/standby" -m immediate -w -t 20 stop >/dev/null 2>&1
  fi
  if [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w -t 20 stop >/dev/null 2>&1 ||
      as_server "$bindir/pg_ctl" -D "$cluster/data" -m fast -w -t 20 stop >/dev/null 2>&1
    if [ -f "$cluster/data/postmaster.pid" ]; then
      pid=$(head -n 1 "$cluster/data/postmaster.pid" 2>/dev/null)
      [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    fi
  fi
  # The server's last processes may still be writing its log for a moment.
  case "$cluster" in
    */deskwatch-pg.*)
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        rm -rf "$cluster" 2>/dev/null
        [ -e "$cluster" ] || break
        sleep 0.5
      done
      ;;
  esac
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
  standby)
    cluster=$(cat "$dir/cluster" 2>/dev/null)
    port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' "$dir/conninfo_tcp")
    [ -n "$cluster" ] && [ -n "$port" ] || { echo "pg_cluster: no cluster in $dir" >&2; exit 1; }
    as_server "$bindir/pg_basebackup" -h 127.0.0.1 -p "$port" -U desk -D "$cluster/standby" -R -X stream \
      >"$dir/standby.log" 2>&1 || { cat "$dir/standby.log" >&2; exit 1; }
    tries=0
    while [ $tries -lt 20 ]; do
      sport=$(( 30000 + (port - 30000 + 1 + tries * 131) % 20000 ))
      tries=$((tries + 1))
      port_is_free "$sport" || continue
      if as_server "$bindir/pg_ctl" -D "$cluster/standby" -l "$cluster/standby.log" -w -t 30 \
          -o "-k $cluster -p $sport -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200 -c cluster_name=standby1" start \
          >/dev/null 2>&1; then
        printf 'host=127.0.0.1 port=%s user=desk dbname=postgres\n' "$sport" >"$dir/conninfo_standby_tcp"
        if [ "${3:-}" = sync ]; then
          psql_bin="$bindir/psql"
          "$psql_bin" -X -q -h 127.0.0.1 -p "$port" -U desk -d postgres \
            -c "ALTER SYSTEM SET synchronous_standby_names = 'standby1'" -c "SELECT pg_reload_conf()" >/dev/null || exit 1
          # Synchronous once the standby is streaming.
          for _ in $(seq 1 100); do
            state=$("$psql_bin" -X -At -h 127.0.0.1 -p "$port" -U desk -d postgres \
              -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'standby1'")
            [ "$state" = sync ] && exit 0
            sleep 0.1
          done
          echo "pg_cluster: the standby did not become synchronous" >&2
          exit 1
        fi
        exit 0
      fi
    done
    echo "pg_cluster: the standby did not start" >&2
    exit 1
    ;;
  failover)
    cluster=$(cat "$dir/cluster" 2>/dev/null)
    [ -n "$cluster" ] || { echo "pg_cluster: no cluster in $dir" >&2; exit 1; }
    as_server "$bindir/pg_ctl" -D "$cluster/data" -m fast -w -t 30 stop >/dev/null || exit 1
    as_server "$bindir/pg_ctl" -D "$cluster/standby" -w -t 30 promote >/dev/null
    exit $?
    ;;
  restart)
    cluster=$(cat "$dir/cluster" 2>/dev/null)
    mode=${3:-fast}
    [ -n "$cluster" ] || { echo "pg_cluster: no cluster in $dir" >&2; exit 1; }
    as_server "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -m "$mode" -w -t 30 restart >/dev/null
    exit $?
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
cluster=$(mktemp -d "${TMPDIR:-/tmp}/deskwatch-pg.XXXXXX") || exit 1
echo "$cluster" >"$dir/cluster"
chmod 755 "$cluster"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$cluster" || exit 1
fi

if ! as_server "$bindir/initdb" -D "$cluster/data" -U desk --auth=trust --encoding=UTF8 --locale=C --no-sync \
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
  if as_server "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
      -o "-k $cluster -p $port -c listen_addresses=127.0.0.1 -c fsync=${PG_CLUSTER_FSYNC:-off} -c max_connections=200" start \
      >/dev/null 2>&1; then
    printf 'host=%s port=%s user=desk dbname=postgres\n' "$cluster" "$port" >"$dir/conninfo"
    printf 'host=127.0.0.1 port=%s user=desk dbname=postgres\n' "$port" >"$dir/conninfo_tcp"
    chmod 644 "$dir/conninfo" "$dir/conninfo_tcp"
    # The trigram extension of the search index, once for the database, as
    # an administrator puts it in: were a test's schema to get it, dropping
    # that schema would take the search indexes of every other test with it.
    "$bindir/psql" -X -q -h 127.0.0.1 -p "$port" -U desk -d postgres -c "CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public" \
      >/dev/null || { echo "pg_cluster: pg_trgm could not be made" >&2; exit 1; }
    exit 0
  fi
done
echo "pg_cluster: the server did not start:" >&2
cat "$cluster/server.log" >&2 2>/dev/null
exit 1
