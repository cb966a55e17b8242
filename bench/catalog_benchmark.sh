#!/bin/bash
# Catalog loading at scale: creates the database vxqb_bench10k on the
# PostgreSQL test server (10,000 tables of 10 columns each; every table but the
# first has a foreign key to the one before it) and runs load_catalog on it,
# which prints the time of each step (detect, objects, fields, relations).
#
#   scripts/test-servers start
#   bench/catalog_benchmark.sh [BUILD_DIR]      (default: build)
#
# Creating the database needs the server's superuser, reached through the
# server's socket as the postgres account (the test scripts run as root).
# The sanitizer's leak check is switched off for the tool: the database
# client libraries keep their allocations until the process ends.
set -euo pipefail

build=${1:-build}
tables=${VXQB_BENCH_TABLES:-10000}
env_file=${VXQB_SERVERS_DIR:-/tmp/vxqb-servers}/servers.env
[ -r "$env_file" ] || { echo "catalog_benchmark: no $env_file: run scripts/test-servers start" >&2; exit 1; }
set -a; . "$env_file"; set +a
[ -n "${VXQB_PG_PID:-}" ] || { echo "catalog_benchmark: PostgreSQL test server is not running" >&2; exit 1; }

data=$(readlink "/proc/$VXQB_PG_PID/cwd")
socket=$(sed -n 5p "$data/postmaster.pid")
superuser() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
superuser psql -X -q -v ON_ERROR_STOP=1 -h "$socket" -p "$VXQB_PG_PORT" -U postgres -d postgres \
  -c "drop database if exists vxqb_bench10k" -c "create database vxqb_bench10k owner $VXQB_PG_USER"

echo "catalog_benchmark: creating $tables tables"
start=$(date +%s)
PGPASSWORD=$VXQB_PG_PASSWORD psql -X -q -v ON_ERROR_STOP=1 -h "$VXQB_PG_HOST" -p "$VXQB_PG_PORT" \
  -U "$VXQB_PG_USER" -d vxqb_bench10k <<SQL
do \$\$
begin
  for i in 1..$tables loop
    execute format('create table t%s (id integer primary key, parent_id integer%s, name varchar(40) not null, '
                   'code char(8), amount numeric(12, 2), created timestamp, flag boolean, notes text, '
                   'qty integer, price double precision)',
                   i, case when i > 1 then format(' references t%s (id)', i - 1) else '' end);
    if i % 500 = 0 then
      commit;
    end if;
  end loop;
end
\$\$;
SQL
echo "catalog_benchmark: created in $(( $(date +%s) - start )) s"

ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} VXQB_DB_PASSWORD=$VXQB_PG_PASSWORD \
  "$build/bench/load_catalog" --driver QPSQL --host "$VXQB_PG_HOST" --port "$VXQB_PG_PORT" \
  --user "$VXQB_PG_USER" --database vxqb_bench10k
