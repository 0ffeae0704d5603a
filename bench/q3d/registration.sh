#!/bin/sh
# What the engine's class registrations cost at start-up: the instructions
# that the static initialisers of the matching files take (each builds the
# class records of its file), against all of start-up, counted by callgrind
# on the q3d benchmark binary started without running a benchmark; and the
# wall time of that start.
# Usage: bench/q3d/registration.sh [build dir] [pattern of mangled names]
set -e
build=${1:-build}
pattern=${2:-'3q3d'}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
perf stat -x, -e task-clock "$build/bench/q3d_bench" --benchmark_list_tests 2>&1 >/dev/null |
  awk -F, '/task-clock/ {printf "start-up, CPU: %.2f ms\n", $1}' || true
start=$(date +%s%N)
for i in 1 2 3 4 5 6 7 8 9 10; do "$build/bench/q3d_bench" --benchmark_list_tests > /dev/null; done
end=$(date +%s%N)
echo "start-up, wall: $(( (end - start) / 10000 )) us a run"
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$build/bench/q3d_bench" --benchmark_list_tests > /dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 "$out/cg" 2>/dev/null > "$out/report"
total=$(grep -m1 "PROGRAM TOTALS" "$out/report" | awk '{gsub(",","",$1); print $1}')
# Each file's class registrations run in its static initialiser, named
# after the first symbol of the file.
# (callgrind_annotate lists a symbol once with and once without its
# object file: keep one.)
grep "_GLOBAL__sub_I_" "$out/report" | sed 's/ \[.*//; s/ [^ ]*:_GLOBAL__sub_I_/ _GLOBAL__sub_I_/' | sort -u -k4,4 > "$out/init"
all=$(awk '{gsub(",","",$1); s+=$1} END {print s+0}' "$out/init")
mine=$(grep -E "$pattern" "$out/init" | awk '{gsub(",","",$1); s+=$1} END {print s+0}')
count=$(grep -cE "$pattern" "$out/init" || true)
echo "instructions at start-up: $total"
echo "in every file's static initialiser: $all"
echo "in the $count files matching '$pattern': $mine"
