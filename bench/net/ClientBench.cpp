// The HTTP client beside curl against nginx (one worker) on 127.0.0.1: a
// 100 MiB download into memory and into a file, and a 100 MiB upload, in
// pairs (ours and curl's in turn, in the same run), both clients on the
// same core; then what our client holds in memory for a 20 MB body.
// bench/net/run.sh prints the figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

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

// One side of a pair: its rate, and what it cost the core it ran on (CPU
// seconds, user and system, page faults and context switches), and the
// time the virtual machine's host took from the client's and the server's
// cores meanwhile, so that a slow pair can be told from a busy machine.
struct Side {
  double mibps = 0, cpu = 0, faults = 0, switches = 0, stolen = 0, server = 0;
};

// The CPU seconds (user and system) nginx's processes have taken, master
// and worker, so that each side's server cost shows beside it. Set once
// nginx runs.
pid_t serverPid = 0;
double serverSeconds() { return processSeconds(serverPid); }

// Seconds the host has taken from the client's and the server's cores
// (the steal column of /proc/stat, in ticks of 1/100 s).
double stolenSeconds() {
  std::ifstream in("/proc/stat");
  std::string line;
  double ticks = 0;
  const std::string client = "cpu" + std::to_string(CLIENT_CORE) + " ", server = "cpu" + std::to_string(SERVER_CORE) + " ";
  while (std::getline(in, line)) {
    if (line.compare(0, client.size(), client) != 0 && line.compare(0, server.size(), server) != 0) continue;
    std::istringstream fields(line.substr(line.find(' ')));
    double v[8] = {};
    for (double& f : v) fields >> f;
    ticks += v[7];
  }
  return ticks / 100;
}

struct Usage {
  double cpu, faults, switches, stolen, server;
};

Usage usageOf(int who) {
  rusage u{};
  ::getrusage(who, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {secs(u.ru_utime) + secs(u.ru_stime), static_cast<double>(u.ru_minflt + u.ru_majflt),
          static_cast<double>(u.ru_nvcsw + u.ru_nivcsw), stolenSeconds(), serverSeconds()};
}

Side between(const Usage& a, const Usage& b, double mibps) {
  return {mibps, b.cpu - a.cpu, b.faults - a.faults, b.switches - a.switches, b.stolen - a.stolen, b.server - a.server};
}

// curl's own time for the transfer (connect included, its start-up not),
// pinned as ours is, and what the process cost (its start-up included);
// a rate of 0 when it failed.
Side curlSide(const std::string& args) {
  Usage before = usageOf(RUSAGE_CHILDREN);
  std::string out = run("taskset -c " + std::to_string(CLIENT_CORE) + " curl -s -w '%{http_code} %{time_total}' " +
                        args + " 2>/dev/null");
  Usage after = usageOf(RUSAGE_CHILDREN);
  int code = 0;
  double s = 0;
  if (std::sscanf(out.c_str(), "%d %lf", &code, &s) != 2 || code < 200 || code >= 300 || s <= 0) return {};
  return between(before, after, BIG / MIB / s);
}

// Our transfer on the client core, on this thread, as the program makes it.
Side oursSide(const std::function<void()>& transfer) {
  Pinned pin(CLIENT_CORE);
  Usage before = usageOf(RUSAGE_THREAD);
  auto t0 = Clock::now();
  transfer();
  double s = since(t0);
  return between(before, usageOf(RUSAGE_THREAD), BIG / MIB / s);
}

// The rounds of one kind of transfer, ours and curl's in turn; who goes
// first alternates, so that neither always meets the caches the other left.
struct Pairs {
  std::vector<Side> ours, curl;
  void round(int n, const std::function<Side()>& oursRun, const std::function<Side()>& curlRun) {
    if (n % 2 == 0) {
      ours.push_back(oursRun());
      curl.push_back(curlRun());
    } else {
      curl.push_back(curlRun());
      ours.push_back(oursRun());
    }
  }
  // Each pair's rate and CPU ratios, their median and range, and each
  // side's median rate, CPU, faults and switches; a failed curl run leaves
  // its pair out.
  void report(benchmark::State& state, const std::string& kind) const {
    std::vector<double> rate, cpu;
    auto column = [](const std::vector<Side>& v, double Side::*m) {
      std::vector<double> out;
      for (const Side& s : v) out.push_back(s.*m);
      return out;
    };
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (curl[i].mibps <= 0) continue;
      rate.push_back(ours[i].mibps / curl[i].mibps);
      cpu.push_back(curl[i].cpu > 0 ? ours[i].cpu / curl[i].cpu : 0);
      char key[32];
      std::snprintf(key, sizeof(key), "_pair%02zu", rate.size());
      state.counters[kind + key + "_ratio"] = rate.back();
      state.counters[kind + key + "_cpu_ratio"] = cpu.back();
      state.counters[kind + key + "_ours_stolen_ms"] = ours[i].stolen * 1000;
      state.counters[kind + key + "_curl_stolen_ms"] = curl[i].stolen * 1000;
      state.counters[kind + key + "_ours_server_ms"] = ours[i].server * 1000;
      state.counters[kind + key + "_curl_server_ms"] = curl[i].server * 1000;
    }
    auto put = [&](const std::string& name, const std::vector<double>& v) {
      Figures f = figures(v);
      state.counters[kind + "_" + name + "_median"] = f.median;
      state.counters[kind + "_" + name + "_min"] = f.min;
      state.counters[kind + "_" + name + "_max"] = f.max;
    };
    put("ratio", rate);
    put("cpu_ratio", cpu);
    for (const auto& [side, v] : {std::pair{"ours", &ours}, std::pair{"curl", &curl}}) {
      put(std::string(side) + "_MiBps", column(*v, &Side::mibps));
      state.counters[kind + "_" + side + "_cpu_s"] = figures(column(*v, &Side::cpu)).median;
      state.counters[kind + "_" + side + "_faults"] = figures(column(*v, &Side::faults)).median;
      state.counters[kind + "_" + side + "_switches"] = figures(column(*v, &Side::switches)).median;
      state.counters[kind + "_" + side + "_server_cpu_s"] = figures(column(*v, &Side::server)).median;
    }
  }
};

bool ready(benchmark::State& state) {
  // The client connects through the session sockets, as in the program.
  httpd::installClientSockets();
  if (have("curl") && have("nginx") && have("taskset")) return true;
  state.SkipWithError("curl, nginx or taskset missing");
  return false;
}

// The environment's QN_BENCH_ROUNDS sets the pairs of each kind.
int roundsOf(benchmark::State& state) {
  int n = coreFromEnv("QN_BENCH_ROUNDS", static_cast<int>(state.range(0)));
  return n > 0 ? n : 1;
}

// 100 MiB from nginx: curl to /dev/null beside ours into memory, and
// curl to a file beside ours streaming to a file.
void BM_Download100MiB_OursVsCurl(benchmark::State& state) {
  if (!ready(state)) return;
  int rounds = roundsOf(state);
  wwwFile("big.bin", BIG, 'd');
  Nginx nginx;
  serverPid = nginx.pid();
  std::string url = "http://127.0.0.1:" + std::to_string(nginx.port) + "/big.bin";
  std::string target = (scratch() / "download.bin").string();
  for (auto _ : state) {
    Pairs mem, file;
    bool whole = true;
    for (int round = 0; round < rounds; ++round) {
      mem.round(
          round,
          [&] {
            std::size_t got = 0;
            Side s = oursSide([&] {
              net::Http h(url);
              h.onBytesData = [&](const std::string& d) { got = d.size(); };
              h.request(false);
            });
            whole = whole && got == BIG;
            return s;
          },
          [&] { return curlSide("-o /dev/null " + url); });
      file.round(
          round,
          [&] {
            Side s = oursSide([&] {
              net::Http h(url);
              h.downloadTo = sys::io::File::write(target);
              h.request(false);
              h.downloadTo->close();
            });
            whole = whole && fs::file_size(target) == BIG;
            return s;
          },
          [&] { return curlSide("-o " + target + " " + url); });
    }
    if (!whole) state.SkipWithError("short download");
    mem.report(state, "mem");
    file.report(state, "file");
  }
}
BENCHMARK(BM_Download100MiB_OursVsCurl)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 100 MiB put to nginx, which takes it whole before it answers: curl from
// the file, ours from memory.
void BM_Upload100MiB_OursVsCurl(benchmark::State& state) {
  if (!ready(state)) return;
  int rounds = roundsOf(state);
  fs::path file = wwwFile("big.bin", BIG, 'd');
  std::string body;
  {
    std::ifstream in(file, std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), {});
  }
  Nginx nginx;
  serverPid = nginx.pid();
  std::string url = "http://127.0.0.1:" + std::to_string(nginx.port) + "/upload/big.bin";
  auto stored = [&] { return fs::file_size(scratch() / "nginx/put/upload/big.bin") == BIG; };
  for (auto _ : state) {
    Pairs up;
    bool taken = true;
    for (int round = 0; round < rounds; ++round) {
      up.round(
          round,
          [&] {
            int status = 0;
            // The body is the caller's, made before; it moves into the
            // request, and back out for the next round: a fresh copy each
            // round would take 100 MiB of fresh pages just before nginx
            // needs as many for the file, which curl's side never does.
            Side s = oursSide([&] {
              net::Http h(url, std::string("PUT"));
              h.setPostBytes(std::move(body));
              h.onStatus = [&](int code) { status = code; };
              h.request(true);
              if (h.postBytes) body = std::move(*h.postBytes);
            });
            taken = taken && body.size() == BIG;
            taken = taken && (status == 201 || status == 204) && stored();
            return s;
          },
          [&] {
            Side s = curlSide("-o /dev/null -H 'Expect:' -T " + file.string() + " " + url);
            taken = taken && s.mibps > 0 && stored();
            return s;
          });
    }
    if (!taken) state.SkipWithError("upload refused");
    up.report(state, "up");
  }
}
BENCHMARK(BM_Upload100MiB_OursVsCurl)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
