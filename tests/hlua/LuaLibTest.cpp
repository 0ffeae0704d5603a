/*
 * Tests the Lua engine wrapper from the program's side: chunks and calls, where failures go,
 * termination, functions crossing between Lua and C++, equality, reflection and lifetime. The
 * fixture gives each of its tests a new engine and gathers what reaches the error handler in
 * errors. Tests that need to see a primitive being called swap its static slot for a spy, which
 * all engines in the process share while the spy lives.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hlua/LuaLib.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "support/TestUtil.h"

using hlua::LuaLib;

namespace {

const std::vector<std::string> STANDARD_LIBRARIES{"base", "debug", "io", "math", "os", "package", "string", "table", "bit32"};

// Replaces one primitive of LuaLib by a wrapper for the length of a test.
class PrimitiveSpy {
 public:
  // The wrapper calls its own copy of the original. Going through the slot instead would find the
  // wrapper again and recurse without end.
  PrimitiveSpy(rt::Dynamic& slot, std::function<void(rt::DynamicArgs)> seen) : slot_(slot), original_(slot) {
    rt::Dynamic original = original_;
    slot_ = rt::makeFunction([original, seen](rt::DynamicArgs args) {
      seen(args);
      return original.call(args);
    });
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
  ~PrimitiveSpy() { slot_ = original_; }

 private:
  rt::Dynamic& slot_;
  rt::Dynamic original_;
};

// Collects traces as "method: value" for as long as it lives. The handler holds this object's
// address, so the destructor unsets it before the members go. It sets null and not an earlier
// handler, so captures cannot be nested.
class TraceCapture {
 public:
  TraceCapture() {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos& pos) {
      std::lock_guard lock(m_);
      lines_.push_back(pos.methodName + ": " + v.toString());
    });
  }
  ~TraceCapture() { rt::setTraceHandler(nullptr); }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_);
    return lines_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

class LuaLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The primitives are loaded before a test body puts a spy on one, so that the spy wraps the
    // loaded function.
    LuaLib::loadPrimitives();
    lib = LuaLib::create(rt::makeFunction([this](rt::DynamicArgs a) {
      errors.push_back(a[0].toString());
      return rt::Dynamic();
    }));
    lib->loadLibs(STANDARD_LIBRARIES);
  }
  void set(const std::string& name, const rt::Dynamic& value) { lib->setVars(rt::makeRecord({{name, value}})); }

  std::shared_ptr<LuaLib> lib;
  std::vector<std::string> errors;
};

}  // namespace

TEST_F(LuaLibTest, RunsChunksAndCallsGlobalFunctions) {
  set("base", 40);
  // The global function outlives its chunk, so the later call finds it: 40 + 1 + 1 = 42. The
  // static run gets its variables in the call and does not use this engine.
  EXPECT_EQ(lib->execute("function add(a, b) return base + a + b end return 'ok'", "main").asString(), "ok");
  EXPECT_EQ(lib->call("add", rt::makeArray({1, 1})).asInt(), 42);
  EXPECT_EQ(LuaLib::run("return x + 1", rt::makeRecord({{"x", 41}})).asInt(), 42);
  EXPECT_TRUE(errors.empty());
}

TEST_F(LuaLibTest, FailuresBecomeLuaErrorsThatReachTheHandler) {
  set("fail", rt::makeFunction([](rt::DynamicArgs) -> rt::Dynamic { throw rt::Error("Invalid Cast"); }));
  // A failed chunk gives null to the program, and the handler is told exactly once.
  EXPECT_TRUE(lib->execute("error('boom')", "main").isNull());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
  // The relay hands a program failure back to the calling Lua code.
  EXPECT_EQ(lib->execute("local ok, e = pcall(fail) return e", "main").asString(), "Invalid Cast");
  // Called from a line of the chunk, its error says which.
  EXPECT_TRUE(lib->execute("fail()", "main").isNull());
  EXPECT_EQ(errors.back(), "[string \"main\"]:1: Invalid Cast");
}

// A second terminate does not block again. After it the two entry points differ: call throws,
// while execute traces the same message and gives null, and the error handler hears of neither.
TEST_F(LuaLibTest, TerminateBlocksOnceThenCallsFailOrAreTraced) {
  int blocks = 0;
  PrimitiveSpy spy(LuaLib::lua_block, [&](rt::DynamicArgs) { ++blocks; });
  lib->execute("function f() return 1 end", "main");
  lib->terminate();
  lib->terminate();
  EXPECT_EQ(blocks, 1);
  EXPECT_TRUE(lib->isTerminating);
  EXPECT_EQ(qntest::errorOf([&] { lib->call("f", rt::makeArray()); }), "Call after termination");
  TraceCapture trace;
  EXPECT_TRUE(lib->execute("error('late')", "main").isNull());
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"execute: Call after termination"});
  EXPECT_EQ(errors.size(), 0u);
}

TEST_F(LuaLibTest, HostCallbackPassesAllArgumentsAsOneArray) {
  std::vector<std::size_t> sizes;
  std::vector<rt::Dynamic> firsts;
  // The third argument of the primitive is the array of the callback's arguments. The entry in
  // firsts for the call without arguments has no meaning, so only firsts[1] is checked below.
  PrimitiveSpy spy(LuaLib::lua_call_function_from_pointer, [&](rt::DynamicArgs a) {
    sizes.push_back(a[2].asArray()->length());
    firsts.push_back(a[2].asArray()->get(0));
  });
  rt::Dynamic kept;
  set("keep", rt::makeFunction([&](rt::DynamicArgs a) {
        kept = a[0];
        return rt::Dynamic();
      }));
  lib->execute("keep(function(...) return select('#', ...) end)", "main");
  ASSERT_TRUE(kept.isFunction());
  EXPECT_EQ(kept().asInt(), 0);
  // The null counts as an argument: select('#') sees three, not two.
  EXPECT_EQ(kept("a", 2, nullptr).asInt(), 3);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(firsts[1].asString(), "a");
  // A failing callback is reported and gives null to its program caller.
  lib->execute("keep(function() error('in callback') end)", "main");
  EXPECT_TRUE(kept().isNull());
  EXPECT_NE(errors.back().find("in callback"), std::string::npos);
}

TEST(LuaLibEquality, ComparesNullsNumbersTextsByValueAndObjectsByIdentity) {
  LuaLib::loadPrimitives();
  rt::Dynamic equality;
  {
    // The engine hands its equality function to lua_create as the fourth argument, which is where
    // the test picks it up. The block ends the spy once the function is caught.
    PrimitiveSpy spy(LuaLib::lua_create, [&](rt::DynamicArgs a) { equality = a[3]; });
    LuaLib::create(nullptr);
  }
  ASSERT_TRUE(equality.isFunction());
  struct Case {
    rt::Dynamic a, b;
    bool equal;
  };
  const Case cases[] = {
      {nullptr, nullptr, true},
      {1, 1.0, true},
      {"same", std::string("same"), true},
      {true, true, true},
      {nullptr, 0, false},
      {1, "1", false},
      {rt::makeRecord({{"x", 1}}), rt::makeRecord({{"x", 1}}), false},
  };
  // The two records have equal contents but are separate objects, so they differ; the number 1 and
  // the text "1" differ as well.
  for (const Case& c : cases) EXPECT_EQ(equality(c.a, c.b).asBool(), c.equal) << c.a.toString() << " / " << c.b.toString();
  rt::Dynamic r = rt::makeRecord();
  EXPECT_TRUE(equality(r, r).asBool());
}

TEST(LuaLibReflection, ReachableByNameWithConvertedArguments) {
  int versions = 0;
  LuaLib::loadPrimitives();
  PrimitiveSpy spy(LuaLib::lua_get_version, [&](rt::DynamicArgs) { ++versions; });
  const rt::ClassInfo* cls = rt::ClassInfo::byName("hlua.LuaLib");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->value().get("version").asString(), "Lua 5.2.4");
  EXPECT_EQ(LuaLib::get_version(), "Lua 5.2.4");
  // One read went through the class and one was direct; both reached the primitive, so neither
  // answer came from a cache.
  EXPECT_EQ(versions, 2);

  rt::Dynamic lib = rt::Type::createInstance(*cls, {});
  lib.get("loadLibs")(rt::makeArray({"base", "string"}));
  EXPECT_EQ(lib.get("execute")("return string.rep('a', 3)", "main").asString(), "aaa");
  EXPECT_FALSE(lib.get("isTerminating").asBool());
  EXPECT_TRUE(cls->value().get("load")("lua_block", 1).isFunction());
  // A null argument count is refused with an error that names the primitive.
  EXPECT_NE(qntest::errorOf([&] { cls->value().get("load")("lua_block", nullptr); }).find("lua_block"), std::string::npos);
}

TEST(LuaLibLifetime, TheEngineIsClosedWithItsLastOwner) {
  auto lib = LuaLib::create(nullptr);
  lib->loadLibs(STANDARD_LIBRARIES);
  auto payload = rt::Bytes::alloc(4);  // reaches Lua as a proxy that holds it
  std::weak_ptr<rt::Bytes> watch = payload;
  rt::Dynamic kept;
  lib->setVars(rt::makeRecord({{"keep", rt::makeFunction([&](rt::DynamicArgs a) {
                                  kept = a[0];
                                  return rt::Dynamic();
                                })},
                               {"payload", rt::makeArray({rt::Dynamic::fromObject(payload)})}}));
  lib->execute("held = payload keep(function() return held end)", "main");
  // From here only the engine holds the bytes, through the script's globals, so the weak pointer
  // shows when Lua lets go of them.
  payload.reset();
  EXPECT_FALSE(watch.expired());
  std::weak_ptr<rt::Object> engine = lib->handle.asObject();
  // The test owns the engine alone. The Lua function in kept must not keep it alive, or both
  // checks below would fail.
  lib.reset();
  EXPECT_TRUE(engine.expired());
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(kept().isNull());  // the Lua function went with its engine
}
