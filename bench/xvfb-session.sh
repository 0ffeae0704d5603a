# Sourced by the benchmarks that run the program in a window: a private
# Xvfb display for this run, a work folder, and the clean-up of both (and
# of the program in $app, when one runs) on exit.
work="$(mktemp -d)"
fifo="$work/fifo"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r display <"$fifo"
export DISPLAY=":$display"
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
