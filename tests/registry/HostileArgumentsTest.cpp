// What a hostile script can do to the engine through its names: every
// registered constructor, method and property of the classes scripts reach,
// called with values of every wrong kind and in orders that matter (after
// dispose, twice, before set-up). Each class runs in a child process of its
// own, so that a crash fails the test and names the call that made it; an
// error raised to the script is the expected answer.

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nme/Assets.h"
#include "registry/ReachedClasses.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Object.h"
#include "rt/Record.h"

namespace {

using rt::ClassInfo;
using rt::Dynamic;
using rt::Member;
using qntest::reached;

const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

// The wrong kinds, nil first (the first row: what the plain nil sweep did).
struct Kind {
  const char* name;
  std::function<Dynamic()> make;
};

Dynamic cyclicArray() {
  auto a = std::make_shared<rt::Array>();
  a->items.push_back(Dynamic(1));
  a->items.push_back(Dynamic::fromObject(a));  // a leak in a child that ends anyway
  return Dynamic::fromObject(a);
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {"nil", [] { return Dynamic(); }},
      {"true", [] { return Dynamic(true); }},
      {"false", [] { return Dynamic(false); }},
      {"0", [] { return Dynamic(0); }},
      {"-0", [] { return Dynamic(-0.0); }},
      {"2^31", [] { return Dynamic::fromNumber(2147483648.0); }},
      {"-2^31", [] { return Dynamic::fromNumber(-2147483648.0); }},
      {"2^53", [] { return Dynamic::fromNumber(9007199254740992.0); }},
      {"1e300", [] { return Dynamic(1e300); }},
      {"-1e300", [] { return Dynamic(-1e300); }},
      {"inf", [] { return Dynamic(std::numeric_limits<double>::infinity()); }},
      {"-inf", [] { return Dynamic(-std::numeric_limits<double>::infinity()); }},
      {"NaN", [] { return Dynamic(std::nan("")); }},
      {"empty text", [] { return Dynamic(std::string()); }},
      {"1 MB text", [] { return Dynamic(std::string(1 << 20, 'x')); }},
      {"invalid UTF-8", [] { return Dynamic(std::string("\xff\xfe\xc0\x80 \xed\xa0\x80")); }},
      {"table", [] { return rt::makeArray({Dynamic(1), Dynamic("a"), Dynamic()}); }},
      {"record", [] {
         auto r = std::make_shared<rt::Record>();
         r->set("x", Dynamic(1));
         r->set("name", Dynamic("a"));
         return Dynamic::fromObject(r);
       }},
      {"cycle", [] { return cyclicArray(); }},
      {"function", [] { return rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); }); }},
      {"List", [] { return Dynamic::fromObject(std::make_shared<rt::List>()); }},
      {"Point", [] { return Dynamic::fromObject(ClassInfo::byName("nme.geom.Point")->createInstance({})); }},
      {"Mesh", [] { return Dynamic::fromObject(ClassInfo::byName("q3d.entities.Mesh")->createInstance({})); }},
  };
  return table;
}

// QN_HOSTILE_SEED=n gives every member another order of kinds, and so
// other states for the calls after it to meet.
std::size_t hashOf(std::string_view s) {
  static const char* const given = std::getenv("QN_HOSTILE_SEED");
  static const std::size_t seed = given ? std::strtoull(given, nullptr, 10) : 0;
  std::size_t h = 1469598103934665603ull ^ seed;
  for (char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  return h;
}

// The kinds one member is called with: nil, then every other kind in an
// order that differs from member to member, which is how the call of mixed
// kinds spreads them over the arguments.
std::vector<std::size_t> kindsFor(const std::string& member) {
  const std::size_t n = kinds().size();
  std::vector<std::size_t> out = {0};
  // A stride prime to the count walks all kinds before it repeats one.
  const std::size_t h = hashOf(member);
  std::size_t step = 1 + (h >> 17) % (n - 2);
  while (std::gcd(step, n - 1) != 1) ++step;
  for (std::size_t k = h % (n - 1); out.size() < n; k = (k + step) % (n - 1))
    out.push_back(k + 1);
  return out;
}

// The call in progress goes to the parent before it is made: when the child
// dies, the last line names the call.
int g_progress = -1;

void announce(const std::string& what) {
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

template <class F>
void attempt(const std::string& what, F&& f) {
  announce(what);
  try {
    f();
  } catch (...) {
    // An error the script can catch: what a wrong value should give.
  }
}

std::vector<const Member*> instanceMembers(const ClassInfo& c) {
  std::set<std::string> seen;
  std::vector<const Member*> out;
  for (const ClassInfo* k = &c; k; k = k->super())
    for (const Member& m : k->ownMembers())
      if (!m.isStatic && seen.insert(m.name).second) out.push_back(c.find(m.name));
  return out;
}

std::shared_ptr<rt::Object> fresh(const ClassInfo& c) { return qntest::freshObject(c); }

int arityOf(const Member& m) { return m.arity < 0 ? 2 : m.arity; }

// One member with each of its kinds: every argument of that kind, then
// the kinds spread over the arguments; a property or field is written with
// the kind and read back.
void hit(const ClassInfo& c, const Member& m, rt::Object* self) {
  const std::string name = c.name() + (self ? "." : ":") + m.name;
  const std::vector<std::size_t> sample = kindsFor(name);
  if (m.kind == rt::MemberKind::Method) {
    const std::size_t arity = static_cast<std::size_t>(arityOf(m));
    // The values are made inside the call's attempt: making an object may
    // meet what an earlier call set (a static limit, say) and fail.
    for (std::size_t k : sample) {
      attempt(name + "(" + kinds()[k].name + (arity > 1 ? ", ..." : "") + ")", [&] {
        std::vector<Dynamic> args;
        for (std::size_t i = 0; i < arity; ++i) args.push_back(kinds()[k].make());
        m.invoke(self, rt::DynamicArgs(args.data(), args.size()));
      });
    }
    if (arity > 1) {
      auto kindAt = [&](std::size_t i) -> const Kind& { return kinds()[sample[(i + 1) % sample.size()]]; };
      std::string shown;
      for (std::size_t i = 0; i < arity; ++i) shown += (i ? ", " : "") + std::string(kindAt(i).name);
      attempt(name + "(" + shown + ")", [&] {
        std::vector<Dynamic> args;
        for (std::size_t i = 0; i < arity; ++i) args.push_back(kindAt(i).make());
        m.invoke(self, rt::DynamicArgs(args.data(), args.size()));
      });
    }
    return;
  }
  if (m.get) attempt(name + " read", [&] { m.get(self); });
  if (!m.set) return;
  for (std::size_t k : sample) {
    attempt(name + " = " + kinds()[k].name, [&] {
      m.set(self, kinds()[k].make());
      m.get(self);
    });
  }
}

// Everything one class offers, in the orders that matter; runs in the child.
void sweep(const ClassInfo& c) {
  const std::string cls = c.name();
  for (const Member& m : c.ownMembers())
    if (m.isStatic) hit(c, m, nullptr);
  if (!c.canCreate()) return;
  // The constructor with each kind in every place, then spread.
  const std::size_t arity = static_cast<std::size_t>(std::max(c.constructorArity(), 0));
  for (std::size_t k : kindsFor(cls + ".new")) {
    attempt(cls + ".new(" + kinds()[k].name + ", ...)", [&] {
      std::vector<Dynamic> args;
      for (std::size_t i = 0; i < std::max<std::size_t>(arity, 1); ++i) args.push_back(kinds()[k].make());
      c.createInstance(args);
    });
  }
  const auto members = instanceMembers(c);
  // Before set-up and with wrong values: one object takes every member.
  if (auto o = fresh(c)) {
    for (const Member* m : members)
      hit(c, *m, o.get());
  }
  // Twice and after dispose: every method without arguments twice on a new
  // object, then dispose, then every member again.
  if (auto o = fresh(c)) {
    for (const Member* m : members) {
      if (m->kind != rt::MemberKind::Method || arityOf(*m) != 0 || m->name == "dispose") continue;
      for (int round = 0; round < 2; ++round)
        attempt(cls + "." + m->name + "() #" + std::to_string(round + 1), [&] { m->invoke(o.get(), {}); });
    }
    if (const Member* dispose = c.find("dispose"); dispose && dispose->kind == rt::MemberKind::Method) {
      for (int round = 0; round < 2; ++round) {
        std::vector<Dynamic> nils(static_cast<std::size_t>(arityOf(*dispose)));
        attempt(cls + ".dispose() #" + std::to_string(round + 1),
                [&] { dispose->invoke(o.get(), rt::DynamicArgs(nils.data(), nils.size())); });
      }
      for (const Member* m : members) {
        const std::string name = cls + "." + m->name + " after dispose";
        if (m->kind == rt::MemberKind::Method) {
          std::vector<Dynamic> nils(static_cast<std::size_t>(arityOf(*m)));
          attempt(name, [&] { m->invoke(o.get(), rt::DynamicArgs(nils.data(), nils.size())); });
        } else if (m->get) {
          attempt(name, [&] {
            Dynamic v = m->get(o.get());
            if (m->set) m->set(o.get(), v);
          });
        }
      }
    }
  }
}

// One class's sweep in a child, as the parent follows it.
struct Child {
  const ClassInfo* cls = nullptr;
  pid_t pid = -1;
  int progress = -1;
  std::string last, buffer;
  std::size_t calls = 0;
  std::chrono::steady_clock::time_point deadline;
};

constexpr int SECONDS_PER_CLASS = 60;

Child start(const ClassInfo& c) {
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
    // A request for gigabytes fails here instead of taking the machine.
    const rlimit limit{rlim_t(6) << 30, rlim_t(6) << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    sweep(c);
    announce("#done");
    ::_exit(0);
  }
  ::close(fds[1]);
  child.progress = fds[0];
  child.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS_PER_CLASS);
  return child;
}

// Reads what the child wrote; false once its pipe has closed.
bool follow(Child& child) {
  char chunk[8192];
  const ssize_t n = ::read(child.progress, chunk, sizeof chunk);
  if (n <= 0) return false;
  child.buffer.append(chunk, static_cast<std::size_t>(n));
  for (auto nl = child.buffer.find('\n'); nl != std::string::npos; nl = child.buffer.find('\n')) {
    child.last = child.buffer.substr(0, nl);
    child.buffer.erase(0, nl + 1);
    ++child.calls;
  }
  return true;
}

// The child's end: empty when it ran to the end, else what ended it and in
// which call.
std::string finish(Child& child, bool timedOut) {
  if (timedOut) ::kill(child.pid, SIGKILL);
  ::close(child.progress);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  if (!timedOut && child.last == "#done" && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    --child.calls;
    return "";
  }
  if (timedOut) return "still running after " + std::to_string(SECONDS_PER_CLASS) + " s, in " + child.last;
  if (WIFSIGNALED(status)) return std::string(strsignal(WTERMSIG(status))) + " in " + child.last;
  return "exit " + std::to_string(WEXITSTATUS(status)) + " after " + child.last;
}

TEST(HostileArguments, NoCallOfAnyKindEndsTheProgram) {
  // QN_HOSTILE_CLASS=name runs that class's calls in this process, in a
  // debugger's reach, each call printed before it is made.
  if (const char* only = std::getenv("QN_HOSTILE_CLASS")) {
    const ClassInfo* c = ClassInfo::byName(only);
    ASSERT_NE(c, nullptr) << only;
    g_progress = 2;
    sweep(*c);
    return;
  }
  std::vector<const ClassInfo*> classes;
  for (const ClassInfo* c : ClassInfo::all())
    if (reached(c->name())) classes.push_back(c);
  std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
  ASSERT_GT(classes.size(), 300u);
  kinds();
  // A few children side by side, started and followed from this thread
  // alone, so that no other thread of the parent holds a lock at a fork.
  cpu_set_t cores;
  const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  const std::size_t lanes = std::clamp<std::size_t>(static_cast<std::size_t>(usable), 1, 4);
  std::vector<Child> running;
  std::size_t next = 0, calls = 0;
  while (next < classes.size() || !running.empty()) {
    while (running.size() < lanes && next < classes.size()) {
      running.push_back(start(*classes[next++]));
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
      const std::string failure = finish(c, late);
      EXPECT_TRUE(failure.empty()) << c.cls->name() << ": " << failure;
      calls += c.calls;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  std::printf("hostile calls: %zu over %zu classes\n", calls, classes.size());
}

}  // namespace
