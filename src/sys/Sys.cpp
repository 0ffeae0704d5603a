#include "sys/Sys.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "rt/Error.h"
#include "rt/Turn.h"
#include "sys/thread/Thread.h"

extern char** environ;

namespace sys {

namespace {

std::mutex stateMutex;
std::vector<std::string> programArgs;
bool argsSet = false;
Sys::UrlOpener urlOpener;

[[noreturn]] void fail(const std::string& what, int err) { throw rt::Error(what + ": " + std::strerror(err)); }

pid_t spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) fail("Can't run " + program, err);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  {
    rt::Waiting waiting;  // a command may run for long
    rt::mayBlock();
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) fail("Can't wait for process " + std::to_string(pid), errno);
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void openWithDesktop(const std::string& url) {
  pid_t pid = spawn("xdg-open", {url});
  // Reaped in the background: the opener may stay until the browser is up.
  std::thread([pid] {
    int status = 0;
    rt::mayBlock();
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

void Sys::setArgs(int argc, char** argv) {
  std::lock_guard lock(stateMutex);
  if (argsSet) throw rt::Error("The program arguments are already set");
  argsSet = true;
  for (int i = 1; i < argc; ++i) programArgs.emplace_back(argv[i]);
}

std::vector<std::string> Sys::args() {
  std::lock_guard lock(stateMutex);
  return programArgs;
}

std::optional<std::string> Sys::getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void Sys::putEnv(const std::string& name, const std::optional<std::string>& value) {
  int rc = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  if (rc != 0) fail("Can't set environment variable " + name, errno);
}

double Sys::time() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double Sys::stamp() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sys::sleep(double seconds) { thread::Thread::sleep(seconds); }

std::string Sys::systemName() { return "Linux"; }

void Sys::exit(int code) { std::exit(code); }

int Sys::command(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) throw rt::Error("Can't run an empty command");
  return waitFor(spawn(program, args));
}

std::string Sys::programPath() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) fail("Can't find the program path", errno);
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string Sys::getCwd() {
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) fail("Can't get the working directory", errno);
  std::string out(cwd);
  std::free(cwd);
  if (out.empty() || out.back() != '/') out.push_back('/');
  return out;
}

void Sys::setCwd(const std::string& path) {
  if (::chdir(path.c_str()) != 0) fail("Can't change the working directory to " + path, errno);
}

io::FileOutput& Sys::stdout() {
  static io::FileOutput out(::stdout, "<stdout>");
  return out;
}

io::FileOutput& Sys::stderr() {
  static io::FileOutput err(::stderr, "<stderr>");
  return err;
}

void Sys::openURL(const std::string& url) {
  // A leading "-" would reach xdg-open as an option rather than as the URL.
  if (url.empty() || url[0] == '-') throw rt::Error("Invalid URL: " + url);
  UrlOpener opener;
  {
    std::lock_guard lock(stateMutex);
    opener = urlOpener;
  }
  if (opener)
    opener(url);
  else
    openWithDesktop(url);
}

Sys::UrlOpener Sys::setUrlOpener(UrlOpener opener) {
  std::lock_guard lock(stateMutex);
  std::swap(urlOpener, opener);
  return opener;
}

}  // namespace sys
