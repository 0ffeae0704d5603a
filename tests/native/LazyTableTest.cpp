#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "native/lua/LuaEngine.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "support/LuaRawFunctions.h"

using native::lua::Engine;
using native::lua::LazyFields;

namespace {

const std::vector<std::string> LIBRARIES = {"base", "debug", "math", "string", "table"};

// The fields of the table under test, by name: a number, a nested table and
// a text.
rt::Dynamic valueOf(const std::string& name) {
  if (name == "a") return rt::Dynamic(1);
  if (name == "b") return rt::makeRecord({{"x", 2}});
  return rt::Dynamic("three");
}

// Walks T with the raw next in key order: "k=v" lines, tables as "table".
const char* const DUMP = R"lua(
local keys = {}
for k in next, T do keys[#keys + 1] = k end
table.sort(keys)
for i, k in ipairs(keys) do
  local v = rawget(T, k)
  keys[i] = k .. "=" .. (type(v) == "table" and "table" or tostring(v))
end
return table.concat(keys, " ")
)lua";

// One engine whose global T is the table under test, made lazily from the
// three fields or given whole.
class LazyTableTest : public ::testing::Test {
 protected:
  std::shared_ptr<Engine> engine(bool lazy, const std::map<std::string, rt::Dynamic>& more = {}) {
    auto e = Engine::create({});
    e->openLibraries(LIBRARIES);
    auto vars = std::make_shared<rt::Record>();
    if (lazy) {
      std::vector<LazyFields::Field> fields;
      for (const char* name : {"a", "b", "c"}) fields.push_back({name, [this, name] { return make(name); }});
      vars->set("T", rt::Dynamic::fromObject(std::make_shared<LazyFields>(std::move(fields))));
    } else {
      vars->set("T", rt::makeRecord({{"a", valueOf("a")}, {"b", valueOf("b")}, {"c", valueOf("c")}}));
    }
    for (const auto& [name, value] : more) vars->set(name, value);
    e->loadContext(rt::Dynamic::fromObject(vars));
    return e;
  }
  rt::Dynamic make(const std::string& name) {
    ++made[name];
    if (name == failing) throw rt::Error("cannot make " + name);
    return valueOf(name);
  }
  static std::string run(const std::shared_ptr<Engine>& e, const std::string& script) {
    return e->execute(script, rt::Dynamic("test")).toString();
  }

  std::map<std::string, int> made;
  std::string failing;
};

// Whatever a script does first, the lazy table answers as the table given
// whole, and makes each field once at the most.
TEST_F(LazyTableTest, AnswersAsTheWholeTableHoweverItIsReached) {
  struct Case {
    const char* name;
    const char* script;  // run before the dump; its answer is compared too
  };
  const Case cases[] = {
      {"nothing first", "return ''"},
      {"one field read", "return T.b.x"},
      {"a walk with pairs", "local n = 0 for k, v in pairs(T) do n = n + 1 end return n"},
      {"a raw walk", "local n = 0 for k in next, T do n = n + 1 end return n"},
      {"a raw read", "return rawget(T, 'b').x"},
      {"the metatable read", "return tostring(getmetatable(T))"},
      {"a metatable set", "setmetatable(T, {__index = function() return 'other' end}) return T.none .. T.c"},
      {"a field set raw first", "rawset(T, 'c', 'mine') return tostring(T.c)"},
      {"a field read, then cleared", "local x = T.b.x T.b = nil return x"},
      {"fields stored before they were read", "T.a = 'mine' T.b = nil T.d = 4 return tostring(T.a)"},
  };
  for (const Case& c : cases) {
    made.clear();
    auto eager = engine(false);
    auto lazy = engine(true);
    EXPECT_TRUE(made.empty()) << c.name << ": nothing is made before it is read";
    EXPECT_EQ(run(lazy, c.script), run(eager, c.script)) << c.name;
    EXPECT_EQ(run(lazy, DUMP), run(eager, DUMP)) << c.name;
    const char* meta = "local m = getmetatable(T) return m == nil and 'none' or tostring(m.__newindex)";
    EXPECT_EQ(run(lazy, meta), run(eager, meta)) << c.name << ": no metatable of its own left";
    for (const auto& [name, n] : made) EXPECT_EQ(n, 1) << c.name << ": " << name;
  }
}

TEST_F(LazyTableTest, MakesOnlyWhatIsRead) {
  auto lazy = engine(true);
  EXPECT_EQ(run(lazy, "return T.b.x + T.b.x"), "4");
  EXPECT_EQ(run(lazy, "return tostring(T.none)"), "nil");
  EXPECT_EQ(made, (std::map<std::string, int>{{"b", 1}}));
  EXPECT_EQ(run(lazy, "return T.a .. T.c"), "1three");
  EXPECT_EQ(made, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

// A field that cannot be made fails the read that needs it, as a Lua error
// with the program's text at the reading line, and is tried again on the
// next read.
TEST_F(LazyTableTest, AFieldThatCannotBeMadeFailsItsReadOnly) {
  failing = "b";
  auto lazy = engine(true);
  EXPECT_EQ(run(lazy, "local ok, e = pcall(function() return T.b end) return tostring(ok) .. ' ' .. e"),
            "false [string \"test\"]:1: cannot make b");
  EXPECT_EQ(run(lazy, "return T.a .. T.c"), "1three");
  failing.clear();
  EXPECT_EQ(run(lazy, "return T.b.x"), "2");
  EXPECT_EQ(made["b"], 2);
}

// The program is handed the table whole, fields the script stored included.
TEST_F(LazyTableTest, TheProgramIsHandedTheWholeTable) {
  rt::Dynamic taken;
  auto take = rt::makeFunction([&](rt::DynamicArgs a) {
    taken = a[0];
    return rt::Dynamic();
  });
  auto lazy = engine(true, {{"take", take}});
  run(lazy, "T.c = 'mine' take(T)");
  ASSERT_TRUE(taken.isRecord());
  EXPECT_EQ(taken.get("a").asInt(), 1);
  EXPECT_EQ(taken.get("b").get("x").asInt(), 2);
  EXPECT_EQ(taken.get("c").toString(), "mine");
}

// next, rawget, getmetatable and setmetatable keep Lua's own answers and
// errors in an engine that holds a lazy table.
TEST_F(LazyTableTest, TheRawFunctionsAnswerAsLuasOwn) {
  const char* script = qntest::RAW_FUNCTIONS_SCRIPT;
  auto own = Engine::create({});
  own->openLibraries(LIBRARIES);
  std::string expected = run(own, script);
  EXPECT_NE(expected.find("bad argument #1 to 'next'"), std::string::npos) << expected;
  EXPECT_EQ(run(engine(true), script), expected);
}

}  // namespace
