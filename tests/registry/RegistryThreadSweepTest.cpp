// A message between Lua threads carries the object itself: a script of a
// second thread can touch an object of any class that a script can hold.
// Here a Lua engine on a thread of its own reads, writes back, calls and
// prints every instance member of one object of each class scripts reach,
// each made on the main thread. What only the main thread may use refuses
// every touch with the rule's error; nothing ends the program.

#include <gtest/gtest.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "native/lua/LuaEngine.h"
#include "nme/utils/ByteArray.h"
#include "nme/Assets.h"
#include "registry/ReachedClasses.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace {

using rt::ClassInfo;
using rt::Dynamic;

const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

// Each member by name, with whether it is a method, nearest class first.
void members(const ClassInfo& c, std::vector<Dynamic>& names, std::vector<Dynamic>& methods) {
  std::set<std::string> seen;
  for (const ClassInfo* k = &c; k; k = k->super())
    for (const rt::Member& m : k->ownMembers())
      if (!m.isStatic && seen.insert(m.name).second) {
        names.emplace_back(m.name);
        methods.emplace_back(m.kind == rt::MemberKind::Method);
      }
}

std::shared_ptr<rt::Object> fresh(const ClassInfo& c) { return c.canCreate() ? qntest::freshObject(c) : nullptr; }

// Every touch of the object `o` in a pcall (its text, the program handed
// it alone and in a table, each member); the count of touches and of those
// refused by the main thread's rule, and the first other error text. Given
// `list` and `bytes`, which another thread changes as well, it changes them
// between its touches and calls each method once more with one of them.
const char* const TOUCH_ALL = R"(
  local calls, refused, other = 0, 0, nil
  local function touch(f)
    calls = calls + 1
    local ok, err = pcall(f)
    if ok then return end
    if tostring(err):find(rule, 1, true) then refused = refused + 1
    elseif not other then other = tostring(err) end
  end
  local function change(k)
    if not list then return end
    pcall(function()
      list.add(k) list.add(o) list.pop() list.pop()
      bytes.length = (k % 2) * 64
    end)
  end
  touch(function() return tostring(o) end)
  touch(function() return take(o) end)
  touch(function() return take({o}) end)
  for i, name in ipairs(names) do
    change(i)
    if methods[i] then
      touch(function() return o[name]() end)
      if list then touch(function() return o[name](i % 2 == 0 and list or bytes) end) end
    else
      touch(function() local v = o[name] o[name] = v end)
    end
  end
  return {calls = calls, refused = refused, other = other}
)";

struct Outcome {
  std::string cls;
  bool mainOnly = false;
  int calls = 0, refused = 0;
  std::string failure;  // of the engine itself, not of a touch
};

// One object of each class scripts reach, made on the calling thread.
struct Subject {
  const ClassInfo* cls;
  std::shared_ptr<rt::Object> object;
};
std::vector<Subject> freshSubjects() {
  std::vector<Subject> subjects;
  for (const ClassInfo* c : ClassInfo::all()) {
    if (!qntest::reached(c->name())) continue;
    if (auto o = fresh(*c)) subjects.push_back({c, std::move(o)});
  }
  return subjects;
}

// An engine of this thread's, with the program's code that uses what it is
// handed (`take`).
struct Toucher {
  std::shared_ptr<native::lua::Engine> engine = native::lua::Engine::create({});
  Dynamic take = rt::makeFunction([](rt::DynamicArgs a) { return Dynamic(rt::arg(a, 0).toString()); }, 1);
  Toucher() { engine->openLibraries({"base", "string"}); }

  // TOUCH_ALL over one object (with `list` and `bytes` when given).
  Outcome touch(const ClassInfo& cls, const std::shared_ptr<rt::Object>& object, const Dynamic& list = Dynamic(),
                const Dynamic& bytes = Dynamic()) {
    Outcome out;
    out.cls = cls.name();
    out.mainOnly = cls.threadRule() == rt::ThreadRule::MainOnly;
    std::vector<Dynamic> names, methods;
    members(cls, names, methods);
    try {
      engine->loadContext(rt::makeRecord({{"o", Dynamic::fromObject(object)},
                                          {"take", take},
                                          {"list", list},
                                          {"bytes", bytes},
                                          {"names", rt::makeArray(std::move(names))},
                                          {"methods", rt::makeArray(std::move(methods))},
                                          {"rule", Dynamic("is available on the main thread only")}}));
      Dynamic r = engine->execute(TOUCH_ALL, Dynamic("sweep"));
      out.calls = rt::Reflect::field(r, "calls").asInt();
      out.refused = rt::Reflect::field(r, "refused").asInt();
    } catch (const std::exception& e) {
      out.failure = e.what();
    }
    return out;
  }
};

TEST(RegistryThreadSweep, ASecondThreadTouchingAnObjectOfEachClassGetsAnErrorOrASoundResult) {
  const bool verbose = std::getenv("QN_THREAD_SWEEP_VERBOSE") != nullptr;
  std::vector<Subject> subjects = freshSubjects();
  ASSERT_GT(subjects.size(), 200u);

  // One engine on one other thread takes them all, as a thread's session
  // takes what its messages bring.
  std::vector<Outcome> outcomes;
  std::thread worker([&] {
    Toucher toucher;
    for (const Subject& s : subjects) {
      if (verbose) std::fprintf(stderr, "thread sweep: %s\n", s.cls->name().c_str());
      outcomes.push_back(toucher.touch(*s.cls, s.object));
    }
  });
  worker.join();

  std::size_t calls = 0, mainOnly = 0;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.cls);
    EXPECT_EQ(o.failure, "");
    // Other classes answer as they answer any script (a member that takes
    // one of the main thread's objects refuses to be handed it here).
    if (o.mainOnly) {
      ++mainOnly;
      EXPECT_EQ(o.refused, o.calls);
    }
    calls += static_cast<std::size_t>(o.calls);
  }
  std::printf("thread sweep: %zu calls over %zu classes (%zu the main thread's alone)\n", calls, outcomes.size(),
              mainOnly);
}

// The rule each registration states (or inherits), against what each kind
// of class is: the display list, text, sound, the GPU and the 3D engine are
// the main thread's; plain values (lists, bytes, records), the codecs over
// them and the databases belong to the thread that made them until another
// may reach them; sockets and their streams guard themselves; every other object is
// used one thread at a time.
TEST(RegistryThreadSweep, EachClassHasTheRuleOfItsKind) {
  const std::set<std::string> owned = {"List",   "Array",  "Record", "Bytes",       "Json",
                                       "Base64", "Md5",    "Sha1",   "Sha224",      "Sha256",
                                       "StringTools", "sys.zip.Compress", "sys.zip.Uncompress", "SqliteConnection",
                                       "SqliteResultSet", "SqliteBlob"};
  const std::set<std::string> ownLock = {"hlua.LuaSocket", "hlua.LuaSSLSocket", "hlua.SocketInputStream",
                                         "hlua.SocketOutputStream"};
  auto ruleOfKind = [&](const ClassInfo* c, rt::ThreadRule otherwise) {
    for (; c; c = c->super()) {
      if (owned.count(c->name())) return rt::ThreadRule::Owned;
      if (ownLock.count(c->name())) return rt::ThreadRule::OwnLock;
    }
    return otherwise;
  };
  auto starts = [](const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; };
  auto mainsKind = [&](const ClassInfo* c) {
    for (; c; c = c->super()) {
      const std::string& n = c->name();
      if (n == "nme.display.BitmapData") return false;  // pixels that workers fill
      for (const char* p : {"nme.display.", "nme.display3D.", "nme.text.", "nme.media.", "q3d."})
        if (starts(n, p)) return true;
    }
    return false;
  };
  int counted = 0;
  for (const ClassInfo* c : ClassInfo::all()) {
    SCOPED_TRACE(c->name());
    rt::ThreadRule want = mainsKind(c) ? rt::ThreadRule::MainOnly : ruleOfKind(c, rt::ThreadRule::OneAtATime);
    EXPECT_EQ(static_cast<int>(c->threadRule()), static_cast<int>(want));
    ++counted;
  }
  EXPECT_GT(counted, 500);
}

// Two threads at once on one object, each touching every member and calling
// each method again with a list or bytes that both change meanwhile.
TEST(RegistryThreadSweep, TwoThreadsChangingOneObjectOfEachClassAtOnceGetErrorsOrSoundResults) {
  const bool verbose = std::getenv("QN_THREAD_SWEEP_VERBOSE") != nullptr;
  std::vector<Subject> subjects = freshSubjects();
  ASSERT_GT(subjects.size(), 200u);
  // What the calls are given, changed by both threads.
  Dynamic list = Dynamic::fromObject(std::make_shared<rt::List>());
  Dynamic bytes = Dynamic::fromObject(std::make_shared<nme::utils::ByteArray>());

  std::barrier meet(2);
  std::vector<Outcome> outcomes[2];
  auto run = [&](int side) {
    Toucher toucher;
    for (const Subject& s : subjects) {
      if (verbose && side == 0) std::fprintf(stderr, "two-thread sweep: %s\n", s.cls->name().c_str());
      meet.arrive_and_wait();  // both on this object at once
      outcomes[side].push_back(toucher.touch(*s.cls, s.object, list, bytes));
    }
  };
  std::thread one(run, 0), two(run, 1);
  one.join();
  two.join();

  std::size_t calls = 0;
  for (const auto& side : outcomes) {
    ASSERT_EQ(side.size(), subjects.size());
    for (const Outcome& o : side) {
      SCOPED_TRACE(o.cls);
      EXPECT_EQ(o.failure, "");
      if (o.mainOnly) {
        EXPECT_EQ(o.refused, o.calls);
      }
      calls += static_cast<std::size_t>(o.calls);
    }
  }
  std::printf("two-thread sweep: %zu calls over %zu classes\n", calls, subjects.size());
}

}  // namespace
