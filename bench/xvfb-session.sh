# Sourced by the benchmarks that run the program in a window: a private
# Xvfb display for this run, a work folder, and the clean-up of both (and
# of the program in $app, when one runs) on exit.
# The server holds for the whole run (-noreset): by default it resets each
# time its last client leaves, and a program that starts during a reset is
# refused ("x11 not available").
work="$(mktemp -d)"
fifo="$work/fifo"
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r display <"$fifo"
export DISPLAY=":$display"
# Waits (at most 10 s) until the display takes clients; false if it never does.
display_ready() {
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
