#!/bin/sh
# The HTTP client beside curl against nginx (one worker) on 127.0.0.1, both
# clients on the same core, in pairs (ours and curl's in turn, who goes
# first alternating), 10 pairs of each kind: 100 MiB down into memory (curl
# to /dev/null) and into a file, 100 MiB up; each pair's rate ratio and CPU
# ratio (user+sys) and the time the host of a virtual machine took from the
# client's and server's cores and nginx's CPU time during each side, the
# ratios' median and range, and each side's median CPU time, page faults
# and context switches; then our peak memory for a 20 MB body.
#   bench/net/run.sh [build]
# QN_BENCH_CLIENT_CORE and QN_BENCH_SERVER_CORE choose the cores (1 and 0),
# QN_BENCH_ROUNDS the pairs of each kind.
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
kinds = [("mem", "download 100 MiB into memory"), ("file", "download 100 MiB into a file"), ("up", "upload 100 MiB")]
for b in json.load(sys.stdin)["benchmarks"]:
    name = b["name"].split("/")[0]
    if b.get("error_occurred"):
        print("%-32s %s" % (name, b.get("error_message")))
        continue
    for kind, what in kinds:
        if kind + "_ratio_median" not in b:
            continue
        f = lambda key: b[kind + "_" + key]
        print("%s" % what)
        print("  ours %6.0f MiB/s (%.0f-%.0f)  curl %6.0f MiB/s (%.0f-%.0f)" % (
            f("ours_MiBps_median"), f("ours_MiBps_min"), f("ours_MiBps_max"),
            f("curl_MiBps_median"), f("curl_MiBps_min"), f("curl_MiBps_max")))
        print("  rate ratio median %.2f, min %.2f, max %.2f; CPU ratio median %.2f (%.2f-%.2f)" % (
            f("ratio_median"), f("ratio_min"), f("ratio_max"), f("cpu_ratio_median"), f("cpu_ratio_min"), f("cpu_ratio_max")))
        print("  median per transfer: ours CPU %.3f s, %.0f faults, %.0f switches; curl CPU %.3f s, %.0f faults, %.0f switches" % (
            f("ours_cpu_s"), f("ours_faults"), f("ours_switches"), f("curl_cpu_s"), f("curl_faults"), f("curl_switches")))
        pairs = []
        i = 1
        while "%s_pair%02d_ratio" % (kind, i) in b:
            p = "%s_pair%02d_" % (kind, i)
            pairs.append("  %2d  %5.2f  %5.2f  %4.0f:%-4.0f  %4.0f:%-4.0f" % (i, b[p + "ratio"], b[p + "cpu_ratio"],
                b[p + "ours_stolen_ms"], b[p + "curl_stolen_ms"], b[p + "ours_server_ms"], b[p + "curl_server_ms"]))
            i += 1
        print("  server CPU per transfer (median): during ours %.3f s, during curl %.3f s" % (f("ours_server_cpu_s"), f("curl_server_cpu_s")))
        print("  pair  rate  CPU   ms stolen  server ms   (ratios ours/curl; ours:curl)")
        print("\n".join(pairs))
    if "download_peak_MB" in b:
        print("peak memory beyond what was held, for a %.1f MiB body: download %.1f MiB, to a file %.1f MiB, upload %.1f MiB" % (
            b["body_MB"], b["download_peak_MB"], b["to_file_peak_MB"], b["upload_peak_MB"]))
'
