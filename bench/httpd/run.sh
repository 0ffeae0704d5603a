#!/bin/sh
# The web server beside nginx (one worker, same folder, same run; both on
# one core, wrk on another): a 4 KB and a 1 MB file with keep-alive and
# with a new connection per request, the median of 5 rounds each, and
# each server's CPU time per request with the rounds' cost ratios; then a
# Lua page beside nginx's Lua module answering the same line (Debian's
# libnginx-mod-http-lua), at 64 and at 1,000 connections. QN_BENCH_SERVER_CORE and QN_BENCH_CLIENT_CORE
# choose the cores (0 and 1 otherwise).
#   bench/httpd/run.sh [build] [filter]
set -e
build=${1:-build}
filter=${2:-'BM_Static_OursVsNginx|BM_LuaPage_OursVsNginxLua'}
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
    name = parts[1] if parts[0] == "BM_Static_OursVsNginx" else "/".join(p for p in parts if not p.startswith(("iterations", "real_time")))
    if b.get("error_occurred"):
        print("%-40s %s" % (name, b.get("error_message")))
    elif "ratio_to_nginx" in b:
        print("%-40s ours %8.0f req/s (spread %4.1f%%, errors %d)  nginx %8.0f req/s (spread %4.1f%%)  ratio %.2f" % (
            name, b["ours_req_per_s"], b["ours_spread_pct"], b["ours_errors"], b["nginx_req_per_s"],
            b["nginx_spread_pct"], b["ratio_to_nginx"]))
        print("%-40s CPU per request: ours %.1f us, nginx %.1f us; cost ratio median %.2f (%.2f-%.2f)" % (
            "", b["ours_cpu_us_per_req"], b["nginx_cpu_us_per_req"], b["cost_ratio_median"],
            b["cost_ratio_min"], b["cost_ratio_max"]))
    elif "ratio_to_nginx_lua" in b:
        print("%-40s ours %8.0f req/s (%.0f-%.0f, p99 %.2f ms, worst %.2f ms, errors %d)  nginx-lua %8.0f req/s (%.0f-%.0f, p99 %.2f ms)  ratio %.3f" % (
            name, b["ours_req_per_s"], b["ours_min"], b["ours_max"], b["ours_p99_ms"], b["ours_p99_max_ms"],
            b["ours_errors"], b["nginx_req_per_s"], b["nginx_min"], b["nginx_max"], b["nginx_p99_ms"],
            b["ratio_to_nginx_lua"]))
'
