// Loopback benchmarks of the web server and the HTTP client, each beside
// an established tool in the same run: wrk against our server and against
// Debian's nginx (one worker) serving the same 4 KB file; many idle
// keep-alive connections and slow clients while ordinary requests go on;
// 100 MB down- and uploads by our client and by curl against nginx. Everything talks to
// 127.0.0.1 only and ends by itself. Without wrk, nginx or curl the
// comparison that needs it is skipped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hlua/LuaManager.h"
#include "httpd/WebServer.h"
#include "net/Http.h"
#include "nme/app/Headless.h"
#include "rt/Trace.h"
#include "sys/io/File.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

fs::path benchDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "qn-net-bench";
    fs::create_directories(d / "www");
    std::string file(4096, 'x');
    std::ofstream(d / "www" / "file4k.txt", std::ios::binary) << file;
    return d;
  }();
  return dir;
}

// The output of a command.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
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

// Our server over the bench folder on 127.0.0.1, on a thread of its own.
class OurServer {
 public:
  explicit OurServer(int maxSockPerThread = 64, std::shared_ptr<hlua::LuaManager> manager = nullptr) {
    rt::setTraceHandler([](const rt::Dynamic&, const rt::PosInfos&) {});
    server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, (benchDir() / "www").string(), manager);
    server->maxSockPerThread = maxSockPerThread;
    server->numConnections = 1024;
    t_ = std::thread([s = server] { s->start(); });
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

// nginx with one worker over the same folder, on a free port.
class Nginx {
 public:
  Nginx() {
    fs::path dir = benchDir() / "nginx";
    fs::create_directories(dir);
    {
      sys::net::Socket probe;
      probe.bind(sys::net::Host("127.0.0.1"), 0);
      port = probe.host().port;
    }
    std::ofstream(dir / "nginx.conf")
        << "worker_processes 1;\ndaemon off;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
        << (dir / "error.log").string() << ";\nevents { worker_connections 4096; }\nhttp {\n  access_log "
        << (dir / "access.log").string() << ";\n  client_body_temp_path " << dir.string() << ";\n  proxy_temp_path "
        << dir.string() << ";\n  fastcgi_temp_path " << dir.string() << ";\n  uwsgi_temp_path " << dir.string()
        << ";\n  scgi_temp_path " << dir.string() << ";\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n"
        << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << (benchDir() / "www").string()
        << ";\n    location /upload { client_max_body_size 0; return 204; }\n  }\n}\n";
    std::string conf = (dir / "nginx.conf").string();
    std::string prefix = dir.string() + "/";
    const char* argv[] = {"nginx", "-p", prefix.c_str(), "-c", conf.c_str(), nullptr};
    if (posix_spawnp(&pid_, "nginx", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    // Ready once it answers.
    for (int i = 0; i < 500; ++i) {
      try {
        sys::net::Socket s;
        s.connect(sys::net::Host("127.0.0.1"), port);
        break;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return pid_ > 0; }
  int port = 0;

 private:
  pid_t pid_ = 0;
};

double toMs(const std::string& value, const std::string& unit) {
  double v = std::stod(value);
  if (unit == "us") return v / 1000;
  if (unit == "s") return v * 1000;
  return v;
}

struct WrkResult {
  double rps = 0, p50 = 0, p90 = 0, p99 = 0;
};

WrkResult wrk(int port, int connections, int seconds, const std::string& path = "/file4k.txt",
              bool newConnections = false) {
  std::string out = run("wrk --latency -t2 -c" + std::to_string(connections) + " -d" + std::to_string(seconds) +
                        "s " + (newConnections ? "-H 'Connection: close' " : "") + "http://127.0.0.1:" +
                        std::to_string(port) + path + " 2>&1");
  WrkResult r;
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.rps = std::stod(m[1]);
  auto pct = [&](const char* p) {
    std::smatch pm;
    if (std::regex_search(out, pm, std::regex(std::string(R"(\s)") + p + R"(%\s+([0-9.]+)(us|ms|s)\b)")))
      return toMs(pm[1], pm[2]);
    return 0.0;
  };
  r.p50 = pct("50");
  r.p90 = pct("90");
  r.p99 = pct("99");
  return r;
}

void report(benchmark::State& state, const WrkResult& r) {
  state.counters["req_per_s"] = r.rps;
  state.counters["p50_ms"] = r.p50;
  state.counters["p90_ms"] = r.p90;
  state.counters["p99_ms"] = r.p99;
}

double nginxRps = 0;

void BM_StaticFile4K_Nginx(benchmark::State& state) {
  if (!have("wrk") || !have("nginx")) {
    state.SkipWithError("wrk or nginx missing");
    return;
  }
  Nginx nginx;
  for (auto _ : state) {
    WrkResult r = wrk(nginx.port, 64, 5);
    nginxRps = r.rps;
    report(state, r);
  }
}
BENCHMARK(BM_StaticFile4K_Nginx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_StaticFile4K_Ours(benchmark::State& state) {
  if (!have("wrk")) {
    state.SkipWithError("wrk missing");
    return;
  }
  OurServer server;
  for (auto _ : state) {
    WrkResult r = wrk(server.port, 64, 5);
    report(state, r);
    if (nginxRps > 0) state.counters["ratio_to_nginx"] = r.rps / nginxRps;
  }
}
BENCHMARK(BM_StaticFile4K_Ours)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Our server and nginx (one worker) over the same folder, in turn in one
// run: a 4 KB and a 1 MB file on kept-alive connections, and the 4 KB file
// with a new connection for every request.
void BM_Static_OursVsNginx(benchmark::State& state, const char* path, bool newConnections) {
  if (!have("wrk") || !have("nginx")) {
    state.SkipWithError("wrk or nginx missing");
    return;
  }
  {
    std::ofstream(benchDir() / "www" / "file1m.bin", std::ios::binary) << std::string(1 << 20, 'm');
  }
  for (auto _ : state) {
    WrkResult n, o;
    {
      Nginx nginx;
      n = wrk(nginx.port, 64, 5, path, newConnections);
    }
    {
      OurServer server;
      o = wrk(server.port, 64, 5, path, newConnections);
    }
    report(state, o);
    state.counters["nginx_req_per_s"] = n.rps;
    state.counters["ratio_to_nginx"] = n.rps > 0 ? o.rps / n.rps : 0;
  }
}
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, keepalive_4k, "/file4k.txt", false)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, keepalive_1m, "/file1m.bin", false)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Static_OursVsNginx, newconnection_4k, "/file4k.txt", true)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A Lua page that writes a line, each request in a session of its own,
// beside the static file in the same run.
void BM_LuaPage_Ours(benchmark::State& state) {
  if (!have("wrk")) {
    state.SkipWithError("wrk missing");
    return;
  }
  std::ofstream(benchDir() / "www" / "page.lua") << "Lib.Web.Response.writeString('hello from ' .. Lib.Web.Request.path)\n";
  nme::app::Headless app(64, 64);
  OurServer server(64, std::make_shared<hlua::LuaManager>());
  for (auto _ : state) {
    WrkResult s = wrk(server.port, 64, 3);
    WrkResult r = wrk(server.port, 64, 5, "/page.lua");
    report(state, r);
    state.counters["static_req_per_s"] = s.rps;
    if (s.rps > 0) state.counters["ratio_to_static"] = r.rps / s.rps;
  }
}
BENCHMARK(BM_LuaPage_Ours)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

long rssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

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
      s.write("GET /file4k.txt HTTP/1.1\r\nConnection: close\r\n\r\n");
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

constexpr std::size_t DOWNLOAD = 100 * 1024 * 1024;

void makeDownload() {
  fs::path p = benchDir() / "www" / "big.bin";
  if (fs::exists(p)) return;
  std::ofstream out(p, std::ios::binary);
  std::string block(1 << 20, 'd');
  for (std::size_t i = 0; i < DOWNLOAD / block.size(); ++i) out << block;
}

// Peak resident memory since the last reset, in KB.
long peakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// 100 MB from nginx (one worker) by curl and by our client, in turn, three
// rounds; the rates are the best round of each. The server is not ours,
// so that it slows neither side.
void BM_Download100MB_OursVsCurl(benchmark::State& state) {
  if (!have("curl") || !have("nginx")) {
    state.SkipWithError("curl or nginx missing");
    return;
  }
  makeDownload();
  Nginx nginx;
  std::string url = "127.0.0.1:" + std::to_string(nginx.port) + "/big.bin";
  for (auto _ : state) {
    double curlBest = 0, oursBest = 0, streamBest = 0;
    long peakGrowth = 0, streamGrowth = 0;
    for (int round = 0; round < 3; ++round) {
      auto t0 = Clock::now();
      run("curl -s -o /dev/null http://" + url);
      curlBest = std::max(curlBest, DOWNLOAD / 1048576.0 / seconds(t0));
      long before = rssKb();
      resetPeak();
      net::Http h(url);
      std::size_t got = 0;
      h.onBytesData = [&](const std::string& d) { got = d.size(); };
      t0 = Clock::now();
      h.request(false);
      double s = seconds(t0);
      peakGrowth = std::max(peakGrowth, peakKb() - before);
      if (got != DOWNLOAD) state.SkipWithError("short download");
      oursBest = std::max(oursBest, DOWNLOAD / 1048576.0 / s);
      // The same body streamed to /dev/null, as curl writes it.
      before = rssKb();
      resetPeak();
      net::Http streamed(url);
      streamed.downloadTo = sys::io::File::write("/dev/null");
      t0 = Clock::now();
      streamed.request(false);
      streamBest = std::max(streamBest, DOWNLOAD / 1048576.0 / seconds(t0));
      streamGrowth = std::max(streamGrowth, peakKb() - before);
    }
    state.counters["curl_MB_per_s"] = curlBest;
    state.counters["ours_MB_per_s"] = oursBest;
    state.counters["ratio_to_curl"] = oursBest / curlBest;
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowth) / 1024;
    state.counters["stream_MB_per_s"] = streamBest;
    state.counters["stream_ratio_to_curl"] = streamBest / curlBest;
    state.counters["stream_peak_growth_MB"] = static_cast<double>(streamGrowth) / 1024;
  }
}
BENCHMARK(BM_Download100MB_OursVsCurl)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 100 MB posted to nginx, which reads and drops the body: curl and ours in
// turn, three rounds.
void BM_Upload100MB_OursVsCurl(benchmark::State& state) {
  if (!have("curl") || !have("nginx")) {
    state.SkipWithError("curl or nginx missing");
    return;
  }
  makeDownload();
  Nginx nginx;
  std::string url = "127.0.0.1:" + std::to_string(nginx.port) + "/upload";
  std::string body;
  {
    std::ifstream in(benchDir() / "www" / "big.bin", std::ios::binary);
    body.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (auto _ : state) {
    double curlBest = 0, oursBest = 0;
    for (int round = 0; round < 3; ++round) {
      auto t0 = Clock::now();
      run("curl -s -o /dev/null -H 'Expect:' --data-binary @" + (benchDir() / "www" / "big.bin").string() +
          " http://" + url);
      curlBest = std::max(curlBest, DOWNLOAD / 1048576.0 / seconds(t0));
      net::Http h(url);
      h.setPostBytes(body);
      int status = 0;
      h.onStatus = [&](int code) { status = code; };
      t0 = Clock::now();
      h.request(true);
      double s = seconds(t0);
      if (status != 204) state.SkipWithError("upload refused");
      oursBest = std::max(oursBest, DOWNLOAD / 1048576.0 / s);
    }
    state.counters["curl_MB_per_s"] = curlBest;
    state.counters["ours_MB_per_s"] = oursBest;
    state.counters["ratio_to_curl"] = oursBest / curlBest;
  }
}
BENCHMARK(BM_Upload100MB_OursVsCurl)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
