#!/bin/sh
# What the engine's class registrations cost at start-up: the instructions
# that building the class records of the named packages takes, against all
# of start-up, counted by callgrind on the q3d benchmark binary started
# without running a benchmark; and the wall time of that start.
# Usage: bench/q3d/registration.sh [build dir] [class-name pattern]
set -e
build=${1:-build}
pattern=${2:-'q3d::'}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s%N)
for i in 1 2 3 4 5 6 7 8 9 10; do "$build/bench/q3d_bench" --benchmark_list_tests > /dev/null; done
end=$(date +%s%N)
echo "start-up, wall: $(( (end - start) / 10000 )) us a run"
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$build/bench/q3d_bench" --benchmark_list_tests > /dev/null 2>&1
callgrind_annotate --inclusive=yes --threshold=100 "$out/cg" 2>/dev/null > "$out/report"
total=$(grep -m1 "PROGRAM TOTALS" "$out/report" | awk '{gsub(",","",$1); print $1}')
all=$(grep "rt::buildClass<" "$out/report" | awk '{gsub(",","",$1); s+=$1} END {print s+0}')
mine=$(grep "rt::buildClass<" "$out/report" | grep -E "$pattern" | awk '{gsub(",","",$1); s+=$1} END {print s+0}')
count=$(grep "rt::buildClass<" "$out/report" | grep -cE "$pattern" || true)
echo "instructions at start-up: $total"
echo "building every class record: $all"
echo "building the $count records matching '$pattern': $mine"
