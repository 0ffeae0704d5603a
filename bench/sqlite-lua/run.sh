#!/bin/sh
# Lib.SQLight from a run session beside the plain C binding rawsql.c loaded by
# lua5.2, the same loops (100k inserts in one transaction, 100k rows read),
# in turn on one core, several rounds. The binding is built here from
# Debian's liblua5.2-dev and libsqlite3-dev. Prints every run, then the
# medians with their spread (lowest..highest) and the ratios.
#   bench/sqlite-lua/run.sh [build] [rounds]      (CPU=9 picks the core)
set -e
build=${1:-build}
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
median=$(cat "$here/../median.awk")
bin=$(cd "$build" && pwd)/bench/sqlight_session_bench
cpu=${CPU:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -shared -fPIC -I/usr/include/lua5.2 -o "$work/rawsql.so" "$here/rawsql.c" -lsqlite3
out="$work/out"
r=0
while [ "$r" -lt "$rounds" ]; do
  r=$((r + 1))
  echo "anchor $(cd "$work" && LUA_CPATH="$work/?.so" taskset -c "$cpu" lua5.2 "$here/rawsql_bench.lua" "$work/raw.db")" | tee -a "$out"
  echo "session $(taskset -c "$cpu" "$bin" "$here/sqlight_bench.lua" "$work/session.db")" | tee -a "$out"
done
awk "$median"'
  { split($2, a, "="); split($3, b, "="); ins[$1] = ins[$1] " " a[2]; rd[$1] = rd[$1] " " b[2] }
  /^anchor/ { ai = a[2]; ar = b[2] }
  /^session/ { ri = ri " " a[2] / ai; rr = rr " " b[2] / ar }
  END {
    for (w = 1; w <= 2; w++) {
      name = w == 1 ? "insert" : "read"
      ma = median(w == 1 ? ins["anchor"] : rd["anchor"]); la = lo; ha = hi
      ms = median(w == 1 ? ins["session"] : rd["session"]); ls = lo; hs = hi
      mr = median(w == 1 ? ri : rr); lr = lo; hr = hi
      printf "%s: session %.4f s (%.4f..%.4f), anchor %.4f s (%.4f..%.4f), ratio of medians %.2f, ratio per round %.2f (%.2f..%.2f)\n", name, ms, ls, hs, ma, la, ha, ms / ma, mr, lr, hr
    }
  }' "$out"
