// The HTTP client beside curl against nginx (one worker) on 127.0.0.1: a
// 100 MiB download into memory and into a file, and a 100 MiB upload, in
// turn in the same run, both clients on the same core; then what our
// client holds in memory for a 20 MB body. bench/net/run-client.sh prints
// the figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "httpd/ClientSockets.h"
#include "net/Http.h"
#include "sys/io/File.h"

namespace {

using namespace qnbench;
using Clock = std::chrono::steady_clock;

constexpr std::size_t BIG = 100 << 20;
constexpr std::size_t MEDIUM = 20 * 1000 * 1000;
constexpr double MIB = 1 << 20;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// curl's own time for the transfer (connect included, its start-up not),
// pinned as ours is; nothing when it failed.
double curlSeconds(const std::string& args) {
  std::string out = run("taskset -c " + std::to_string(CLIENT_CORE) + " curl -s -w '%{http_code} %{time_total}' " +
                        args + " 2>/dev/null");
  int code = 0;
  double s = 0;
  if (std::sscanf(out.c_str(), "%d %lf", &code, &s) != 2 || code < 200 || code >= 300) return 0;
  return s;
}

void put(benchmark::State& state, const char* name, const std::vector<double>& rates) {
  Figures f = figures(rates);
  state.counters[std::string(name) + "_MiBps"] = f.median;
  state.counters[std::string(name) + "_spread_pct"] = f.spreadPct();
}

bool ready(benchmark::State& state) {
  // The client connects through the session sockets, as in the program.
  httpd::installClientSockets();
  if (have("curl") && have("nginx") && have("taskset")) return true;
  state.SkipWithError("curl, nginx or taskset missing");
  return false;
}

// 100 MiB from nginx: curl to /dev/null beside ours into memory, and
// curl to a file beside ours streaming to a file.
void BM_Download100MiB_OursVsCurl(benchmark::State& state) {
  if (!ready(state)) return;
  int rounds = static_cast<int>(state.range(0));
  wwwFile("big.bin", BIG, 'd');
  Nginx nginx;
  std::string url = "http://127.0.0.1:" + std::to_string(nginx.port) + "/big.bin";
  std::string target = (scratch() / "download.bin").string();
  for (auto _ : state) {
    std::vector<double> curlMem, oursMem, curlFile, oursFile;
    bool whole = true;
    for (int round = 0; round < rounds; ++round) {
      if (double s = curlSeconds("-o /dev/null " + url)) curlMem.push_back(BIG / MIB / s);
      {
        std::size_t got = 0;
        Pinned pin(CLIENT_CORE);
        auto t0 = Clock::now();
        net::Http h(url);
        h.onBytesData = [&](const std::string& d) { got = d.size(); };
        h.request(false);
        double s = since(t0);
        whole = whole && got == BIG;
        oursMem.push_back(BIG / MIB / s);
      }
      if (double s = curlSeconds("-o " + target + " " + url)) curlFile.push_back(BIG / MIB / s);
      {
        Pinned pin(CLIENT_CORE);
        auto t0 = Clock::now();
        net::Http h(url);
        h.downloadTo = sys::io::File::write(target);
        h.request(false);
        h.downloadTo->close();
        oursFile.push_back(BIG / MIB / since(t0));
      }
      whole = whole && fs::file_size(target) == BIG;
    }
    if (!whole) state.SkipWithError("short download");
    put(state, "curl_mem", curlMem);
    put(state, "ours_mem", oursMem);
    put(state, "curl_file", curlFile);
    put(state, "ours_file", oursFile);
    state.counters["ratio_mem"] = figures(oursMem).median / figures(curlMem).median;
    state.counters["ratio_file"] = figures(oursFile).median / figures(curlFile).median;
  }
}
BENCHMARK(BM_Download100MiB_OursVsCurl)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 100 MiB put to nginx, which takes it whole before it answers: curl from
// the file, ours from memory.
void BM_Upload100MiB_OursVsCurl(benchmark::State& state) {
  if (!ready(state)) return;
  int rounds = static_cast<int>(state.range(0));
  fs::path file = wwwFile("big.bin", BIG, 'd');
  std::string body;
  {
    std::ifstream in(file, std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), {});
  }
  Nginx nginx;
  std::string url = "http://127.0.0.1:" + std::to_string(nginx.port) + "/upload/big.bin";
  for (auto _ : state) {
    std::vector<double> curl, ours;
    bool taken = true;
    for (int round = 0; round < rounds; ++round) {
      if (double s = curlSeconds("-o /dev/null -H 'Expect:' -T " + file.string() + " " + url))
        curl.push_back(BIG / MIB / s);
      else
        taken = false;
      int status = 0;
      {
        // The body is the caller's, made before; it moves into the request.
        std::string given = body;
        Pinned pin(CLIENT_CORE);
        auto t0 = Clock::now();
        net::Http h(url, std::string("PUT"));
        h.setPostBytes(std::move(given));
        h.onStatus = [&](int code) { status = code; };
        h.request(true);
        ours.push_back(BIG / MIB / since(t0));
      }
      taken = taken && (status == 201 || status == 204) && fs::file_size(scratch() / "nginx/put/upload/big.bin") == BIG;
    }
    if (!taken) state.SkipWithError("upload refused");
    put(state, "curl", curl);
    put(state, "ours", ours);
    state.counters["ratio"] = figures(ours).median / figures(curl).median;
  }
}
BENCHMARK(BM_Upload100MiB_OursVsCurl)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// What a 20 MB body costs our client beyond what the process held before:
// down into memory, down into a file, and up from memory.
void BM_Memory20MB_Ours(benchmark::State& state) {
  if (!ready(state)) return;
  fs::path file = wwwFile("medium.bin", MEDIUM, 'm');
  Nginx nginx;
  std::string base = "http://127.0.0.1:" + std::to_string(nginx.port);
  std::string body;
  {
    std::ifstream in(file, std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto mb = [](long kb) { return static_cast<double>(kb) / 1024; };
  for (auto _ : state) {
    std::size_t got = 0;
    state.counters["download_peak_MB"] = mb(peakGrowthKb([&] {
      net::Http h(base + "/medium.bin");
      h.onBytesData = [&](const std::string& d) { got = d.size(); };
      h.request(false);
      if (got != MEDIUM) ::_exit(1);  // reported as -1
    }));
    state.counters["to_file_peak_MB"] = mb(peakGrowthKb([&] {
      net::Http h(base + "/medium.bin");
      h.downloadTo = sys::io::File::write((scratch() / "medium-copy.bin").string());
      h.request(false);
      h.downloadTo->close();
    }));
    // The caller's body moves into the request: nothing more is held.
    state.counters["upload_peak_MB"] = mb(peakGrowthKb([&] {
      net::Http h(base + "/upload/medium.bin", std::string("PUT"));
      h.setPostBytes(std::move(body));
      h.request(true);
    }));
    state.counters["body_MB"] = MEDIUM / MIB;
  }
}
BENCHMARK(BM_Memory20MB_Ours)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
