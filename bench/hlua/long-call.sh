#!/bin/sh
# The main script's longest frame gap while one worker thread makes one long
# call on data of its own, the real program run from the command line
# ("quarnel -a") in a window on a private Xvfb display, with the Lua
# programs of long-call/ (main.lua draws and measures, worker.lua calls):
#   compress   ByteArray.compress of 200 MB
#   json       Json.parse of 40 MB
#   xml        Xml.parse of 38 MB
#   sha256     Sha256.make of 50 MB
#   base64     Base64.encode of 100 MB
#   zip        Zip.Writer.write of 10 members of 5 MB
#   getString  Bytes.getString of 200 MB
#   loop       compress and uncompress 100 MB again and again for 10 s
#   pages      the same while the main script serves a Lua page, which this
#              script asks 100 times one after another, and 50 times before
#              the worker starts
# Each call runs RUNS times (3), each in a program of its own; one line a
# run (main.lua tells its fields, the pages' figures follow), then the
# median and the spread (lowest to highest) of each figure.
# The build folder comes first, so that the same programs run with another
# build beside (their Lua API is that of 0da70e9 and later):
#   bench/hlua/long-call.sh [build] [RUNS] [CALL...]
# Measure on cores of their own: taskset -c 2-5 bench/hlua/long-call.sh ...
set -e
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
[ $# -gt 2 ] && shift 2 || set --
calls=${*:-compress json xml sha256 base64 zip getString loop pages}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ -x "$build/quarnel" ] || ninja -C "$build" quarnel >/dev/null
. "$root/bench/xvfb-session.sh"
display_ready || { echo "no X display" >&2; exit 1; }
mkdir -p "$work/sources" "$work/documents" "$work/storage" "$work/pages"
cp "$here/long-call/main.lua" "$here/long-call/worker.lua" "$work/sources/"
"$root/scripts/make-samples" "$work/sources" "$root/assets" "$work/documents/LongCall.quarnel" >/dev/null

# Waits (at most $2 s) for the file $1; false if it never comes.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    [ -s "$1" ] && return 0
    kill -0 "$app" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Milliseconds of each of $2 requests of the page, one after another.
ask() {
  for n in $(seq "$2"); do
    curl -s -o /dev/null -m 60 -w '%{time_total}\n' "http://127.0.0.1:$1/page.lua?n=$n"
  done | awk '{ printf "%.1f ", $1 * 1000 }'
}

median=$(cat "$root/bench/median.awk")
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
results="$work/results"
: >"$results"
for call in $calls; do
  for run in $(seq "$runs"); do
    rm -f "$work/out" "$work/out.ready" "$work/go" "$work/stop"
    LONG_CALL=$call LONG_CALL_OUT="$work/out" LONG_CALL_GO="$work/go" LONG_CALL_STOP="$work/stop" \
      LONG_CALL_DIR="$work/pages" LONG_CALL_PORT=$port \
      QN_STORAGE_DIR="$work/storage" QN_DOCUMENTS_DIR="$work/documents" SDL_VIDEODRIVER=x11 \
      "$build/quarnel" -a "$work/documents/LongCall.quarnel" /main.lua "Long call" >"$work/program.log" 2>&1 &
    app=$!
    pages=""
    if [ "$call" = pages ]; then
      wait_for "$work/out.ready" 120 || { echo "$call: the worker did not start" >&2; cat "$work/program.log" >&2; exit 1; }
      idle=$(ask "$port" 50)
      touch "$work/go"
      busy=$(ask "$port" 100)
      touch "$work/stop"
      pages=$(echo "$idle|$busy" | awk "$median"'{
        split($0, p, "|"); mi = median(p[1]); li = hi; mb = median(p[2]); lb = hi
        printf " idle %.1f max %.1f busy %.1f max %.1f", mi, li, mb, lb }')
    fi
    wait_for "$work/out" 300 || { echo "$call: no result" >&2; cat "$work/program.log" >&2; exit 1; }
    # The script never returns to the event loop's end: the measurement is
    # over, so it goes at once.
    kill -9 "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
    line="$(cat "$work/out")$pages"
    echo "$line"
    echo "$line" >>"$results"
  done
done
echo "call: median (lowest-highest) of the call's ms, the longest frame gap's ms and the frames meanwhile,"
echo "  the longest frame gap's ms in the second before the call (and the page's ms before and during it)"
for call in $calls; do
  grep "^$call " "$results" | awk "$median"'
    { ms = ms " " $2; gap = gap " " $3; frames = frames " " $4; still = still " " $5
      if (NF > 5) { idle = idle " " $7; idlemax = idlemax " " $9; busy = busy " " $11; busymax = busymax " " $13 } }
    END {
      printf "%s: call %.0f (%.0f-%.0f)", name, median(ms), lo, hi
      printf " gap %.0f (%.0f-%.0f)", median(gap), lo, hi
      printf " frames %.0f (%.0f-%.0f)", median(frames), lo, hi
      printf " idle gap %.0f (%.0f-%.0f)", median(still), lo, hi
      if (idle != "") {
        printf " page ms idle %.1f (%.1f-%.1f)", median(idle), lo, hi
        printf " max %.1f (%.1f-%.1f)", median(idlemax), lo, hi
        printf " busy %.1f (%.1f-%.1f)", median(busy), lo, hi
        printf " max %.1f (%.1f-%.1f)", median(busymax), lo, hi
      }
      printf "\n"
    }' name="$call"
done
