#!/usr/bin/env bash
# Instruction cost of a Lua bridge call, per call shape of BM_LuaCallsReflectedMethod
# (bench/native/LuaBench.cpp).
#
# Usage: [QN_BENCH_NAME=BM_LuaCallsReflectedMethodShared] bench/native/callgrind-calls.sh BUILD_DIR [RUNS [OUT_DIR]]
#   BUILD_DIR  a build dir configured with -DQN_BUILD_BENCH=ON in which the
#              target native_bench is built (BUILD_DIR/bench/native_bench)
#   RUNS       runs of each shape (default 1); with more than one, every run's
#              figure is printed, then their median
#   OUT_DIR    where the callgrind files and logs are kept (default: a fresh temp dir)
#   QN_BENCH_NAME  the benchmark: BM_LuaCallsReflectedMethodShared gives the
#              same calls once objects are shared between threads
#
# For each shape N = 0..3 (c:tick(), c:add(i, 1), c:measure(text), c:weigh(other))
# it runs, one run at a time,
#   valgrind --tool=callgrind --callgrind-out-file=OUT_DIR/calls-N-R.out \
#     BUILD_DIR/bench/native_bench --benchmark_filter='^BM_LuaCallsReflectedMethod/N$' \
#     --benchmark_min_time=0.0001
# and prints
#   pcallk   lua_pcallk's inclusive instructions (callgrind_annotate --inclusive=yes)
#            divided by 10^6: the measured lua_execute runs one loop of 1,000,000
#            calls, and with --benchmark_min_time=0.0001 the benchmark makes one
#            iteration (checked below). So this is instructions per call, with the
#            loop's own instructions, the chunk's load and the set-up calls into
#            Lua spread over the million.
#   ours     the whole run's instructions outside the Lua library (program total
#            minus liblua's self cost) divided by 10^6: the bridge's and the
#            method's share per call (plus ~7.5 of start-up and set-up, the same
#            in every tree).
#
# pcallk is not exactly repeatable: Lua 5.2 seeds its string hash with the time
# and a few addresses, so where names land in the engine's tables, and the
# cost of looking them up inside the Lua library, changes from run to run (seen:
# steps of 2-7 instructions per call, up to 12 apart). Compare medians of
# several runs. ours does not move between runs; a change in the bridge shows
# there exactly.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 3 ]]; then
  echo "usage: $0 BUILD_DIR [RUNS [OUT_DIR]]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
bin="$build/bench/native_bench"
[[ -x "$bin" ]] || { echo "no benchmark binary at $bin (build the target native_bench)" >&2; exit 1; }
runs=${2:-1}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a positive whole number" >&2; exit 2; }
out=${3:-$(mktemp -d /tmp/callgrind-calls.XXXXXX)}
mkdir -p "$out"

calls=1000000
shapes=("c:tick()" "c:add(i, 1)" "c:measure(text)" "c:weigh(other)")
names=(tick add measure weigh)

per_call() { awk -v ir="$1" -v c="$calls" 'BEGIN { printf "%.1f", ir / c }'; }
median() {
  printf '%s\n' "$@" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "# $bin"
echo "# callgrind files in $out; figures are instructions per call (Ir / 10^6)"
printf '%-3s %-8s %-16s %s\n' N shape call "pcallk, each run [median] | ours"
for n in 0 1 2 3; do
  pcallk=()
  ours=()
  for ((r = 1; r <= runs; r++)); do
    file="$out/calls-$n-$r.out"
    log="$out/calls-$n-$r.log"
    valgrind --tool=callgrind --callgrind-out-file="$file" "$bin" \
      --benchmark_filter="^${QN_BENCH_NAME:-BM_LuaCallsReflectedMethod}/$n\$" --benchmark_min_time=0.0001 >"$log" 2>&1 ||
      { echo "run $n/$r failed, see $log" >&2; exit 1; }
    # The benchmark's row: name, time, unit, cpu, unit, iterations, ...
    iterations=$(awk -v name="${QN_BENCH_NAME:-BM_LuaCallsReflectedMethod}/$n" '$1 == name { print $6 }' "$log")
    if [[ "$iterations" != 1 ]]; then
      echo "run $n/$r made ${iterations:-no} iterations, not 1: the figure would not be per call (see $log)" >&2
      exit 1
    fi
    # The first lua_pcallk line is its own total; later ones are lines of its callers.
    ir=$(callgrind_annotate --inclusive=yes "$file" |
      awk '!done && $NF ~ /liblua/ && $3 ~ /:lua_pcallk$/ { gsub(",", "", $1); print $1; done = 1 }')
    [[ -n "$ir" ]] || { echo "no lua_pcallk in $file" >&2; exit 1; }
    # Self costs: the program total less every line of the Lua library (it has
    # no line information, so each of its functions is one line naming it).
    outside=$(callgrind_annotate --threshold=100 "$file" | sed -n '/file:function/,/Auto-annotated/p' |
      awk '$1 ~ /^[0-9,]+$/ && $2 ~ /^\(/ { x = $1; gsub(",", "", x); all += x; if ($NF ~ /liblua/) lua += x }
           END { printf "%d", all - lua }')
    pcallk+=("$(per_call "$ir")")
    ours+=("$(per_call "$outside")")
  done
  line="${pcallk[*]}"
  if ((runs > 1)); then line="$line  median $(median "${pcallk[@]}")"; fi
  distinct=$(printf '%s\n' "${ours[@]}" | sort -un | tr '\n' ' ')
  printf '%-3s %-8s %-16s %s | %s\n' "$n" "${names[$n]}" "${shapes[$n]}" "$line" "${distinct% }"
done
