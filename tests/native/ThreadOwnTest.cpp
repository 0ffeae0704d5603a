// What a thread's script made and no other thread can reach is its own:
// calls on it take no turn, so they go on while another thread holds the
// turn. What a thread hands on (in a call that takes the turn, a message)
// becomes shared with all it holds, and calls on it take the turn again. A
// call that began before objects were shared keeps the turn it found it
// needs only until it returns, and a call back into a script never holds
// its caller's turn.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "native/lua/LuaEngine.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Turn.h"

namespace {

using namespace std::chrono_literals;
using rt::Dynamic;

// Plain globals every engine here has: the classes, and `own(className)`,
// which makes an object as a script's constructor of that class does.
void addClasses(rt::Record& g) {
  for (const char* cls : {"Bytes", "Json", "List", "Base64"})
    if (const rt::ClassInfo* c = rt::ClassInfo::byName(cls)) g.set(cls, c->value());
  Dynamic own = rt::makeFunction([](rt::DynamicArgs a) {
    const rt::ClassInfo* c = rt::ClassInfo::byName(a.empty() ? std::string() : a[0].toString());
    if (!c) throw rt::Error("no such class");
    return Dynamic::fromObject(c->createInstance(a.subspan(1)));
  });
  // Named as the constructor of what it makes, whichever class that is.
  own.asFunction()->setMakes(&rt::List::staticClass());
  g.set("own", own);
}

std::shared_ptr<native::lua::Engine> engineWith(const Dynamic& globals) {
  auto e = native::lua::Engine::create({});
  e->openLibraries({"base", "string", "table", "math", "os"});
  e->loadContext(globals);
  return e;
}

struct OwnCase {
  const char* name;
  const char* body;  // run again and again, with `i` counting
};

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

class ThreadOwn : public ::testing::TestWithParam<OwnCase> {};

// While another thread holds the turn, a worker's calls on what its own
// script made run to their end.
TEST_P(ThreadOwn, CallsOnWhatAThreadsScriptMadeTakeNoTurn) {
  rt::shareObjects();
  auto globals = std::make_shared<rt::Record>();
  addClasses(*globals);
  const std::string script = std::string("local Bytes, Json, List = Bytes, Json, List\n") +
                             "local l = own('List') local inner = own('List') l.add(inner)\n" +
                             "for i = 1, 2000 do " + GetParam().body + " end return 'done'";
  std::promise<std::string> made;
  std::atomic<bool> go{false};
  std::thread worker([&] {
    try {
      auto e = engineWith(Dynamic::fromObject(globals));
      while (!go) std::this_thread::yield();
      made.set_value(e->execute(script, Dynamic("worker")).toString());
    } catch (const std::exception& e) {
      made.set_value(std::string("failed: ") + e.what());
    }
  });
  auto result = made.get_future();
  rt::Turn::take();
  go = true;
  const bool ended = result.wait_for(20s) == std::future_status::ready;
  rt::Turn::give();
  worker.join();
  ASSERT_TRUE(ended) << "the worker's calls waited for the turn another thread held";
  EXPECT_EQ(result.get(), "done");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ThreadOwn,
    ::testing::Values(OwnCase{"ListMethods", "l.add(i) if l.length > 100 then l.clear() l.add(inner) end"},
                      OwnCase{"ListsInLists", "inner.add(i) local t = l.join(',') inner.pop()"},
                      OwnCase{"JsonOfTables", "local v = Json.parse(Json.stringify({a = i, b = {1, 2, 'x'}})) "
                                              "if v.a ~= i then error('wrong') end"},
                      OwnCase{"JsonOfItsOwnList", "inner.add(i) local s = Json.stringify({l}) inner.pop()"},
                      OwnCase{"BytesAndBase64", "local b = Bytes.alloc(64) b.set(3, i % 256) "
                                                "if Base64.decode(Base64.encode(b)).get(3) ~= i % 256 then "
                                                "error('wrong') end"}),
    [](const ::testing::TestParamInfo<OwnCase>& info) { return std::string(info.param.name); });

// A call handed an object that is not the thread's own takes the turn: it
// waits while another thread holds it.
TEST(ThreadOwnRule, ACallHandedWhatAnotherThreadMayReachTakesTheTurn) {
  rt::shareObjects();
  auto globals = std::make_shared<rt::Record>();
  addClasses(*globals);
  globals->set("shared", Dynamic::fromObject(std::make_shared<rt::List>()));  // made by the program: shared
  std::atomic<bool> go{false};
  std::promise<std::string> made;
  std::thread worker([&] {
    try {
      auto e = engineWith(Dynamic::fromObject(globals));
      while (!go) std::this_thread::yield();
      made.set_value(e->execute("local l = own('List') l.add(shared) shared.add(l) return 'done'", Dynamic("w"))
                         .toString());
    } catch (const std::exception& e) {
      made.set_value(std::string("failed: ") + e.what());
    }
  });
  auto result = made.get_future();
  rt::Turn::take();
  go = true;
  const bool ranMeanwhile = result.wait_for(300ms) == std::future_status::ready;
  rt::Turn::give();
  worker.join();
  EXPECT_FALSE(ranMeanwhile) << "a call on what others reach went on while another thread held the turn";
  EXPECT_EQ(result.get(), "done");
  globals->get("shared").as<rt::List>()->clear();  // the two lists hold each other
}

// Two engines of two threads; the first makes its objects and hands them to
// the second through a call that takes the turn, and then both use them at
// once. Each runs in a child process, so that a crash fails it by name.
struct Handover {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Dynamic> items;
};

struct MeetCase {
  const char* name;
  const char* maker;  // made, handed on with hand(v), then run again and again with `i`
  const char* taker;  // run again and again with `v` the value handed, `i` counting
  const char* makerCheck;  // the maker's last word, true when what it holds is whole
};

void PrintTo(const MeetCase& c, std::ostream* os) { *os << c.name; }

int runMeeting(const MeetCase& c) {
  ::alarm(30);
  rt::shareObjects();
  auto handover = std::make_shared<Handover>();
  auto globals = std::make_shared<rt::Record>();
  addClasses(*globals);
  globals->set("hand", rt::makeFunction([handover](rt::DynamicArgs a) {
                 {
                   std::lock_guard lock(handover->m);
                   handover->items.push_back(a.empty() ? Dynamic() : a[0]);
                 }
                 handover->cv.notify_all();
                 return Dynamic();
               }));
  globals->set("taken", rt::makeFunction([handover](rt::DynamicArgs) {
                 rt::Waiting waiting;
                 std::unique_lock lock(handover->m);
                 handover->cv.wait(lock, [&] { return !handover->items.empty(); });
                 Dynamic v = handover->items.front();
                 handover->items.pop_front();
                 return v;
               }));
  const auto deadline = std::chrono::steady_clock::now() + 800ms;
  globals->set("more", rt::makeFunction([deadline](rt::DynamicArgs) {
                 return Dynamic(std::chrono::steady_clock::now() < deadline);
               }));
  const Dynamic g = Dynamic::fromObject(globals);
  auto loop = [](const char* body) {
    return std::string("local n = 0 while n < 200000 and (n % 64 ~= 0 or more()) do n = n + 1 local i = n ") + body +
           " end ";
  };
  std::string takerSaid;
  std::thread taker([&] {
    try {
      auto e = engineWith(g);
      takerSaid = e->execute("local v = taken() " + loop(c.taker) + "return 'ok'", Dynamic("taker")).toString();
    } catch (const std::exception& e) {
      takerSaid = e.what();
    }
  });
  std::string makerSaid;
  try {
    auto e = engineWith(g);
    makerSaid = e->execute(std::string(c.maker) + " " + loop("step(i)") + "return tostring(" + c.makerCheck + ")",
                           Dynamic("maker"))
                    .toString();
  } catch (const std::exception& e) {
    makerSaid = e.what();
  }
  taker.join();
  if (makerSaid == "true" && takerSaid == "ok") return 0;
  std::fprintf(stderr, "maker: %s\ntaker: %s\n", makerSaid.c_str(), takerSaid.c_str());
  return 1;
}

class ThreadMeet : public ::testing::TestWithParam<MeetCase> {};

TEST_P(ThreadMeet, WhatAThreadHandsOnIsSharedWithAllItHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(runMeeting(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Handed, ThreadMeet,
    ::testing::Values(
        // A list of lists: the other thread prints the outer one while the
        // maker changes the inner ones, which it reaches only through it.
        MeetCase{"AListOfItsOwnLists",
                 "local outer = own('List') local inner = {} for k = 1, 16 do inner[k] = own('List') "
                 "for j = 1, 8 do inner[k].add(j) end outer.add(inner[k]) end hand(outer) "
                 "local function step(i) local l = inner[i % 16 + 1] l.add(i) l.pop() "
                 "if i % 7 == 0 then l.clear() for j = 1, 8 do l.add(j) end end end",
                 "local t = v.join(';') if #tostring(v) < 16 then error('cut') end",
                 "(function() for k = 1, 16 do if inner[k].length ~= 8 then return false end end return true end)()"},
        // Bytes inside a list handed on: both write and read them.
        MeetCase{"BytesInAList",
                 "local b = Bytes.alloc(256) local l = own('List') l.add(b) hand(l) "
                 "local function step(i) b.set(i % 256, i % 251) local c = b.sub(0, 128) end",
                 "local b = v.first() b.set(i % 256, 1) local s = Base64.encode(b)", "b.length == 256"},
        // Json over a list the other thread changes: the walk that ran alone
        // goes on in the turn after its replacer handed the list on.
        MeetCase{"AWalkWhoseCallbackHandsItsListOn",
                 "local l = own('List') for k = 1, 64 do l.add(own('List')) end local handed = false "
                 "local function step(i) local s = Json.stringify({l}, function(k, x) "
                 "if not handed then handed = true hand(l) end return x end) "
                 "if #s < 2 then error('empty') end end",
                 "local inner = v.first() v.add(own('List')) v.pop() if inner then inner.add(i) inner.clear() end",
                 "l.length == 64"}),
    [](const ::testing::TestParamInfo<MeetCase>& info) { return std::string(info.param.name); });

// The first second thread starts inside a call back into the script, while
// a call that began before anything was shared waits for its callback: that
// call goes on in the turn, and gives it up when it returns, so that the
// other thread's use of what it is handed does not wait for the whole chunk.
int runDebt() {
  ::alarm(30);
  std::atomic<bool> otherWentOn{false};
  std::thread other;
  auto globals = std::make_shared<rt::Record>();
  globals->set("around", rt::makeFunction([](rt::DynamicArgs a) {
                 if (!a.empty()) a[0].call({});
                 return Dynamic();
               }));
  globals->set("startOther", rt::makeFunction([&](rt::DynamicArgs) {
                 rt::shareObjects();
                 other = std::thread([&] {
                   rt::TurnUse use;
                   otherWentOn = true;
                 });
                 return Dynamic();
               }));
  globals->set("wentOn", rt::makeFunction([&](rt::DynamicArgs) { return Dynamic(otherWentOn.load()); }));
  std::string said;
  try {
    auto e = engineWith(Dynamic::fromObject(globals));
    said = e->execute(R"(
      around(function() startOther() end)
      local stop = os.clock() + 10
      while os.clock() < stop do
        if wentOn() then return 'went on' end
      end
      return 'the other thread waited'
    )",
                      Dynamic("main"))
               .toString();
  } catch (const std::exception& e) {
    said = e.what();
  }
  if (other.joinable()) other.join();
  if (said == "went on") return 0;
  std::fprintf(stderr, "%s\n", said.c_str());
  return 1;
}

TEST(ThreadOwnRule, ACallThatBeganUnsharedGivesUpTheTurnWhenItReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(runDebt()), ::testing::ExitedWithCode(0), "");
}

// The program calls a script in the turn (as the main loop calls a frame
// listener); while the script computes, another thread's work in the turn
// goes on.
TEST(ThreadOwnRule, ACallBackIntoAScriptHoldsNoneOfItsCallersTurn) {
  rt::shareObjects();
  std::atomic<long> counted{0};
  std::atomic<bool> done{false};
  auto globals = std::make_shared<rt::Record>();
  globals->set("counted", rt::makeFunction([&](rt::DynamicArgs) { return Dynamic(static_cast<int>(counted.load())); }));
  auto e = engineWith(Dynamic::fromObject(globals));
  std::thread other([&] {
    while (!done) {
      rt::TurnUse use;
      counted.fetch_add(1, std::memory_order_relaxed);
    }
  });
  std::string said;
  try {
    rt::TurnUse held;  // the caller's turn
    said = e->execute(R"(
      local stop = os.clock() + 10
      local x = 0
      while os.clock() < stop do
        for k = 1, 10000 do x = x + k end
        if counted() > 1000 then return 'counted' end
      end
      return 'the other thread stood still'
    )",
                      Dynamic("listener"))
               .toString();
  } catch (const std::exception& x) {
    said = x.what();
  }
  done = true;
  other.join();
  EXPECT_EQ(said, "counted");
}

}  // namespace
