#pragma once

// Runs a sweep of calls over reflected classes, each class in a child
// process of its own, so that a crash fails the test and names the call that
// made it; an error raised to the script is the expected answer. The child
// writes each call to the parent before it makes it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "registry/ReachedClasses.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace childsweep {

using qntest::reached;

// The reached classes by name.
inline std::vector<const rt::ClassInfo*> reachedClasses() {
  std::vector<const rt::ClassInfo*> classes;
  for (const rt::ClassInfo* c : rt::ClassInfo::all())
    if (reached(c->name())) classes.push_back(c);
  std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
  return classes;
}

// Where the child writes the call in progress: when the child dies, the
// last line names the call.
inline int g_progress = -1;

inline void announce(const std::string& what) {
  std::string line = what + "\n";
  const char* p = line.data();
  std::size_t left = line.size();
  while (left) {
    ssize_t n = ::write(g_progress, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// A line that starts a sequence of calls, not a call.
inline constexpr std::string_view SEQUENCE = "== ";

inline void startSequence(const std::string& what) { announce(std::string(SEQUENCE) + what); }

// One call, announced; whether it raised.
template <class F>
bool attempt(const std::string& what, F&& f) {
  announce(what);
  try {
    f();
  } catch (...) {
    // An error the script can catch: what a wrong value should give.
    return true;
  }
  return false;
}

inline std::vector<const rt::Member*> instanceMembers(const rt::ClassInfo& c) {
  std::set<std::string> seen;
  std::vector<const rt::Member*> out;
  for (const rt::ClassInfo* k = &c; k; k = k->super())
    for (const rt::Member& m : k->ownMembers())
      if (!m.isStatic && seen.insert(m.name).second) out.push_back(c.find(m.name));
  return out;
}

inline std::shared_ptr<rt::Object> fresh(const rt::ClassInfo& c) { return qntest::freshObject(c); }

inline int arityOf(const rt::Member& m) { return m.arity < 0 ? 2 : m.arity; }

// A method called with `value` for every argument; whether it raised.
inline bool callWith(const std::string& what, const rt::Member& m, rt::Object* self, const rt::Dynamic& value) {
  return attempt(what, [&] {
    std::vector<rt::Dynamic> args(static_cast<std::size_t>(arityOf(m)), value);
    m.invoke(self, rt::DynamicArgs(args.data(), args.size()));
  });
}

// The values a numeric field is written with.
struct Extreme {
  const char* name;
  double value;
};

inline const Extreme EXTREMES[] = {
    {"0", 0},
    {"-1", -1},
    {"2^31-1", 2147483647.0},
    {"-2^31", -2147483648.0},
    {"1e300", 1e300},
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
};

inline std::vector<const rt::Member*> methodsOf(const std::vector<const rt::Member*>& members) {
  std::vector<const rt::Member*> out;
  for (const rt::Member* m : members)
    if (m->kind == rt::MemberKind::Method) out.push_back(m);
  return out;
}

// One class's sweep in a child, as the parent follows it.
struct Child {
  const rt::ClassInfo* cls = nullptr;
  pid_t pid = -1;
  int progress = -1;
  std::string last, buffer;
  std::size_t calls = 0, sequences = 0;
  std::chrono::steady_clock::time_point deadline;
};

inline Child start(const rt::ClassInfo& c, const std::function<void(const rt::ClassInfo&)>& sweep, int seconds) {
  Child child;
  child.cls = &c;
  int fds[2];
  if (::pipe(fds) != 0) return child;
  std::fflush(nullptr);
  child.pid = ::fork();
  if (child.pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the test, whatever ends it
    ::close(fds[0]);
    g_progress = fds[1];
    // What the engine prints about refused values is not the test's output.
    if (int null = ::open("/dev/null", O_WRONLY); null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // A request for gigabytes fails here instead of taking the machine
    // (not under AddressSanitizer or ThreadSanitizer, whose shadow memory is
    // reserved already and would leave no room for anything).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit limit{rlim_t(6) << 30, rlim_t(6) << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    sweep(c);
    announce("#done");
    ::_exit(0);
  }
  ::close(fds[1]);
  child.progress = fds[0];
  child.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  return child;
}

// Reads what the child wrote; false once its pipe has closed.
inline bool follow(Child& child) {
  char chunk[8192];
  const ssize_t n = ::read(child.progress, chunk, sizeof chunk);
  if (n <= 0) return false;
  child.buffer.append(chunk, static_cast<std::size_t>(n));
  for (auto nl = child.buffer.find('\n'); nl != std::string::npos; nl = child.buffer.find('\n')) {
    child.last = child.buffer.substr(0, nl);
    child.buffer.erase(0, nl + 1);
    ++(child.last.rfind(SEQUENCE, 0) == 0 ? child.sequences : child.calls);
  }
  return true;
}

// The child's end: empty when it ran to the end, else what ended it and in
// which call.
inline std::string finish(Child& child, bool timedOut, int seconds) {
  if (timedOut) ::kill(child.pid, SIGKILL);
  ::close(child.progress);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (!timedOut && child.last == "#done" && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    --child.calls;
    return "";
  }
  if (timedOut) return "still running after " + std::to_string(seconds) + " s, in " + child.last;
  if (WIFSIGNALED(status)) return std::string(strsignal(WTERMSIG(status))) + " in " + child.last;
  return "exit " + std::to_string(WEXITSTATUS(status)) + " after " + child.last;
}

// Every class's sweep, a few children side by side, started and followed
// from this thread alone, so that no other thread of the parent holds a
// lock at a fork. A child that dies or outlives `seconds` fails the test.
struct Count {
  std::size_t classes = 0, calls = 0, sequences = 0;
};

inline Count runEach(const std::vector<const rt::ClassInfo*>& classes,
                           const std::function<void(const rt::ClassInfo&)>& sweep, int seconds) {
  cpu_set_t cores;
  const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  const std::size_t lanes = std::clamp<std::size_t>(static_cast<std::size_t>(usable), 1, 4);
  std::vector<Child> running;
  std::size_t next = 0;
  Count count;
  while (next < classes.size() || !running.empty()) {
    while (running.size() < lanes && next < classes.size()) {
      running.push_back(start(*classes[next++], sweep, seconds));
      if (running.back().pid < 0) {
        ADD_FAILURE() << running.back().cls->name() << ": no child";
        running.pop_back();
      }
    }
    std::vector<pollfd> fds;
    for (const Child& c : running) fds.push_back({c.progress, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 200);
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = running.size(); i-- > 0;) {
      Child& c = running[i];
      bool open = true;
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) open = follow(c);
      const bool late = open && now > c.deadline;
      if (open && !late) continue;
      const std::string failure = finish(c, late, seconds);
      EXPECT_TRUE(failure.empty()) << c.cls->name() << ": " << failure;
      count.calls += c.calls;
      count.sequences += c.sequences;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return count;
}

// The sweep over every reached class, each in its child; or, where the
// environment variable `only` names a class, that class's calls in this
// process, in a debugger's reach, each printed before it is made.
inline Count sweepAll(const char* only, const std::function<void(const rt::ClassInfo&)>& sweep, int seconds) {
  if (const char* name = std::getenv(only)) {
    const rt::ClassInfo* c = rt::ClassInfo::byName(name);
    EXPECT_NE(c, nullptr) << name;
    if (c) {
      g_progress = 2;
      sweep(*c);
    }
    return {};
  }
  const std::vector<const rt::ClassInfo*> classes = reachedClasses();
  EXPECT_GT(classes.size(), 300u);
  Count count = runEach(classes, sweep, seconds);
  count.classes = classes.size();
  return count;
}

}  // namespace childsweep
