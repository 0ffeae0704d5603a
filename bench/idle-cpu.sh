#!/usr/bin/env bash
# Idle CPU of the real program: quarnel in an Xvfb window, brought to a screen
# and left alone; the share of one core it used, from its utime + stime in
# /proc/<pid>/stat, over several samples in one run (median, min and max).
#   bench/idle-cpu.sh [-s seconds] [-n samples] [-c core] [program...]
# Defaults: 20 s, 5 samples, core 1, build/quarnel. Screens: the home screen,
# the editor on the samples' Hello.lua (reached with xdotool clicks) and a
# still run view (Hello.lua run with -a: it prints and ends). Several
# programs (a build before and after a change) are measured in turn.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20 samples=5 core=1
while getopts "s:n:c:" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    n) samples=$OPTARG ;;
    c) core=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(build/quarnel)
settle=3

. bench/xvfb-session.sh

# A home of its own, past the first start's notes; the window at the
# screen's centre, where the clicks below expect it.
fresh_home() {
  rm -rf "$work/home"
  mkdir -p "$work/home/.config/quarnel"
  echo '<conf qnversion="2.2.0" themeid="0" uiscale="1" editorFontSize="9.92"><window x="240" y="212" w="800" h="600"/></conf>' \
    >"$work/home/.config/quarnel/qn_config.xml"
}

start() {
  HOME="$work/home" SDL_VIDEODRIVER=x11 taskset -c "$core" "$@" >/dev/null 2>&1 &
  app=$!
  for _ in $(seq 100); do
    xdotool search --name '^Quarnel$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep "$settle"
}

stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }

# Samples of the running program; prints "median min max" in percent.
measure() {
  local hz values=()
  hz=$(getconf CLK_TCK)
  for _ in $(seq "$samples"); do
    local before after
    before=$(ticks)
    sleep "$seconds"
    after=$(ticks)
    [ -n "$after" ] || { echo "the program ended" >&2; exit 1; }
    values+=("$(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", 100 * d / (hz * s) }')")
  done
  printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f%% (min %.2f, max %.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

click() { xdotool mousemove "$1" "$2" click 1; sleep 1.5; }

for program in "${programs[@]}"; do
  # The first start installs the samples project.
  fresh_home
  start "$program"
  stop
  for screen in home editor run; do
    case $screen in
      home) start "$program" ;;
      # The samples project's row, then its Hello.lua.
      editor) start "$program"; click 275 250; click 277 523; sleep "$settle" ;;
      run) start "$program" -a Samples.quarnel /Hello.lua ;;
    esac
    printf '%s %-6s %s of a core idle (%d x %d s)\n' "$program" "$screen" "$(measure)" "$samples" "$seconds"
    stop
  done
done
