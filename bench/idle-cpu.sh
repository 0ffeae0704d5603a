#!/usr/bin/env bash
# Idle CPU of the real program: quarnel in an Xvfb window, left alone; the
# share of one core it used over some seconds, from its utime + stime in
# /proc/<pid>/stat.
#   bench/idle-cpu.sh [program] [seconds]      (default: build/quarnel, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/quarnel}"
seconds="${2:-10}"
warmup=2

fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$program" >/dev/null 2>&1 &
app=$!
trap 'kill $app $xvfb 2>/dev/null; wait $app $xvfb 2>/dev/null || true' EXIT

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
sleep "$warmup"
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" -v p="$program" \
  'BEGIN { printf "%s: %.2f%% of a core idle over %d s (%d ticks)\n", p, 100 * d / (hz * s), s, d }'
