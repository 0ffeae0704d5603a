#!/bin/sh
# The sprite scene in both programs, in turn, several rounds, both pinned to
# the same core and shown by the same virtual display; then the scene taken
# apart (LuaSprites.cpp tells the modes). Prints every run, then the median
# frame time of each with its spread (lowest..highest) and the ratios.
#   bench/sprites/run.sh [build] [rounds]      (N=10000 for the larger scene)
set -e
build=${1:-build}
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
median=$(cat "$here/../median.awk")
bin=$(cd "$build" && pwd)/bench/lua_sprites_bench
# The anchor's game lies in the shared folder beside the repository (ANCHOR
# names it elsewhere, as from a worktree).
anchor=${ANCHOR:-$here/../../../shared/bench/love-sprites}
cpu=${CPU:-1}
if [ -z "$QN_SPRITES_INNER" ]; then
  QN_SPRITES_INNER=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$build" "$rounds"
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
have_love=1
command -v love >/dev/null || { have_love=0; echo "anchor program not installed"; }
# Without its game the anchor would show its own screen and never end.
[ -f "$anchor/main.lua" ] || { have_love=0; echo "anchor game not found at $anchor (set ANCHOR)"; }
r=0
while [ $r -lt "$rounds" ]; do
  r=$((r + 1))
  MODE=full timeout 300 taskset -c "$cpu" "$bin" | tee -a "$out"
  if [ $have_love = 1 ]; then timeout 300 taskset -c "$cpu" love "$anchor" 2>/dev/null | tee -a "$out"; fi
  for mode in bridge lua render empty; do MODE=$mode timeout 300 taskset -c "$cpu" "$bin" | tee -a "$out"; done
done
# Frame times in ms by program and mode; medians, spreads and ratios.
awk "$median"'
  /^love sprites=/ { split($3, f, "="); t["love"] = t["love"] " " 1000 / f[2] }
  /^quarnel mode=/ { split($2, m, "="); split($5, f, "="); t[m[2]] = t[m[2]] " " f[2] }
  /^quarnel mode=full / { n = $3 }
  END {
    split("full love bridge lua render empty", order, " ")
    for (i = 1; i <= 6; i++) {
      name = order[i]
      if (!(name in t)) continue
      med[name] = median(t[name])
      printf "%-7s frame %.3f ms (%.3f..%.3f)\n", name, med[name], lo, hi
    }
    sub(/sprites=/, "", n)
    if ("love" in med) printf "full / love: %.2fx\n", med["full"] / med["love"]
    if (n > 0) {
      printf "bridge calls: %.3f ms a frame, %.0f ns a call (bridge - lua, %d calls)\n",
             med["bridge"] - med["lua"], (med["bridge"] - med["lua"]) * 1e6 / (2 * n), 2 * n
      printf "handler arithmetic: %.3f ms a frame (lua - empty)\n", med["lua"] - med["empty"]
      printf "display list: %.3f ms a frame, %.0f ns a sprite (render - empty)\n",
             med["render"] - med["empty"], (med["render"] - med["empty"]) * 1e6 / n
    }
  }' "$out"
