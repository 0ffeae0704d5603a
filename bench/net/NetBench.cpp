// Loopback benchmarks of the web server, each beside an established tool
// in the same run: wrk against our server and against Debian's nginx (one
// worker) serving the same folder, the servers on one core and wrk on
// another; many idle keep-alive connections and slow clients while
// ordinary requests go on; a Lua page beside nginx's Lua module. The HTTP
// client's benchmarks are in ClientBench.cpp. Everything talks to
// 127.0.0.1 only and ends by itself; without wrk or nginx the comparison
// that needs it is skipped. bench/httpd/run.sh prints the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "hlua/LuaManager.h"
#include "httpd/WebServer.h"
#include "nme/app/Headless.h"
#include "rt/Trace.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace {

using namespace qnbench;
using Clock = std::chrono::steady_clock;

void makeFiles() {
  wwwFile("file4k.txt", 4096, 'x');
  wwwFile("file1m.bin", 1 << 20, 'm');
}

// Our access log goes to standard output, as the benchmark's report does:
// while a server runs, that log goes nowhere.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Our server over www() on 127.0.0.1, on a thread of its own; with pinned,
// it and every thread it starts run on SERVER_CORE, as nginx does.
class OurServer {
 public:
  explicit OurServer(int maxSockPerThread = 64, std::shared_ptr<hlua::LuaManager> manager = nullptr,
                     bool pinned = false) {
    makeFiles();
    rt::setTraceHandler([](const rt::Dynamic&, const rt::PosInfos&) {});
    // The pages' sessions know their server through its service, as in the program.
    httpd::installWebService();
    server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, www().string(), manager);
    server->maxSockPerThread = maxSockPerThread;
    server->numConnections = 1024;
    t_ = std::thread([s = server, pinned] {
      std::optional<Pinned> pin;
      if (pinned) pin.emplace(SERVER_CORE);
      s->start();
    });
    while (server->boundPort() == 0 || !server->sock()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    port = server->boundPort();
  }
  ~OurServer() {
    server->shutdown();
    t_.join();
  }
  std::shared_ptr<httpd::WebServer> server;
  int port = 0;

 private:
  QuietStdout quiet_;
  std::thread t_;
};

double toMs(const std::string& value, const std::string& unit) {
  double v = std::stod(value);
  if (unit == "us") return v / 1000;
  if (unit == "s") return v * 1000;
  return v;
}

struct WrkResult {
  double rps = 0, p50 = 0, p90 = 0, p99 = 0;
  long requests = 0;
  long errors = 0;  // connect, read, write, time-out errors and non-2xx answers
};

// wrk on CLIENT_CORE, one thread.
WrkResult wrk(int port, int connections, int seconds, const std::string& path, bool newConnections = false) {
  std::string out = run("taskset -c " + std::to_string(CLIENT_CORE) + " wrk --latency -t1 -c" +
                        std::to_string(connections) + " -d" + std::to_string(seconds) + "s " +
                        (newConnections ? "-H 'Connection: close' " : "") + "http://127.0.0.1:" +
                        std::to_string(port) + path + " 2>&1");
  WrkResult r;
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.rps = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex(R"((\d+) requests in)"))) r.requests = std::stol(m[1]);
  auto pct = [&](const char* p) {
    std::smatch pm;
    if (std::regex_search(out, pm, std::regex(std::string(R"(\s)") + p + R"(%\s+([0-9.]+)(us|ms|s)\b)")))
      return toMs(pm[1], pm[2]);
    return 0.0;
  };
  r.p50 = pct("50");
  r.p90 = pct("90");
  r.p99 = pct("99");
  if (std::regex_search(out, m, std::regex(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))")))
    for (int i = 1; i <= 4; ++i) r.errors += std::stol(m[i]);
  if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses: (\d+))"))) r.errors += std::stol(m[1]);
  return r;
}

// Our server and nginx (one worker) over the same folder, each on the same
// core, in turn in one run, rounds times (who goes first alternating): a
// 4 KB and a 1 MB file on kept-alive connections, and with a new
// connection for every request. The request rates are the medians of the
// rounds. Beside them, each server's CPU time per request (ours: this
// process, whose other threads wait meanwhile; nginx: its master and
// worker) and the median and range of the rounds' ratios of ours to
// nginx's: where wrk's core is the limit, as with large files, the rates
// tell less than what each answer cost its server.
void BM_Static_OursVsNginx(benchmark::State& state, const char* path, bool newConnections) {
  if (!have("wrk") || !have("nginx") || !have("taskset")) {
    state.SkipWithError("wrk, nginx or taskset missing");
    return;
  }
  makeFiles();
  int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<double> n, o, nCost, oCost, costRatio;
    long errors = 0;
    // CPU microseconds per request.
    auto perRequest = [](double seconds, const WrkResult& r) { return r.requests > 0 ? seconds * 1e6 / r.requests : 0; };
    for (int round = 0; round < rounds; ++round) {
      auto theirs = [&] {
        Nginx nginx;
        double before = processSeconds(nginx.pid());
        WrkResult r = wrk(nginx.port, 64, 4, path, newConnections);
        n.push_back(r.rps);
        nCost.push_back(perRequest(processSeconds(nginx.pid()) - before, r));
      };
      auto ours = [&] {
        OurServer server(64, nullptr, true);
        double before = ownSeconds();
        WrkResult r = wrk(server.port, 64, 4, path, newConnections);
        o.push_back(r.rps);
        oCost.push_back(perRequest(ownSeconds() - before, r));
        errors += r.errors;
      };
      if (round % 2 == 0) {
        theirs();
        ours();
      } else {
        ours();
        theirs();
      }
      if (nCost.back() > 0) costRatio.push_back(oCost.back() / nCost.back());
    }
    Figures fn = figures(n), fo = figures(o), fc = figures(costRatio);
    state.counters["ours_cpu_us_per_req"] = figures(oCost).median;
    state.counters["nginx_cpu_us_per_req"] = figures(nCost).median;
    state.counters["cost_ratio_median"] = fc.median;
    state.counters["cost_ratio_min"] = fc.min;
    state.counters["cost_ratio_max"] = fc.max;
    state.counters["ours_req_per_s"] = fo.median;
    state.counters["ours_spread_pct"] = fo.spreadPct();
    state.counters["nginx_req_per_s"] = fn.median;
    state.counters["nginx_spread_pct"] = fn.spreadPct();
    state.counters["ratio_to_nginx"] = fn.median > 0 ? fo.median / fn.median : 0;
    state.counters["ours_errors"] = static_cast<double>(errors);
  }
}
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, keepalive_4k, "/file4k.txt", false)
    ->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, keepalive_1m, "/file1m.bin", false)
    ->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, newconnection_4k, "/file4k.txt", true)
    ->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, newconnection_1m, "/file1m.bin", true)
    ->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A Lua page that writes a line, each request in a session of its own,
// beside nginx with its Lua module answering the same line from
// content_by_lua_block, in turn in one run, rounds times, each server on
// SERVER_CORE and wrk (64 or 1,000 connections) on CLIENT_CORE. Our server
// has room for every connection (polling threads of 128, which take
// connections in turn). The rates and p99 latencies are the medians of the
// rounds.
void BM_LuaPage_OursVsNginxLua(benchmark::State& state) {
  if (!have("wrk") || !have("nginx") || !have("taskset")) {
    state.SkipWithError("wrk, nginx or taskset missing");
    return;
  }
  if (!fs::exists("/usr/lib/nginx/modules/ngx_http_lua_module.so")) {
    state.SkipWithError("nginx's Lua module missing (libnginx-mod-http-lua)");
    return;
  }
  std::ofstream(www() / "page.lua") << "Lib.Web.Response.writeString('hello from ' .. Lib.Web.Request.path)\n";
  nme::app::Headless app(64, 64);
  int rounds = static_cast<int>(state.range(0));
  int connections = static_cast<int>(state.range(1));
  for (auto _ : state) {
    std::vector<double> n, o, np99, op99;
    long errors = 0, nginxErrors = 0;
    for (int round = 0; round < rounds; ++round) {
      {
        Nginx nginx(true);
        WrkResult r = wrk(nginx.port, connections, 4, "/page.lua");
        n.push_back(r.rps);
        np99.push_back(r.p99);
        nginxErrors += r.errors;
      }
      {
        OurServer server(128, std::make_shared<hlua::LuaManager>(), true);
        WrkResult r = wrk(server.port, connections, 4, "/page.lua");
        o.push_back(r.rps);
        op99.push_back(r.p99);
        errors += r.errors;
      }
    }
    Figures fn = figures(n), fo = figures(o), fnp = figures(np99), fop = figures(op99);
    state.counters["ours_req_per_s"] = fo.median;
    state.counters["ours_min"] = fo.min;
    state.counters["ours_max"] = fo.max;
    state.counters["ours_p99_ms"] = fop.median;
    state.counters["ours_p99_max_ms"] = fop.max;
    state.counters["ours_errors"] = static_cast<double>(errors);
    state.counters["nginx_req_per_s"] = fn.median;
    state.counters["nginx_min"] = fn.min;
    state.counters["nginx_max"] = fn.max;
    state.counters["nginx_p99_ms"] = fnp.median;
    state.counters["nginx_errors"] = static_cast<double>(nginxErrors);
    state.counters["ratio_to_nginx_lua"] = fn.median > 0 ? fo.median / fn.median : 0;
  }
}
BENCHMARK(BM_LuaPage_OursVsNginxLua)
    ->Args({3, 64})
    ->Args({3, 1000})
    ->ArgNames({"rounds", "connections"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// 1,000 idle keep-alive connections and 100 clients that send their request
// one byte a second, while ordinary requests on fresh connections go on.
void BM_IdleAndSlowClients(benchmark::State& state) {
  OurServer server(256);
  for (auto _ : state) {
    long before = rssKb();
    std::vector<std::unique_ptr<sys::net::Socket>> idle;
    for (int i = 0; i < 1000; ++i) {
      auto s = std::make_unique<sys::net::Socket>();
      s->setTimeout(5);
      s->connect(sys::net::Host("127.0.0.1"), server.port);
      s->write("GET /file4k.txt HTTP/1.1\r\nHost: b\r\n\r\n");
      std::uint8_t buf[8192];
      int got = 0;
      while (got < 4096) got += s->input().readBytes(buf, 0, sizeof(buf));
      idle.push_back(std::move(s));
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> slow;
    for (int i = 0; i < 100; ++i)
      slow.emplace_back([&] {
        sys::net::Socket s;
        s.connect(sys::net::Host("127.0.0.1"), server.port);
        const std::string req = "GET /file4k.txt HTTP/1.1\r\nHost: slow\r\n\r\n";
        for (std::size_t k = 0; k < req.size() && !stop; ++k) {
          try {
            s.write(req.substr(k, 1));
          } catch (const std::exception&) {
            return;
          }
          for (int w = 0; w < 100 && !stop; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<double> ms;
    auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      auto t0 = Clock::now();
      sys::net::Socket s;
      s.setTimeout(5);
      s.connect(sys::net::Host("127.0.0.1"), server.port);
      s.write("GET /file4k.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
      s.read();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    long during = rssKb();
    state.counters["connections"] = server.server->connectionCount();
    stop = true;
    for (auto& t : slow) t.join();
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    state.counters["requests"] = static_cast<double>(ms.size());
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["rss_growth_MB"] = static_cast<double>(during - before) / 1024;
  }
}
BENCHMARK(BM_IdleAndSlowClients)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
