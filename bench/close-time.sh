#!/usr/bin/env bash
# Time from a window manager's close (WM_DELETE_WINDOW) to the end of the
# real program, after several sessions, over rounds in one run (median, min
# and max in milliseconds).
#   bench/close-time.sh [-n rounds] [-c cores] [program...]
# Defaults: 5 rounds, cores 1, build/quarnel. Sessions:
#   fresh    the home screen, nothing done
#   samples  3D/LitScene.lua, Audio/Sound.lua and Web/WebApp.lua each run
#            from the editor and left by Back, ending on the project view
#   damaged  two damaged project files opened from the home screen, each
#            alert closed
#   running  closed while Web/WebApp.lua runs (its server up)
# Each round's steps go to standard error: from the close sent to the
# program seeing it, to its saves done, its loop ended, its window shut
# down, its end and the process reaped (QN_CLOSE_LOG), with its resident
# memory just before the close.
# The clicks are the places of the rows and buttons at 72 dpi in an
# 800 x 600 window at the screen's corner.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=5 cores=1
while getopts "n:c:" opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    c) cores=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(build/quarnel)

. bench/xvfb-session.sh

# The close as a window manager sends it.
cat >"$work/wmclose.c" <<'EOF'
#include <X11/Xlib.h>
#include <string.h>
static Window find(Display* d, Window w) {
  char* name = NULL;
  Window found = 0;
  if (XFetchName(d, w, &name) && name && strcmp(name, "Quarnel") == 0) found = w;
  if (name) XFree(name);
  Window root, parent, *kids = NULL;
  unsigned n = 0;
  if (!found && XQueryTree(d, w, &root, &parent, &kids, &n))
    for (unsigned i = 0; i < n && !found; ++i) found = find(d, kids[i]);
  if (kids) XFree(kids);
  return found;
}
int main(void) {
  Display* d = XOpenDisplay(NULL);
  Window w = d ? find(d, DefaultRootWindow(d)) : 0;
  if (!w) return 1;
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSendEvent(d, w, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}
EOF
cc -O1 -o "$work/wmclose" "$work/wmclose.c" -lX11

fresh_folders() {
  rm -rf "$work/storage" "$work/documents"
  mkdir -p "$work/storage" "$work/documents"
  echo '<conf qnversion="2.2.0" themeid="0" uiscale="1" editorFontSize="9.92"><window x="0" y="0" w="800" h="600"/></conf>' \
    >"$work/storage/qn_config.xml"
}

# Starts the program and waits for its window; false, with what the program
# said, when no window came.
start() {
  rm -f "$work/close.log"
  display_ready || { echo "the display $DISPLAY takes no clients" >&2; return 1; }
  QN_CLOSE_LOG="$work/close.log" QN_STORAGE_DIR="$work/storage" QN_DOCUMENTS_DIR="$work/documents" QN_SCREEN_DPI=72 \
    SDL_VIDEODRIVER=x11 \
    taskset -c "$cores" "$1" >/dev/null 2>"$work/stderr.log" &
  app=$!
  for _ in $(seq 100); do
    if xdotool search --name '^Quarnel$' >/dev/null 2>&1; then
      sleep 2
      return 0
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window: $(tr '\n' ' ' <"$work/stderr.log")" >&2
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  return 1
}

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1.5}"; }
# From the editor: Run, then Back to the editor and on to the project view.
run_and_back() { click 12 35 4; click 92 412 2; click 103 35 2; }

session() {
  case $1 in
    fresh) ;;
    samples)
      click 398 38
      click 398 64; click 398 105 2; run_and_back    # 3D/LitScene.lua
      click 398 64; click 398 85; click 398 85 2; run_and_back   # Audio/Sound.lua
      click 398 64; click 398 291; click 398 85 2; run_and_back  # Web/WebApp.lua
      ;;
    damaged)
      click 398 38; xdotool key Escape; sleep 1
      click 398 59; xdotool key Escape; sleep 1
      ;;
    running) click 398 38; click 398 291; click 398 85 2; click 12 35 4 ;;
  esac
}

# Milliseconds from the close to the end, in $ms (the wait reaps the
# process: a subshell cannot wait for it, and would time nothing).
close_ms() {
  local t0 t1 rss
  rss=$(awk '/^VmRSS/ { print $2 / 1024 }' "/proc/$app/status" 2>/dev/null || true)
  t0=$(date +%s%N)
  "$work/wmclose"
  wait "$app" 2>/dev/null || true
  t1=$(date +%s%N)
  app=""
  ms=$(((t1 - t0) / 1000000))
  # The steps, in milliseconds from the one before.
  [ -f "$work/close.log" ] || { echo "  steps: none logged" >&2; return 0; }
  awk -v t0="$t0" -v t1="$t1" -v rss="${rss:-?}" '
    { step[NR] = $1; for (i = 2; i < NF; ++i) step[NR] = step[NR] " " $i; at[NR] = $NF }
    END {
      line = sprintf("  %s MB resident, steps:", rss); last = t0
      for (i = 1; i <= NR; ++i) { line = line sprintf(" %s +%.1f", step[i], (at[i] - last) / 1e6); last = at[i] }
      print line sprintf(" reaped +%.1f", (t1 - last) / 1e6) > "/dev/stderr"
    }' "$work/close.log"
}

for program in "${programs[@]}"; do
  for name in fresh samples damaged running; do
    values=()
    for _ in $(seq "$rounds"); do
      fresh_folders
      # The first start installs the samples project.
      start "$program" || exit 1
      "$work/wmclose"
      wait "$app" 2>/dev/null || true
      app=""
      if [ "$name" = damaged ]; then
        head -c 5000 /dev/zero | tr '\0' 'x' >"$work/documents/Broken.quarnel"
        printf 'SQLite format 3\0%s' "$(head -c 3000 /dev/zero | tr '\0' 'y')" >"$work/documents/Damaged.quarnel"
      fi
      start "$program" || exit 1
      session "$name"
      close_ms
      values+=("$ms")
    done
    printf '%s %-8s close %s ms (min %s, max %s; %d rounds, cores %s)\n' "$program" "$name" \
      "$(printf '%s\n' "${values[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
      "$(printf '%s\n' "${values[@]}" | sort -n | head -1)" "$(printf '%s\n' "${values[@]}" | sort -n | tail -1)" \
      "$rounds" "$cores"
  done
done
