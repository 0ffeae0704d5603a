#pragma once

// Two Lua engines, each made and used by a thread of its own (the test's
// and one other), meet on one graph of objects and call into it at once for
// a while; a check on the test's thread then reads what they left. Each
// case runs in a child process of its own, so that a crash fails the case
// by name instead of ending the test binary.

#include <gtest/gtest.h>
#include <unistd.h>

#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <thread>

#include "native/lua/LuaEngine.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#if __has_include("rt/Turn.h")
#include "rt/Turn.h"
#else
#include "rt/ObjectUse.h"
#endif

namespace qntest::twoengines {

// What one engine does: `prelude` once, then `body` again and again (with
// `i` counting from 1, and `bad` to count wrong answers in) until it has
// run `calls` times or its time is up.
struct Side {
  const char* prelude;
  const char* body;
};

struct Case {
  const char* name;
  // The objects both engines meet, as globals.
  std::function<void(rt::Record&)> graph;
  Side one, two;
  // Read on the test's thread once both are done, with `calls1` and
  // `calls2` set to how often each body ran: true when the objects are as
  // whole as the calls left them.
  const char* check;
  int calls = 20000;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// The globals every engine has besides the graph: `new(className, ...)`
// makes an object as a script's constructor would, and `Bytes`, `Json`,
// `Xml` are the classes.
inline void addCommon(rt::Record& globals) {
  globals.set("new", rt::makeFunction([](rt::DynamicArgs a) {
                const rt::ClassInfo* c = rt::ClassInfo::byName(a.empty() ? std::string() : a[0].toString());
                if (!c) throw rt::Error("no such class");
                return rt::Dynamic::fromObject(c->createInstance(a.subspan(1)));
              }));
  for (const char* cls : {"Bytes", "Json", "Xml", "List"})
    if (const rt::ClassInfo* c = rt::ClassInfo::byName(cls)) globals.set(cls, c->value());
}

inline std::string sideScript(const Side& side, int calls) {
  return std::string(side.prelude) + R"(
    local calls, errors, first, bad = 0, 0, '', 0
    local function body(i) )" +
         side.body + R"( end
    while calls < )" +
         std::to_string(calls) + R"( and (calls % 64 ~= 0 or more()) do
      calls = calls + 1
      local ok, err = pcall(body, calls)
      if not ok then
        errors = errors + 1
        if first == '' then first = tostring(err) end
      end
    end
    return calls .. '|' .. errors .. '|' .. bad .. '|' .. first
  )";
}

struct Outcome {
  int calls = 0, errors = 0, bad = 0;
  std::string first;  // the first error a body raised, or the engine's own
  bool ran = false;
};

inline Outcome parse(const std::string& text) {
  Outcome o;
  std::size_t a = text.find('|'), b = a == std::string::npos ? a : text.find('|', a + 1),
              c = b == std::string::npos ? b : text.find('|', b + 1);
  if (c == std::string::npos) {
    o.first = text;
    return o;
  }
  o.calls = std::atoi(text.substr(0, a).c_str());
  o.errors = std::atoi(text.substr(a + 1, b - a - 1).c_str());
  o.bad = std::atoi(text.substr(b + 1, c - b - 1).c_str());
  o.first = text.substr(c + 1);
  o.ran = true;
  return o;
}

// Makes an engine on the calling thread, meets the other side, runs the
// side's script; its outcome.
inline Outcome runSide(const rt::Dynamic& globals, const std::string& script, std::barrier<>& meet) {
  std::shared_ptr<native::lua::Engine> engine;
  std::string failure;
  try {
    engine = native::lua::Engine::create({});
    engine->openLibraries({"base", "string", "table", "math"});
    engine->loadContext(globals);
  } catch (const std::exception& e) {
    failure = std::string("engine: ") + e.what();
  }
  meet.arrive_and_wait();
  if (!failure.empty()) return parse(failure);
  try {
    return parse(engine->execute(script, rt::Dynamic("side")).toString());
  } catch (const std::exception& e) {
    return parse(std::string("script: ") + e.what());
  }
}

// The case in this process: 0 when both sides ran without an error or a
// wrong answer and the check holds; else what went wrong, on stderr, and 1.
inline int run(const Case& c) {
  ::alarm(30);         // a hang ends the child, failing the case
  rt::shareObjects();  // as the first Lua thread's start does
  auto globals = std::make_shared<rt::Record>();
  c.graph(*globals);
  addCommon(*globals);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  globals->set("more", rt::makeFunction([deadline](rt::DynamicArgs) {
                 return rt::Dynamic(std::chrono::steady_clock::now() < deadline);
               }));
  const rt::Dynamic g = rt::Dynamic::fromObject(globals);
  std::barrier meet(2);
  Outcome two;
  std::thread other([&] { two = runSide(g, sideScript(c.two, c.calls), meet); });
  Outcome one = runSide(g, sideScript(c.one, c.calls), meet);
  other.join();

  std::string checked;
  try {
    auto engine = native::lua::Engine::create({});
    engine->openLibraries({"base", "string", "table", "math"});
    globals->set("calls1", rt::Dynamic(one.calls));
    globals->set("calls2", rt::Dynamic(two.calls));
    engine->loadContext(g);
    checked = engine->execute(std::string("return tostring(") + c.check + ")", rt::Dynamic("check")).toString();
  } catch (const std::exception& e) {
    checked = e.what();
  }
  const bool sound = one.ran && two.ran && one.errors == 0 && two.errors == 0 && one.bad == 0 && two.bad == 0 &&
                     checked == "true";
  if (!sound) {
    std::fprintf(stderr, "one: %d calls, %d errors, %d wrong (%s)\ntwo: %d calls, %d errors, %d wrong (%s)\ncheck: %s\n",
                 one.calls, one.errors, one.bad, one.first.c_str(), two.calls, two.errors, two.bad,
                 two.first.c_str(), checked.c_str());
    std::fflush(stderr);
  }
  return sound ? 0 : 1;
}

// The case in a child process: its crash, hang or wrong result fails it.
inline void expectSound(const Case& c) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(run(c)), ::testing::ExitedWithCode(0), "");
}

}  // namespace qntest::twoengines
