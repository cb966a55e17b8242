#!/bin/bash
# Catalog loading at scale against the servers' own dump tools, measured side
# by side. Creates the database vxqb_bench10k on the PostgreSQL test server
# (10,000 tables of 10 columns each, every table but the first with a foreign
# key to the one before it) and vxqb_bench2k on the MariaDB test server (2,000
# such tables), then runs, ROUNDS times each and alternately,
#   pg_dump --schema-only           and load_catalog --driver QPSQL,
#   mariadb-dump --no-data          and load_catalog --driver QMYSQL,
# prints every run's wall time (load_catalog's own steps too), the medians
# and the ratio load_catalog / dump. The machines are shared and noisy: only
# ratios measured in one run mean anything.
#
#   scripts/test-servers start
#   bench/catalog_benchmark.sh [BUILD_DIR]      (default: build)
#   ROUNDS=5 VXQB_BENCH_TABLES=10000 VXQB_BENCH_MARIADB_TABLES=2000
#   SERVERS="pg mariadb" (either or both)  SYNTAX=universal  (optional)
#
# Creating the PostgreSQL database needs its superuser, reached through the
# server's socket (the test scripts run as root); the MariaDB test user may
# create databases itself. The sanitizer's leak check is
# switched off for the tool: the database client libraries keep their
# allocations until the process ends.
set -euo pipefail

build=${1:-build}
tables=${VXQB_BENCH_TABLES:-10000}
mtables=${VXQB_BENCH_MARIADB_TABLES:-2000}
rounds=${ROUNDS:-5}
servers=${SERVERS:-pg mariadb}
syntax=${SYNTAX:-universal}
tool=$build/bench/load_catalog
[ -x "$tool" ] || { echo "catalog_benchmark: no $tool: build the load_catalog target first" >&2; exit 1; }
env_file=${VXQB_SERVERS_DIR:-/tmp/vxqb-servers}/servers.env
[ -r "$env_file" ] || { echo "catalog_benchmark: no $env_file: run scripts/test-servers start" >&2; exit 1; }
set -a; . "$env_file"; set +a
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs the command, its output to $out, and prints its wall time in seconds.
timed() {
  local start end
  start=$(now)
  "$@" >"$out" 2>&1 || { echo "catalog_benchmark: failed: $*" >&2; cat "$out" >&2; exit 1; }
  end=$(now)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# compare NAME DUMP-COMMAND... -- LOAD-COMMAND...
compare() {
  local name=$1; shift
  local dump=() load=()
  while [ "$1" != -- ]; do dump+=("$1"); shift; done
  shift
  load=("$@")
  local d=() l=() td tl
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 1; i <= rounds; i++)); do
    td=$(timed "${dump[@]}")
    echo "$name dump:         $td s ($(wc -c <"$out") bytes)"
    tl=$(timed "${load[@]}")
    echo "$name load_catalog: $tl s ($(grep -E '^(objects|fields|relations):' "$out" | sed 's/ of the user tables and views//' | tr '\n' ';'))"
    d+=("$td")
    l+=("$tl")
  done
  local md ml
  md=$(printf '%s\n' "${d[@]}" | median)
  ml=$(printf '%s\n' "${l[@]}" | median)
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v n="$name" -v d="$md" -v l="$ml" \
    'BEGIN { printf "median s: %s dump %.3f, load_catalog %.3f, ratio %.2f\n", n, d, l, l / d }'
}

for server in $servers; do
  case $server in
  pg)
    [ -n "${VXQB_PG_PID:-}" ] || { echo "catalog_benchmark: PostgreSQL test server is not running" >&2; exit 1; }
    data=$(readlink "/proc/$VXQB_PG_PID/cwd")
    socket=$(sed -n 5p "$data/postmaster.pid")
    superuser() {
      if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
    }
    superuser psql -X -q -v ON_ERROR_STOP=1 -h "$socket" -p "$VXQB_PG_PORT" -U postgres -d postgres \
      -c "drop database if exists vxqb_bench10k" -c "create database vxqb_bench10k owner $VXQB_PG_USER"
    echo "catalog_benchmark: creating $tables PostgreSQL tables"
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
    compare PostgreSQL \
      env PGPASSWORD="$VXQB_PG_PASSWORD" pg_dump --schema-only -h "$VXQB_PG_HOST" -p "$VXQB_PG_PORT" \
      -U "$VXQB_PG_USER" -d vxqb_bench10k -- \
      env VXQB_DB_PASSWORD="$VXQB_PG_PASSWORD" "$tool" --driver QPSQL --host "$VXQB_PG_HOST" \
      --port "$VXQB_PG_PORT" --user "$VXQB_PG_USER" --database vxqb_bench10k --syntax "$syntax"
    ;;
  mariadb)
    [ -n "${VXQB_MYSQL_PID:-}" ] || { echo "catalog_benchmark: MariaDB test server is not running" >&2; exit 1; }
    user_sql() {
      MYSQL_PWD=$VXQB_MYSQL_PASSWORD mariadb --no-defaults -h "$VXQB_MYSQL_HOST" -P "$VXQB_MYSQL_PORT" \
        -u "$VXQB_MYSQL_USER" "$@"
    }
    user_sql -e "drop database if exists vxqb_bench2k; create database vxqb_bench2k"
    echo "catalog_benchmark: creating $mtables MariaDB tables"
    start=$(date +%s)
    for ((i = 1; i <= mtables; i++)); do
      fk=""
      [ "$i" -gt 1 ] && fk=", foreign key (parent_id) references t$((i - 1)) (id)"
      echo "create table t$i (id integer primary key, parent_id integer, name varchar(40) not null, code char(8),
            amount numeric(12, 2), created timestamp null, flag boolean, notes text, qty integer,
            price double$fk) engine = InnoDB;"
    done | user_sql vxqb_bench2k
    echo "catalog_benchmark: created in $(( $(date +%s) - start )) s"
    compare MariaDB \
      env MYSQL_PWD="$VXQB_MYSQL_PASSWORD" mariadb-dump --no-data -h "$VXQB_MYSQL_HOST" -P "$VXQB_MYSQL_PORT" \
      -u "$VXQB_MYSQL_USER" vxqb_bench2k -- \
      env VXQB_DB_PASSWORD="$VXQB_MYSQL_PASSWORD" "$tool" --driver QMYSQL --host "$VXQB_MYSQL_HOST" \
      --port "$VXQB_MYSQL_PORT" --user "$VXQB_MYSQL_USER" --database vxqb_bench2k --syntax "$syntax"
    ;;
  *)
    echo "catalog_benchmark: unknown server $server (pg, mariadb)" >&2
    exit 1
    ;;
  esac
done
