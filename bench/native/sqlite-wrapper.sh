#!/bin/sh
# SqliteConnection and SqliteResultSet beside raw prepared statements
# (native_bench, ^Raw|^Wrapper): 100k inserts in one transaction and 100k
# rows read, on one core, in interleaved rounds. Each run prints the median
# time of either side with its spread (lowest..highest) and the ratio of the
# medians; with --instructions, the instructions per row of either side
# under callgrind, counted per call of sqlite3_step, and their ratio.
#   bench/native/sqlite-wrapper.sh [build] [runs] [--instructions]
#   (CPU=13 picks the core, ROUNDS=7 the rounds of a run, DBDIR=/tmp the
#   directory of the database files)
# The database files go to memory (/dev/shm) unless DBDIR names another
# place: on a disk, the kernel's time writing them out changes by tens of
# percent from one round to the next, on either side alike, and hides what
# the wrapper itself costs.
set -e
here=$(cd "$(dirname "$0")" && pwd)
median=$(cat "$here/../median.awk")
build=${1:-build}
runs=${2:-3}
bin=$(cd "$build" && pwd)/bench/native_bench
cpu=${CPU:-1}
rounds=${ROUNDS:-7}
dbdir=${DBDIR:-/dev/shm}
if [ ! -d "$dbdir" ] || [ ! -w "$dbdir" ]; then dbdir=${TMPDIR:-/tmp}; fi
export TMPDIR="$dbdir"
work=$(mktemp -d -p /tmp)
trap 'rm -rf "$work"' EXIT
echo "database files in $dbdir, core $cpu, $rounds rounds a run"

r=0
while [ "$r" -lt "$runs" ]; do
  r=$((r + 1))
  taskset -c "$cpu" "$bin" --benchmark_filter='^Raw|^Wrapper' --benchmark_repetitions="$rounds" \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null >"$work/run.csv"
  # Rows of single rounds only: name,iterations,real_time,...
  awk -F, -v run="$r" "$median"'
    $1 ~ /^"(Raw|Wrapper)(Inserts|Reads)\/min_time:[0-9.]+"$/ {
      split($1, n, "/"); name = substr(n[1], 2); t[name] = t[name] " " $3
    }
    END {
      line = "run " run ":"
      for (w = 1; w <= 2; w++) {
        kind = w == 1 ? "Inserts" : "Reads"
        mr = median(t["Raw" kind]); lr = lo; hr = hi
        mw = median(t["Wrapper" kind]); lw = lo; hw = hi
        line = line sprintf("  %s raw %.1f ms (%.1f..%.1f), wrapper %.1f ms (%.1f..%.1f), ratio %.3f", tolower(kind), mr, lr, hr, mw, lw, hw, mw / mr)
      }
      print line
    }' "$work/run.csv"
done

[ "${3:-}" = "--instructions" ] || exit 0
for side in Raw Wrapper; do
  for kind in Inserts Reads; do
    f="$work/$side$kind.cg"
    valgrind --tool=callgrind --callgrind-out-file="$f" --toggle-collect="*$side$kind*" \
      "$bin" --benchmark_filter="^$side$kind/" >/dev/null 2>&1
    # Instructions over the calls of sqlite3_step (one a row), both from the file.
    awk -v side="$side" -v kind="$kind" '
      /^summary:/ { total = $2 }
      /^c?fn=\(/ {
        id = $1; sub(/^c?fn=/, "", id)
        if (NF > 1) { name = $0; sub(/^[^ ]* /, "", name); names[id] = name }
        if ($0 ~ /^cfn=/) callee = names[id]
        next
      }
      /^calls=/ { if (callee == "sqlite3_step") { split($1, c, "="); steps += c[2] } }
      END { printf "%s %s: %d instructions a row (%d over %d rows)\n", tolower(side), tolower(kind), total / steps, total, steps }
    ' "$f" | tee -a "$work/ir"
  done
done
awk '{ per[$1 " " $2] = $3 } END {
  printf "instruction ratios: inserts %.3f, reads %.3f\n", per["wrapper inserts:"] / per["raw inserts:"], per["wrapper reads:"] / per["raw reads:"]
}' "$work/ir"
