#!/bin/sh
# The HTTP client beside curl against nginx (one worker) on 127.0.0.1, both
# clients on the same core, in turn, 5 rounds: 100 MiB down into memory (curl
# to /dev/null) and into a file, 100 MiB up; then our peak memory for a
# 20 MB body.
#   bench/net/run.sh [build]
set -e
build=${1:-build}
for tool in curl nginx taskset; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is not installed (scripts/setup installs it)"
    exit 1
  fi
done
"$build/bench/net_bench" --benchmark_filter='OursVsCurl|Memory20MB' --benchmark_format=json 2>/dev/null |
  python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    name = b["name"].split("/")[0]
    if b.get("error_occurred"):
        print("%-32s %s" % (name, b.get("error_message")))
        continue
    def line(what, ours, curl, ratio):
        print("%-32s ours %7.0f MiB/s (spread %4.1f%%)  curl %7.0f MiB/s (spread %4.1f%%)  ratio %.2f" % (
            what, b[ours + "_MiBps"], b[ours + "_spread_pct"], b[curl + "_MiBps"], b[curl + "_spread_pct"], b[ratio]))
    if "ratio_mem" in b:
        line("download 100 MiB into memory", "ours_mem", "curl_mem", "ratio_mem")
        line("download 100 MiB into a file", "ours_file", "curl_file", "ratio_file")
    elif "ratio" in b:
        line("upload 100 MiB", "ours", "curl", "ratio")
    elif "download_peak_MB" in b:
        print("peak memory beyond what was held, for a %.1f MiB body: download %.1f MiB, to a file %.1f MiB, upload %.1f MiB" % (
            b["body_MB"], b["download_peak_MB"], b["to_file_peak_MB"], b["upload_peak_MB"]))
'
