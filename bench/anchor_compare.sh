#!/bin/bash
# Parser speed against PostgreSQL's own parser (libpg_query), measured side by
# side: runs `pgq_bench -m raw` and `parse_corpus --speed` alternately on the
# same file, ROUNDS times each, and prints every run, both medians and their
# ratio. The machines are shared and noisy: only a ratio measured in one run
# means anything.
#
#   bench/anchor_compare.sh [BUILD_DIR] [FILE]
#       BUILD_DIR  a Release build with bench/parse_corpus and bench/gen_select
#                  (default: build-rel)
#       FILE       default: both ../shared/corpus/speed/tpc-common.sql and a
#                  file of fresh statements written by gen_select
#   ROUNDS=7 DIALECT=universal PGQ_BENCH=path/to/pgq_bench  (optional)
#   FRESH=10000 SEED=1  (the fresh file's statements and seed)
#   START=1  instead: whole processes that parse one short statement once
#            (ANCHOR_SECONDS=0 ANCHOR_WARMUP=0), both programs alternately,
#            ROUNDS*3 times each; prints the median CPU time (task-clock) and
#            page faults of each and the ratio of the times (needs perf);
#            where BUILD_DIR has bench/qtcore_floor (a program linked only
#            with Qt Core), it runs in the same rounds and a second line gives
#            its median, the floor of any process that loads Qt
#
# pgq_bench is built from ../shared/anchors/pgq_bench.c into BUILD_DIR when
# PGQ_BENCH is not given; it needs the libpg-query-dev package.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-rel}
rounds=${ROUNDS:-7}
dialect=${DIALECT:-universal}
ours=$build/bench/parse_corpus
[ -x "$ours" ] || { echo "anchor_compare: no $ours: build the parse_corpus target first" >&2; exit 1; }
if [ -n "${START:-}" ]; then
  files=()
elif [ $# -ge 2 ]; then
  files=("$2")
else
  generator=$build/bench/gen_select
  [ -x "$generator" ] || { echo "anchor_compare: no $generator: build the gen_select target first" >&2; exit 1; }
  fresh=$build/fresh-${FRESH:-10000}-${SEED:-1}.sql
  [ -s "$fresh" ] || "$generator" --count "${FRESH:-10000}" --seed "${SEED:-1}" >"$fresh"
  files=("$root/../shared/corpus/speed/tpc-common.sql" "$fresh")
fi
for file in "${files[@]}"; do
  [ -r "$file" ] || { echo "anchor_compare: cannot read $file" >&2; exit 1; }
done

pgq=${PGQ_BENCH:-}
if [ -z "$pgq" ]; then
  pgq=$build/pgq_bench
  if [ ! -x "$pgq" ]; then
    src=$root/../shared/anchors/pgq_bench.c
    [ -r "$src" ] || { echo "anchor_compare: no $src" >&2; exit 1; }
    cc -O2 -o "$pgq" "$src" -lpg_query ||
      { echo "anchor_compare: building pgq_bench failed (is libpg-query-dev installed?)" >&2; exit 1; }
  fi
fi

mbps() { sed -n 's/.* mbps=\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ -n "${START:-}" ]; then
  command -v perf >/dev/null || { echo "anchor_compare: START=1 needs perf" >&2; exit 1; }
  one=$build/one-statement.sql
  echo "SELECT a FROM t;" >"$one"
  # task-clock in ms and page faults of one run of the command.
  cost() {
    ANCHOR_SECONDS=0 ANCHOR_WARMUP=0 perf stat -x, -e task-clock,page-faults -- "$@" 2>&1 >/dev/null |
      awk -F, '/task-clock/ { t = $1 } /page-faults/ { p = $1 } END { print t, p }'
  }
  floor=$build/bench/qtcore_floor
  at=() ap=() mt=() mp=() ft=() fp=()
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 1; i <= rounds * 3; i++)); do
    read -r t p < <(cost "$pgq" -m raw "$one")
    at+=("$t") ap+=("$p")
    read -r t p < <(cost "$ours" --speed --dialect "$dialect" "$one")
    mt+=("$t") mp+=("$p")
    if [ -x "$floor" ]; then
      read -r t p < <(cost "$floor" "$one")
      ft+=("$t") fp+=("$p")
    fi
  done
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  a=$(printf '%s\n' "${at[@]}" | median) m=$(printf '%s\n' "${mt[@]}" | median)
  awk -v a="$a" -v m="$m" -v pa="$(printf '%s\n' "${ap[@]}" | median)" \
    -v pm="$(printf '%s\n' "${mp[@]}" | median)" -v d="$dialect" \
    'BEGIN { printf "median one-statement process: pgq_bench %.2f ms %d faults, parse_corpus %s %.2f ms %d faults, ratio %.2f\n", a, pa, d, m, pm, m / a }'
  if [ ${#ft[@]} -gt 0 ]; then
    awk -v a="$a" -v f="$(printf '%s\n' "${ft[@]}" | median)" -v pf="$(printf '%s\n' "${fp[@]}" | median)" \
      'BEGIN { printf "median floor process: qtcore_floor %.2f ms %d faults, ratio %.2f\n", f, pf, f / a }'
  fi
  exit 0
fi

for file in "${files[@]}"; do
  [ ${#files[@]} -gt 1 ] && echo "file: $file"
  anchor=()
  mine=()
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((i = 1; i <= rounds; i++)); do
    a=$("$pgq" -m raw "$file")
    b=$("$ours" --speed --dialect "$dialect" "$file")
    echo "pgq_bench:    $a"
    echo "parse_corpus: $b"
    anchor+=("$(echo "$a" | mbps)")
    mine+=("$(echo "$b" | mbps)")
  done
  ma=$(printf '%s\n' "${anchor[@]}" | median)
  mm=$(printf '%s\n' "${mine[@]}" | median)
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v a="$ma" -v m="$mm" -v d="$dialect" \
    'BEGIN { printf "median MB/s: pgq_bench raw %.2f, parse_corpus %s %.2f, ratio %.3f\n", a, d, m, m / a }'
done
