#!/bin/sh
# The sprite scene in both programs, one after the other in the same run,
# each under its own virtual display: prints both frame rates.
#   bench/sprites/run.sh build
set -e
build=${1:-build}
here=$(dirname "$0")
# The anchor's game lies in the shared folder beside the repository.
anchor="$here/../../../shared/bench/love-sprites"
xvfb-run -a -s "-screen 0 800x600x24" "$build/bench/lua_sprites_bench"
if command -v love >/dev/null; then
  xvfb-run -a -s "-screen 0 800x600x24" love "$anchor" 2>/dev/null
else
  echo "anchor program not installed"
fi
