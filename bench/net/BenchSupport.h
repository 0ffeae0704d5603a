// What the loopback benchmarks share: a scratch folder of their own, nginx
// with one worker over a folder, pinning to a core, and the figures of
// several rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../Figures.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

extern char** environ;

namespace qnbench {

namespace fs = std::filesystem;

// The core the clients (curl, wrk, ours) run on, and the one the servers
// (nginx, ours) run on: the same for the anchor and for us. The
// environment's QN_BENCH_CLIENT_CORE and QN_BENCH_SERVER_CORE choose others.
inline int coreFromEnv(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : otherwise;
}
inline const int CLIENT_CORE = coreFromEnv("QN_BENCH_CLIENT_CORE", 1);
inline const int SERVER_CORE = coreFromEnv("QN_BENCH_SERVER_CORE", 0);

inline bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The output of a command.
inline std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A fresh folder for this run, in memory where the system has such a place
// (uploads are written there), removed at exit.
inline const fs::path& scratch() {
  static const fs::path dir = [] {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "qn-net-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    // nginx's worker runs as another user when started by root.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    static struct Remove {
      fs::path p;
      ~Remove() {
        std::error_code ec;
        fs::remove_all(p, ec);
      }
    } remove{pattern};
    return fs::path(pattern);
  }();
  return dir;
}

inline fs::path www() {
  fs::path d = scratch() / "www";
  fs::create_directories(d);
  return d;
}

// A file of size bytes under www(), made once.
inline fs::path wwwFile(const std::string& name, std::size_t size, char fill) {
  fs::path p = www() / name;
  if (fs::exists(p) && fs::file_size(p) == size) return p;
  std::ofstream out(p, std::ios::binary);
  std::string block(std::min<std::size_t>(size, 1 << 20), fill);
  for (std::size_t left = size; left > 0;) {
    std::size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return p;
}

inline int freePort() {
  sys::net::Socket probe;
  probe.bind(sys::net::Host("127.0.0.1"), 0);
  return probe.host().port;
}

// nginx with one worker on SERVER_CORE over www(), on a free port of
// 127.0.0.1. PUT under /upload/ is taken whole (into a file that the next
// PUT replaces) before the answer, so that an upload is timed to its end.
class Nginx {
 public:
  // With lua, the Lua module is loaded and /page.lua answers as the Lua
  // page benchmark's page does.
  explicit Nginx(bool lua = false) {
    fs::path dir = scratch() / "nginx";
    fs::create_directories(dir / "put");
    // Where the worker writes what is put.
    fs::permissions(dir / "put", fs::perms::all);
    port = freePort();
    std::string d = dir.string();
    std::ofstream(dir / "nginx.conf")
        << (lua ? "load_module /usr/lib/nginx/modules/ndk_http_module.so;\n"
                  "load_module /usr/lib/nginx/modules/ngx_http_lua_module.so;\n"
                : "")
        << "worker_processes 1;\ndaemon off;\npid " << d << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << d << "/put;\n  proxy_temp_path " << d << ";\n  fastcgi_temp_path " << d
        << ";\n  uwsgi_temp_path " << d << ";\n  scgi_temp_path " << d << ";\n"
        << "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n"
        << "  server {\n    listen 127.0.0.1:" << port << " backlog=4096;\n    root " << www().string() << ";\n"
        << (lua ? "    location = /page.lua { default_type text/html;"
                  " content_by_lua_block { ngx.print(\"hello from \" .. ngx.var.uri) } }\n"
                : "")
        << "    location /upload/ { root " << d << "/put; client_max_body_size 0; client_body_buffer_size 1m;"
        << " dav_methods PUT; create_full_put_path on; }\n  }\n}\n";
    std::string conf = (dir / "nginx.conf").string();
    std::string prefix = d + "/";
    std::string core = std::to_string(SERVER_CORE);
    const char* argv[] = {"taskset", "-c", core.c_str(), "nginx", "-p", prefix.c_str(), "-c", conf.c_str(), nullptr};
    if (posix_spawnp(&pid_, "taskset", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    // Ready once it answers.
    for (int i = 0; pid_ > 0 && i < 500; ++i) {
      try {
        sys::net::Socket s;
        s.connect(sys::net::Host("127.0.0.1"), port);
        return;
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
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  bool ok() const { return pid_ > 0; }
  // The master process (taskset runs nginx in its own place).
  pid_t pid() const { return pid_; }
  int port = 0;

 private:
  pid_t pid_ = 0;
};

// The CPU seconds (user and system) a process and its children have taken
// so far, from /proc: nginx's master and its worker.
inline double processSeconds(pid_t pid) {
  if (pid <= 0) return 0;
  std::vector<std::string> pids{std::to_string(pid)};
  std::ifstream children("/proc/" + pids[0] + "/task/" + pids[0] + "/children");
  for (std::string c; children >> c;) pids.push_back(c);
  double ticks = 0;
  for (const std::string& p : pids) {
    std::ifstream in("/proc/" + p + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The fields after the command's closing parenthesis: utime and stime
    // are the 12th and 13th.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    for (int i = 1; i <= 13 && fields >> f; ++i)
      if (i >= 12) ticks += std::stod(f);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The CPU seconds (user and system) this process's threads have taken so far.
inline double ownSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

// The calling thread on one core while it lives; threads it starts inherit it.
class Pinned {
 public:
  explicit Pinned(int core) {
    pthread_getaffinity_np(pthread_self(), sizeof(old_), &old_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
  }
  ~Pinned() { pthread_setaffinity_np(pthread_self(), sizeof(old_), &old_); }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;

 private:
  cpu_set_t old_;
};

// Median and spread of the rounds' figures.

// Peak resident memory since the last reset, and the current one, in KB.
inline long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::size_t k = std::char_traits<char>::length(key);
  while (std::getline(in, line))
    if (line.compare(0, k, key) == 0) return std::stol(line.substr(k));
  return 0;
}
inline long rssKb() { return statusKb("VmRSS:"); }

// How far the resident size of a process rises above where it was while
// work() runs, in KB: measured in a child of this process, whose peak is
// reset first. No thread may be running here.
inline long peakGrowthKb(const std::function<void()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Free memory the allocator still holds would be taken again unseen;
    // the peak starts from here.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = rssKb();
    work();
    long growth = std::max(statusKb("VmHWM:"), rssKb()) - before;
    [[maybe_unused]] ssize_t n = ::write(fds[1], &growth, sizeof(growth));
    ::_exit(0);
  }
  ::close(fds[1]);
  long growth = -1;
  if (pid < 0 || ::read(fds[0], &growth, sizeof(growth)) != sizeof(growth)) growth = -1;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return growth;
}

}  // namespace qnbench
