#!/bin/sh
# The web server beside nginx (one worker, same folder, same run; both on
# one core, wrk on another): a 4 KB and a 1 MB file with keep-alive and
# with a new connection per request, the median of 5 rounds each; then a
# Lua page beside the same server's static file.
#   bench/httpd/run.sh [build] [filter]
set -e
build=${1:-build}
filter=${2:-'BM_Static_OursVsNginx|BM_LuaPage_Ours'}
for tool in wrk nginx taskset; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is not installed (scripts/setup installs it)"
    exit 1
  fi
done
"$build/bench/net_bench" --benchmark_filter="$filter" --benchmark_format=json 2>/dev/null |
  python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    parts = b["name"].split("/")
    name = parts[1] if parts[0] == "BM_Static_OursVsNginx" else parts[0]
    if b.get("error_occurred"):
        print("%-40s %s" % (name, b.get("error_message")))
    elif "ratio_to_nginx" in b:
        print("%-40s ours %8.0f req/s (spread %4.1f%%, errors %d)  nginx %8.0f req/s (spread %4.1f%%)  ratio %.2f" % (
            name, b["ours_req_per_s"], b["ours_spread_pct"], b["ours_errors"], b["nginx_req_per_s"],
            b["nginx_spread_pct"], b["ratio_to_nginx"]))
    elif "ratio_to_static" in b:
        print("%-40s Lua page %8.0f req/s (p50 %.2f ms, p99 %.2f ms)  static %8.0f req/s  ratio %.3f" % (
            name, b["req_per_s"], b["p50_ms"], b["p99_ms"], b["static_req_per_s"], b["ratio_to_static"]))
'
