#!/bin/sh
# The echo server of a thread per connection (echo-soak/echo.lua) run by the
# real program from the command line ("quarnel -a") in a window on a private
# Xvfb display, and CLIENTS client threads of another process that connect,
# send LINES lines one at a time checking every echo, close, and connect
# again, for MINUTES. Every INTERVAL seconds (60) it prints the program's
# threads and resident memory and the lines sent, echoed and lost. With
# CONNECTIONS (per client) set, each client stops after that many
# connections: 1 client and 6000 connections are 6,000 connections one
# after another (ECHO_CLIENTS_BUILD: the build whose clients run). LONG and VANISHING of the clients keep one busy connection
# each, or connect, send half a line and vanish, again and again. Exit
# status 0 when no line was lost and no connection failed.
#   bench/hlua/echo-soak.sh [build] [CLIENTS] [MINUTES] [LINES] [CONNECTIONS] [INTERVAL] [LONG] [VANISHING]
set -e
build=$(cd "${1:-build}" && pwd)
clients=${2:-300}
minutes=${3:-20}
lines=${4:-20}
each=${5:-0}
interval=${6:-60}
long=${7:-0}
vanishing=${8:-0}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# The clients may come from another build (ECHO_CLIENTS_BUILD), so that two
# builds' servers meet the same clients.
clients_build=$(cd "${ECHO_CLIENTS_BUILD:-$build}" && pwd)
ninja -C "$build" quarnel >/dev/null
ninja -C "$clients_build" echo_soak_clients >/dev/null
. "$root/bench/xvfb-session.sh"
display_ready || { echo "no X display" >&2; exit 1; }
mkdir -p "$work/sources" "$work/documents" "$work/storage"
cp "$here/echo-soak/echo.lua" "$work/sources/echo.lua"
"$root/scripts/make-samples" "$work/sources" "$root/assets" "$work/documents/Echo.quarnel" >/dev/null
ECHO_PORT_FILE="$work/port" QN_STORAGE_DIR="$work/storage" QN_DOCUMENTS_DIR="$work/documents" SDL_VIDEODRIVER=x11 \
  "$build/quarnel" -a "$work/documents/Echo.quarnel" /echo.lua "Echo soak" >"$work/program.log" 2>&1 &
app=$!
for _ in $(seq 300); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || { echo "the server did not start" >&2; cat "$work/program.log" >&2; exit 1; }
port=$(cat "$work/port")
echo "program $app on port $port; $clients clients, $lines lines a connection, $minutes min, connections each: $each"
status=0
seconds=$(awk "BEGIN { print $minutes * 60 }")
# ECHO_CLIENT_CPUS: the cores the clients run on, apart from the server's.
${ECHO_CLIENT_CPUS:+taskset -c "$ECHO_CLIENT_CPUS"} "$clients_build/bench/echo_soak_clients" "$port" "$app" "$clients" "$lines" "$seconds" "$each" "$interval" "$long" "$vanishing" ||
  status=$?
# What the program holds once the clients are gone and its threads ended.
sleep 5
grep -E '^(Threads|VmRSS):' "/proc/$app/status" | tr -s ' \t' ' ' | tr '\n' ' '
echo
kill -0 "$app" 2>/dev/null || { echo "the program ended" >&2; status=1; }
# The script never returns to the event loop, where a polite end would be
# heard: the measurement is over, so it goes at once.
kill -9 "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""
exit $status
