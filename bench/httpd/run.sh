#!/bin/sh
# A Lua page answering wrk at 64 connections beside the same server's
# static file, in one run of the web benchmark: prints both request rates
# and their ratio.
#   bench/httpd/run.sh build
set -e
build=${1:-build}
if ! command -v wrk >/dev/null; then
  echo "wrk is not installed (scripts/setup installs it)"
  exit 1
fi
"$build/bench/net_bench" --benchmark_filter='BM_LuaPage_Ours' --benchmark_format=json 2>/dev/null |
  python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
lua, static = b["req_per_s"], b["static_req_per_s"]
print("Lua page:    %10.0f requests/s (p50 %.2f ms, p99 %.2f ms)" % (lua, b["p50_ms"], b["p99_ms"]))
print("static file: %10.0f requests/s" % static)
print("ratio Lua page / static file: %.3f" % (lua / static if static else 0))
'
