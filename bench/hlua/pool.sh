#!/bin/sh
# A pool of Lua threads on objects of their own (pool/pool.lua) in the real
# program, for each shape: one thread, then THREADS threads, ROUNDS times
# each; prints the steps a second of each round and the median ratio of
# THREADS threads to one. Run it with another build's folder to measure
# that build the same way.
#   bench/hlua/pool.sh [build] [THREADS] [ROUNDS] [SHAPES...]
set -e
build=$(cd "${1:-build}" && pwd)
threads=${2:-4}
rounds=${3:-3}
shift 3 2>/dev/null || shift $#
shapes=${*:-lua list json zlib sql}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
ninja -C "$build" quarnel >/dev/null
. "$root/bench/xvfb-session.sh"
display_ready || { echo "no X display" >&2; exit 1; }
mkdir -p "$work/sources" "$work/documents" "$work/storage"
cp "$here/pool/pool.lua" "$work/sources/pool.lua"
"$root/scripts/make-samples" "$work/sources" "$root/assets" "$work/documents/Pool.quarnel" >/dev/null
steps_of() {
  case $1 in
    lua) echo 20000000 ;; list) echo 2000000 ;; json) echo 100000 ;; zlib) echo 2000 ;; sql) echo 100000 ;;
  esac
}
run_one() {  # shape threads -> steps a second
  rm -f "$work/out"
  POOL_SHAPE=$1 POOL_THREADS=$2 POOL_STEPS=$(steps_of "$1") POOL_OUT="$work/out" \
    QN_STORAGE_DIR="$work/storage" QN_DOCUMENTS_DIR="$work/documents" SDL_VIDEODRIVER=x11 \
    "$build/quarnel" -a "$work/documents/Pool.quarnel" /pool.lua "Pool" >"$work/program.log" 2>&1 &
  app=$!
  for _ in $(seq 1200); do
    [ -s "$work/out" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  [ -s "$work/out" ] || { echo "no result for $1 x $2" >&2; cat "$work/program.log" >&2; exit 1; }
  cat "$work/out"
}
for shape in $shapes; do
  one="" many=""
  for r in $(seq "$rounds"); do
    one="$one $(run_one "$shape" 1)"
    many="$many $(run_one "$shape" "$threads")"
  done
  echo "$shape: 1 thread:$one; $threads threads:$many" |
    awk -v t="$threads" '{ print }'
  printf '%s\n' $one | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' >"$work/m1"
  printf '%s\n' $many | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }' >"$work/mn"
  awk -v s="$shape" -v t="$threads" 'NR == FNR { one = $1; next } { printf "%s: median %d threads / 1 thread = %.2fx (%d / %d steps/s)\n", s, t, $1 / one, $1, one }' "$work/m1" "$work/mn"
done
