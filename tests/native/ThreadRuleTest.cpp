// The rule for an object that the scripts of two threads hold: each class
// states it on its registration, a subclass has its super's. Here two Lua
// engines on threads of their own (or the main thread and one other) use
// one object at once: the main thread's objects raise on another thread;
// the others are used one thread at a time, with the objects given as
// arguments; what is safe to share as it is is never waited for. A use
// lets go of what it holds before anything that can raise into Lua and
// around every call back into a script.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "native/lua/LuaEngine.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/MainThread.h"
#include "rt/ObjectUse.h"
#include "rt/Record.h"
#include "support/TestUtil.h"

namespace qntest {

// A door a test opens from C++: hold() waits behind it.
struct Door {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::atomic<int> waiting{0};
  void wait() {
    std::unique_lock lock(m);
    ++waiting;
    cv.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
    --waiting;
  }
  void release() {
    {
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
};

class Gate : public rt::Object {
  QN_OBJECT(Gate)
 public:
  // Waits behind the door, holding whatever the call holds.
  void hold() { door->wait(); }
  void holdWith(const std::shared_ptr<Gate>& other) { door->wait(); }
  void holdWithAll(const rt::Dynamic& others) { door->wait(); }
  int touch() { return ++count; }
  int peek() const { return count; }
  // Touches both, giving the other thread every chance in between.
  void pair(const std::shared_ptr<Gate>& other) {
    ++count;
    std::this_thread::yield();
    if (other) ++other->count;
  }
  rt::Dynamic call(const rt::Dynamic& fn) { return fn(); }
  std::string big(int n) const { return std::string(static_cast<std::size_t>(n), 'x'); }
  std::string get_bigText() const { return std::string(bigSize, 'y'); }

  std::shared_ptr<Door> door = std::make_shared<Door>();
  int count = 0;
  std::size_t bigSize = 0;
};
QN_REGISTER_CLASS(Gate, "test.thread.Gate", rt::Object) {
  c.ctor<>();
  c.method("hold", &Gate::hold);
  c.method("holdWith", &Gate::holdWith);
  c.method("holdWithAll", &Gate::holdWithAll);
  c.method("touch", &Gate::touch);
  c.method("peek", &Gate::peek);
  c.anyThread("peek");
  c.method("pair", &Gate::pair);
  c.method("call", &Gate::call);
  c.method("big", &Gate::big);
  c.methodFn("bigGeneral", 1, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<Gate*>(o)->big(rt::argOr(a, 0, 0)));
  });
  c.prop("bigText", &Gate::get_bigText);
}

class MainGate : public Gate {
  QN_OBJECT(MainGate)
};
QN_REGISTER_CLASS(MainGate, "test.thread.MainGate", Gate) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
}

// Has its super's rule: states none.
class SubMainGate : public MainGate {
  QN_OBJECT(SubMainGate)
};
QN_REGISTER_CLASS(SubMainGate, "test.thread.SubMainGate", MainGate) { c.ctor<>(); }

class SharedGate : public Gate {
  QN_OBJECT(SharedGate)
};
QN_REGISTER_CLASS(SharedGate, "test.thread.SharedGate", Gate) {
  c.threadRule(rt::ThreadRule::AsIs);
  c.ctor<>();
}

// The main thread's, and tells on which thread it ends.
class EndingGate : public MainGate {
  QN_OBJECT(EndingGate)
 public:
  ~EndingGate() override { *endedOnMain = rt::isMainThread() ? 1 : 2; }
  std::shared_ptr<std::atomic<int>> endedOnMain = std::make_shared<std::atomic<int>>(0);
};
QN_REGISTER_CLASS(EndingGate, "test.thread.EndingGate", MainGate) { c.ctor<>(); }

}  // namespace qntest

namespace {

using qntest::Gate;
using rt::Dynamic;

// Runs a script in an engine of its own, with the globals given; its
// result, or its error's text.
std::string runScript(const Dynamic& globals, const std::string& script, std::size_t memoryLimit = 0) {
  try {
    auto engine = native::lua::Engine::create({});
    engine->openLibraries({"base", "string"});
    if (memoryLimit) engine->setMemoryLimit(memoryLimit);
    engine->loadContext(globals);
    return engine->execute(script, Dynamic("script")).toString();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

// The same on a thread of its own.
std::future<std::string> runOnThread(Dynamic globals, std::string script, std::size_t memoryLimit = 0) {
  return std::async(std::launch::async,
                    [globals, script, memoryLimit] { return runScript(globals, script, memoryLimit); });
}

bool readyWithin(std::future<std::string>& f, std::chrono::milliseconds ms) {
  return f.wait_for(ms) == std::future_status::ready;
}

constexpr auto kSoon = std::chrono::milliseconds(300);  // a use that does not wait ends well within this
constexpr auto kLong = std::chrono::seconds(15);

enum class Expect { Used, Locked, Raises };

TEST(ThreadRule, EachClassIsUsedLockedOrRefusedAsItsRegistrationStates) {
  rt::shareObjects();  // as the first Lua thread's start does
  struct Case {
    const char* cls;
    bool touchOffMain;  // the second use from another thread (else from the main one)
    Expect expect;
  };
  const Case cases[] = {
      {"test.thread.Gate", true, Expect::Locked},         // the root's rule
      {"test.thread.Gate", false, Expect::Locked},        // the main thread waits as well
      {"test.thread.SharedGate", true, Expect::Used},     // safe as it is
      {"test.thread.MainGate", true, Expect::Raises},     // the main thread's alone
      {"test.thread.SubMainGate", true, Expect::Raises},  // its super's rule
      {"test.thread.MainGate", false, Expect::Used},      // on the main thread, as any object
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + (c.touchOffMain ? " off main" : " on main"));
    auto object = std::static_pointer_cast<Gate>(rt::ClassInfo::byName(c.cls)->createInstance({}));
    Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(object)}});
    // Another thread holds it in a call, where its class lets it.
    std::future<std::string> holder;
    if (c.expect != Expect::Raises && object->classInfo().threadRule() != rt::ThreadRule::MainOnly) {
      holder = runOnThread(globals, "o.hold() return 'held'");
      ASSERT_TRUE(qntest::waitUntil([&] { return object->door->waiting.load() == 1; }));
    }
    std::future<std::string> toucher =
        c.touchOffMain ? runOnThread(globals, "return o.touch()")
                       : std::async(std::launch::deferred, [&] { return runScript(globals, "return o.touch()"); });
    switch (c.expect) {
      case Expect::Raises: {
        std::string got = toucher.get();
        EXPECT_NE(got.find(std::string(c.cls) + " is available on the main thread only"), std::string::npos) << got;
        break;
      }
      case Expect::Used:
        if (!c.touchOffMain) {
          EXPECT_EQ(toucher.get(), "1");
          break;
        }
        ASSERT_TRUE(readyWithin(toucher, kLong));
        EXPECT_EQ(toucher.get(), "1");
        EXPECT_EQ(object->door->waiting.load(), 1) << "the holder was still inside";
        break;
      case Expect::Locked:
        if (c.touchOffMain) {
          EXPECT_FALSE(readyWithin(toucher, kSoon)) << "a second thread used it while the first held it";
        } else {
          // The main thread's use waits: run it on the side of the door.
          std::thread opener([&] {
            std::this_thread::sleep_for(kSoon);
            EXPECT_EQ(object->count, 0) << "the main thread used it while another thread held it";
            object->door->release();
          });
          EXPECT_EQ(toucher.get(), "1");
          opener.join();
        }
        break;
    }
    object->door->release();
    if (holder.valid()) EXPECT_EQ(holder.get(), "held");
    if (toucher.valid()) {
      ASSERT_TRUE(readyWithin(toucher, kLong));
      EXPECT_EQ(toucher.get(), "1");
    }
  }
}

// A method made for use while another thread uses the object (a client's
// cancel) does not wait for it.
TEST(ThreadRule, AMethodForAnyThreadDoesNotWaitForTheObject) {
  rt::shareObjects();
  auto object = std::make_shared<Gate>();
  Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(object)}});
  std::future<std::string> holder = runOnThread(globals, "o.hold() return 'held'");
  ASSERT_TRUE(qntest::waitUntil([&] { return object->door->waiting.load() == 1; }));
  std::future<std::string> peeker = runOnThread(globals, "return o.peek() .. ' ' .. o:peek()");
  ASSERT_TRUE(readyWithin(peeker, kLong));
  EXPECT_EQ(peeker.get(), "0 0");
  EXPECT_EQ(object->door->waiting.load(), 1);
  object->door->release();
  EXPECT_EQ(holder.get(), "held");
}

// A script of another thread that is the last to hold one of the main
// thread's objects lets go of it there: the main loop's next pass frees it.
TEST(ThreadRule, TheMainThreadsObjectLastHeldByAnotherThreadEndsOnTheMainThread) {
  static std::mutex jobsMutex;
  static std::vector<std::function<void()>> jobs;
  rt::setMainThreadPoster([](std::function<void()> job) {
    std::lock_guard lock(jobsMutex);
    jobs.push_back(std::move(job));
  });
  auto object = std::make_shared<qntest::EndingGate>();
  auto ended = object->endedOnMain;
  std::future<std::string> worker =
      runOnThread(rt::makeRecord({{"o", Dynamic::fromObject(object)}}), "keep = o return 'kept'");
  object.reset();
  EXPECT_EQ(worker.get(), "kept");  // its engine is gone with the thread's end
  EXPECT_EQ(ended->load(), 0) << "the object ended on the thread that held it last";
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(jobsMutex);
    due.swap(jobs);
  }
  for (auto& job : due) job();
  rt::setMainThreadPoster(nullptr);
  EXPECT_EQ(ended->load(), 1);
}

// A result that the engine has no room for raises a script error; what the
// call held is free afterwards, whichever way the call went.
TEST(ThreadRule, AMemoryErrorInACallLeavesNothingHeld) {
  rt::shareObjects();
  const char* reads[] = {"o.big(N)", "o.bigGeneral(N)", "o.bigText"};
  for (const char* read : reads) {
    SCOPED_TRACE(read);
    auto object = std::make_shared<Gate>();
    const int n = 64 << 20;  // far past the engine's bound
    object->bigSize = static_cast<std::size_t>(n);
    std::atomic<std::size_t> heldAfter{99};
    Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(object)},
                                      {"N", Dynamic(n)},
                                      {"held", rt::makeFunction([&](rt::DynamicArgs) {
                                         heldAfter = rt::ObjectUse::heldByThisThread();
                                         return Dynamic();
                                       })}});
    std::future<std::string> big = runOnThread(globals, std::string("local ok, err = pcall(function() return ") +
                                                            read + " end) held() return tostring(err)",
                                               8 << 20);
    ASSERT_TRUE(readyWithin(big, kLong));
    // The engine is past its bound: it stops there, as at any allocation
    // past it.
    EXPECT_EQ(big.get(), "error: terminated");
    // A limited engine past its bound is stopped: held() may not have run.
    EXPECT_TRUE(heldAfter == 0 || heldAfter == 99) << heldAfter;
    std::future<std::string> other = runOnThread(globals, "return o.touch()");
    ASSERT_TRUE(readyWithin(other, kLong)) << "the object stayed held after the error";
    EXPECT_EQ(other.get(), "1");
  }
}

// The objects a call is given are held with its receiver; two calls that
// take the same two objects in turns never wait on each other.
TEST(ThreadRule, ArgumentsAreHeldWithTheReceiverInOneOrder) {
  rt::shareObjects();
  auto a = std::make_shared<Gate>();
  auto b = std::make_shared<Gate>();
  Dynamic globals = rt::makeRecord({{"a", Dynamic::fromObject(a)}, {"b", Dynamic::fromObject(b)}});
  // Given alone, or inside a table the call reads.
  int touched = 0;
  for (const char* call : {"a.holdWith(b)", "a.holdWithAll({1, {x = b}})"}) {
    SCOPED_TRACE(call);
    a->door = std::make_shared<qntest::Door>();
    std::future<std::string> holder = runOnThread(globals, std::string(call) + " return 'held'");
    ASSERT_TRUE(qntest::waitUntil([&] { return a->door->waiting.load() == 1; }));
    std::future<std::string> toucher = runOnThread(globals, "return b.touch()");
    EXPECT_FALSE(readyWithin(toucher, kSoon)) << "the argument was used while another call held it";
    a->door->release();
    ASSERT_TRUE(readyWithin(toucher, kLong));
    EXPECT_EQ(toucher.get(), std::to_string(++touched));
    EXPECT_EQ(holder.get(), "held");
  }

  const char* loop = "for i = 1, 3000 do X.pair(Y) end return 'done'";
  std::future<std::string> one = runOnThread(
      rt::makeRecord({{"X", Dynamic::fromObject(a)}, {"Y", Dynamic::fromObject(b)}}), loop);
  std::future<std::string> two = runOnThread(
      rt::makeRecord({{"X", Dynamic::fromObject(b)}, {"Y", Dynamic::fromObject(a)}}), loop);
  ASSERT_TRUE(readyWithin(one, kLong) && readyWithin(two, kLong)) << "two threads waited on each other";
  EXPECT_EQ(one.get(), "done");
  EXPECT_EQ(two.get(), "done");
  EXPECT_EQ(a->count, 6000);
  EXPECT_EQ(b->count, touched + 6000);
}

// While a call runs the script again (a listener, a callback), what it
// holds is free: another thread uses the object meanwhile, and the call has
// it again once the script returns.
TEST(ThreadRule, ACallBackIntoTheScriptLetsGoOfWhatTheCallHolds) {
  rt::shareObjects();
  auto object = std::make_shared<Gate>();
  std::atomic<bool> inside{false}, touched{false};
  Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(object)},
                                    {"entered", rt::makeFunction([&](rt::DynamicArgs) {
                                       inside = true;
                                       return Dynamic();
                                     })},
                                    {"waitForTouch", rt::makeFunction([&](rt::DynamicArgs) {
                                       return Dynamic(qntest::waitUntil([&] { return touched.load(); }));
                                     })}});
  std::future<std::string> caller =
      runOnThread(globals, "return tostring(o.call(function() entered() return waitForTouch() end)) .. ' ' .. o.touch()");
  ASSERT_TRUE(qntest::waitUntil([&] { return inside.load(); }));
  std::future<std::string> toucher = runOnThread(globals, "return o.touch()");
  ASSERT_TRUE(readyWithin(toucher, kLong)) << "the callback's caller kept the object";
  EXPECT_EQ(toucher.get(), "1");
  touched = true;
  ASSERT_TRUE(readyWithin(caller, kLong));
  EXPECT_EQ(caller.get(), "true 2");
}

}  // namespace
