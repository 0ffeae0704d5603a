// What the scripts of two threads may do with one object: each class
// states its rule on its registration, a subclass has its super's. Here two
// Lua engines on threads of their own (or the main thread and one other)
// use objects at once: the main thread's objects raise on another thread;
// any other object is used in the one turn that every thread takes for a
// call's C++ work, whichever objects it reaches. A call lets go of the turn
// before anything that can raise into Lua and around every call back into
// a script; a script's function runs only on its own thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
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
#include "rt/Record.h"
#include "rt/Turn.h"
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
  // Whether the call's C++ work runs in the turn, before and after a call
  // back into the script.
  bool inTurn() const { return rt::Turn::heldHere(); }
  std::string callAndTell(const rt::Dynamic& fn) {
    bool before = rt::Turn::heldHere();
    fn();
    return std::string(before ? "in" : "out") + "," + (rt::Turn::heldHere() ? "in" : "out");
  }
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
  c.method("inTurn", &Gate::inTurn);
  c.method("callAndTell", &Gate::callAndTell);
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
 public:
  static int made() { return 1; }
  static int shown;
};
int MainGate::shown = 0;
QN_REGISTER_CLASS(MainGate, "test.thread.MainGate", Gate) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.staticMethod("made", &MainGate::made);
  c.staticField("shown", &MainGate::shown);
}

// Has its super's rule: states none.
class SubMainGate : public MainGate {
  QN_OBJECT(SubMainGate)
};
QN_REGISTER_CLASS(SubMainGate, "test.thread.SubMainGate", MainGate) { c.ctor<>(); }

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

enum class Expect { Used, Waits, Raises };

TEST(ThreadRule, EachClassIsUsedInTheTurnOrRefusedAsItsRegistrationStates) {
  rt::shareObjects();  // as the first Lua thread's start does
  struct Case {
    const char* cls;
    bool touchOffMain;  // the second use from another thread (else from the main one)
    bool held;          // another thread is inside a call on another object meanwhile
    Expect expect;
  };
  const Case cases[] = {
      {"test.thread.Gate", true, true, Expect::Waits},       // the root's rule: one turn for all
      {"test.thread.Gate", false, true, Expect::Waits},      // the main thread waits as well
      {"test.thread.Gate", true, false, Expect::Used},       // nobody in the turn: no wait
      {"test.thread.MainGate", true, false, Expect::Raises},     // the main thread's alone
      {"test.thread.SubMainGate", true, false, Expect::Raises},  // its super's rule
      {"test.thread.MainGate", false, false, Expect::Used},      // on the main thread, as any object
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + (c.touchOffMain ? " off main" : " on main") + (c.held ? ", turn held" : ""));
    auto object = std::static_pointer_cast<Gate>(rt::ClassInfo::byName(c.cls)->createInstance({}));
    // What the other thread holds is another object: the turn is one.
    auto elsewhere = std::make_shared<Gate>();
    Dynamic globals =
        rt::makeRecord({{"o", Dynamic::fromObject(object)}, {"elsewhere", Dynamic::fromObject(elsewhere)}});
    std::future<std::string> holder;
    if (c.held) {
      holder = runOnThread(globals, "elsewhere.hold() return 'held'");
      ASSERT_TRUE(qntest::waitUntil([&] { return elsewhere->door->waiting.load() == 1; }));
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
        ASSERT_TRUE(c.touchOffMain ? readyWithin(toucher, kLong) : true);
        EXPECT_EQ(toucher.get(), "1");
        break;
      case Expect::Waits:
        if (c.touchOffMain) {
          EXPECT_FALSE(readyWithin(toucher, kSoon)) << "a second thread's call ran while the first was inside one";
        } else {
          // The main thread's call waits: open the door from the side.
          std::thread opener([&] {
            std::this_thread::sleep_for(kSoon);
            EXPECT_EQ(object->count, 0) << "the main thread's call ran while another thread was inside one";
            elsewhere->door->release();
          });
          EXPECT_EQ(toucher.get(), "1");
          opener.join();
        }
        break;
    }
    elsewhere->door->release();
    if (holder.valid()) {
      EXPECT_EQ(holder.get(), "held");
    }
    if (toucher.valid()) {
      ASSERT_TRUE(readyWithin(toucher, kLong));
      EXPECT_EQ(toucher.get(), "1");
    }
  }
}

// What a script of another thread hands to the program is refused as its
// receiver would be, as an argument alone or inside a table; so are the
// statics of such a class.
TEST(ThreadRule, TheMainThreadsObjectsAreRefusedAsArgumentsOffTheMainThread) {
  rt::shareObjects();
  auto gate = std::make_shared<Gate>();
  auto mainGate = std::make_shared<qntest::MainGate>();
  Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(gate)},
                                    {"m", Dynamic::fromObject(mainGate)},
                                    {"M", qntest::MainGate::staticClass().value()}});
  for (const char* call : {"o.pair(m)", "o.holdWithAll({1, {x = m}})", "o.count = m", "return M.made()",
                           "return M.shown", "M.shown = 2"}) {
    SCOPED_TRACE(call);
    std::future<std::string> f = runOnThread(globals, call);
    ASSERT_TRUE(readyWithin(f, kLong));
    std::string got = f.get();
    EXPECT_NE(got.find("test.thread.MainGate is available on the main thread only"), std::string::npos) << got;
  }
  EXPECT_EQ(gate->count, 0);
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

// A result that the engine has no room for raises a script error; the turn
// is free afterwards, whichever way the call went.
TEST(ThreadRule, AMemoryErrorInACallLeavesNothingHeld) {
  rt::shareObjects();
  const char* reads[] = {"o.big(N)", "o.bigGeneral(N)", "o.bigText"};
  for (const char* read : reads) {
    SCOPED_TRACE(read);
    auto object = std::make_shared<Gate>();
    const int n = 64 << 20;  // far past the engine's bound
    object->bigSize = static_cast<std::size_t>(n);
    std::atomic<int> heldAfter{99};
    Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(object)},
                                      {"N", Dynamic(n)},
                                      {"held", rt::makeFunction([&](rt::DynamicArgs) {
                                         heldAfter = rt::Turn::heldHere() ? 1 : 0;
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
    ASSERT_TRUE(readyWithin(other, kLong)) << "the turn stayed held after the error";
    EXPECT_EQ(other.get(), "1");
  }
}

// While a call runs the script again (a listener, a callback), the turn is
// free: another thread's call runs meanwhile, and the call has the turn
// again once the script returns.
TEST(ThreadRule, ACallBackIntoTheScriptLetsGoOfTheTurn) {
  rt::shareObjects();
  auto object = std::make_shared<Gate>();
  std::atomic<bool> inside{false}, touched{false};
  Dynamic globals = rt::makeRecord({{"o", Dynamic::fromObject(object)},
                                    {"entered", rt::makeFunction([&](rt::DynamicArgs) {
                                       inside = true;
                                       return Dynamic();
                                     })},
                                    {"waitForTouch", rt::makeFunction([&](rt::DynamicArgs) {
                                       rt::TurnReleased waiting;  // as every wait does
                                       return Dynamic(qntest::waitUntil([&] { return touched.load(); }));
                                     })}});
  std::future<std::string> caller = runOnThread(
      globals, "return o.callAndTell(function() entered() waitForTouch() end) .. ' ' .. o.touch()");
  ASSERT_TRUE(qntest::waitUntil([&] { return inside.load(); }));
  std::future<std::string> toucher = runOnThread(globals, "return o.touch()");
  ASSERT_TRUE(readyWithin(toucher, kLong)) << "the callback's caller kept the turn";
  EXPECT_EQ(toucher.get(), "1");
  touched = true;
  ASSERT_TRUE(readyWithin(caller, kLong));
  EXPECT_EQ(caller.get(), "in,in 2");
}

// A script's function is called only on its own script's thread: another
// thread's call raises there, in words, and the script it belongs to goes
// on as before.
TEST(ThreadRule, AScriptsFunctionCalledOnAnotherThreadRaisesThere) {
  auto engine = native::lua::Engine::create({});
  engine->openLibraries({"base"});
  rt::Dynamic listener;
  engine->loadContext(rt::makeRecord({{"keep", rt::makeFunction([&](rt::DynamicArgs a) {
                                         listener = rt::arg(a, 0);
                                         return Dynamic();
                                       })}}));
  engine->execute("count = 0 keep(function() count = count + 1 return count end)", Dynamic("main"));
  ASSERT_TRUE(listener.isFunction());
  // Through a call from a worker's script, and from a thread with no script.
  std::future<std::string> worker = runOnThread(rt::makeRecord({{"f", listener}}),
                                                "local ok, err = pcall(f) return tostring(ok) .. ': ' .. tostring(err)");
  ASSERT_TRUE(readyWithin(worker, kLong));
  const std::string got = worker.get();
  EXPECT_NE(got.find("false: "), std::string::npos) << got;
  EXPECT_NE(got.find("belongs to the script of another thread"), std::string::npos) << got;
  std::string plain = std::async(std::launch::async, [&] {
                        try {
                          listener.call({});
                          return std::string("ran");
                        } catch (const native::lua::OtherThread& e) {
                          return std::string(e.what());
                        }
                      }).get();
  EXPECT_NE(plain.find("can only be called on that thread"), std::string::npos) << plain;
  // Its own thread calls it as ever.
  EXPECT_EQ(listener.call({}).toString(), "1");
  EXPECT_EQ(engine->execute("return count", Dynamic("main")).toString(), "1");
}

// An engine made before objects were shared takes the turn for its calls
// once they are: the mark of live engines reaches it.
TEST(ThreadRule, AnEngineMadeBeforeObjectsWereSharedTakesTheTurnAfter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where nothing is shared yet
  EXPECT_EXIT(
      {
        auto engine = native::lua::Engine::create({});
        engine->openLibraries({"base"});
        auto gate = std::make_shared<Gate>();
        engine->loadContext(rt::makeRecord({{"o", Dynamic::fromObject(gate)}}));
        const std::string script = "local r = '' for i = 1, 3 do r = r .. tostring(o.inTurn()) .. tostring(o:inTurn()) end return r";
        std::string before = engine->execute(script, Dynamic("s")).toString();
        rt::shareObjects();
        std::string after = engine->execute(script, Dynamic("s")).toString();
        std::exit(before == "falsefalsefalsefalsefalsefalse" &&
                          after == "truetruetruetruetruetrue"
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Objects become shared while a call of the program runs the script again
// (a callback that starts a thread): the rest of that call's C++ work runs
// in the turn, though it began without it, and the thread lets go of it
// once its outermost entry returns.
TEST(ThreadRule, ACallUnderWayWhenObjectsBecomeSharedGoesOnInTheTurn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto engine = native::lua::Engine::create({});
        engine->openLibraries({"base"});
        auto gate = std::make_shared<Gate>();
        engine->loadContext(rt::makeRecord({{"o", Dynamic::fromObject(gate)},
                                            {"share", rt::makeFunction([](rt::DynamicArgs) {
                                               rt::shareObjects();
                                               return Dynamic();
                                             })}}));
        std::string told = engine->execute("return o.callAndTell(function() share() end)", Dynamic("s")).toString();
        std::exit(told == "out,in" && !rt::Turn::heldHere() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
