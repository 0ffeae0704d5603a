#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/Registry.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Turn.h"
#include "support/TestUtil.h"
#include "sys/thread/Thread.h"

namespace qntest {
enum class Shade { Dark, Light };
}

// An enum whose members give and take texts, as the enums scripts reach by
// name give and take their enum's values.
template <>
struct rt::Conv<qntest::Shade> {
  static qntest::Shade from(const rt::Dynamic& d) {
    return d.asString() == "light" ? qntest::Shade::Light : qntest::Shade::Dark;
  }
  static rt::Dynamic to(qntest::Shade s) { return rt::Dynamic(s == qntest::Shade::Light ? "light" : "dark"); }
};

namespace qntest {

class Counter : public rt::Object {
  QN_OBJECT(Counter)
 public:
  Counter() { ++alive; }
  ~Counter() override { --alive; }
  double add(double a, double b) { return total += a + b; }
  bool isSame(const std::shared_ptr<Counter>& other) const { return other.get() == this; }
  int get_size() const { return size_; }
  int set_size(int v) { return size_ = v * 10; }
  static std::string describe(const std::string& prefix, int n) { return prefix + std::to_string(n); }
  std::string toString() const override { return "Counter(" + std::to_string(static_cast<int>(total)) + ")"; }

  double total = 0;
  std::string label = "c";
  static inline int alive = 0;

 private:
  int size_ = 0;
};

QN_REGISTER_CLASS(Counter, "test.lua.Counter", rt::Object) {
  c.ctor<>();
  c.field("total", &Counter::total);
  c.field("label", &Counter::label);
  c.prop("size", &Counter::get_size, &Counter::set_size);
  c.method("add", &Counter::add);
  c.method("isSame", &Counter::isSame);
  c.staticMethod("describe", &Counter::describe);
}

class SubCounter : public Counter {
  QN_OBJECT(SubCounter)
};
QN_REGISTER_CLASS(SubCounter, "test.lua.SubCounter", Counter) { c.ctor<>(); }

// Tells what each parameter received, for comparing the ways a call from
// Lua converts its arguments.
class Probe : public rt::Object {
  QN_OBJECT(Probe)
 public:
  static std::string of(const std::shared_ptr<Counter>& c) {
    if (!c) return "null";
    return std::string(dynamic_cast<SubCounter*>(c.get()) ? "sub:" : "counter:") + c->label;
  }
  std::string num(double v) { return rt::Dynamic(v).toString(); }
  std::string whole(int v) { return std::to_string(v); }
  std::string big(long long v) { return std::to_string(v); }
  std::string flag(bool v) const { return v ? "yes" : "no"; }
  std::string text(const std::string& v) { return "[" + v + "]"; }
  std::string view(std::string_view v) { return "[" + std::string(v) + "]"; }
  std::string counter(const std::shared_ptr<Counter>& c) { return of(c); }
  std::string object(const std::shared_ptr<rt::Object>& o) { return o ? o->toString() : "null"; }
  std::string any(const rt::Dynamic& v) { return std::to_string(static_cast<int>(v.kind())) + ":" + v.toString(); }
  std::string maybe(std::optional<int> v) { return v ? std::to_string(*v) : "none"; }
  std::string list(const std::vector<double>& v) {
    std::string out;
    for (double d : v) out += rt::Dynamic(d).toString() + ",";
    return out;
  }
  std::string mix(const std::string& a, double b, const std::shared_ptr<Counter>& c) {
    return a + "|" + rt::Dynamic(b).toString() + "|" + of(c);
  }
  static std::string twice(const std::string& s, int n) { return s + s + std::to_string(n); }
};

QN_REGISTER_CLASS(Probe, "test.lua.Probe", rt::Object) {
  c.method("num", &Probe::num);
  c.method("whole", &Probe::whole);
  c.method("big", &Probe::big);
  c.method("flag", &Probe::flag);
  c.method("text", &Probe::text);
  c.method("view", &Probe::view);
  c.method("counter", &Probe::counter);
  c.method("object", &Probe::object);
  c.method("any", &Probe::any);
  c.method("maybe", &Probe::maybe);
  c.method("list", &Probe::list);
  c.method("mix", &Probe::mix);
  c.staticMethod("twice", &Probe::twice);
}

// Members of every kind a script writes and reads by name, for comparing
// the ways a write or a read from Lua converts its value.
class Knob : public rt::Object {
  QN_OBJECT(Knob)
 public:
  enum class Mode { Off, Low, High };
  Knob() { ++alive; }
  ~Knob() override {
    --alive;
    if (inCall) diedInCall = true;
  }
  double get_ratio() const { return ratio_; }
  void set_ratio(double v) { ratio_ = v; }
  int get_count() const { return count_; }
  // Stored changed, wrapping as the bits do: the test writes the extremes.
  int set_count(int v) { return count_ = static_cast<int>(static_cast<unsigned>(v) * 10u); }
  long long get_big() const { return big_; }
  void set_big(long long v) { big_ = v; }
  unsigned get_mask() const { return mask_; }
  void set_mask(unsigned v) { mask_ = v; }
  bool get_on() const { return on_; }
  bool set_on(bool v) { return on_ = v; }
  const std::string& get_title() const { return title_; }
  void set_title(const std::string& v) { title_ = "<" + v + ">"; }
  std::string get_tag() const { return tag_; }
  void set_tag(std::string_view v) { tag_ = v; }
  std::optional<int> get_level() const { return level_; }
  void set_level(std::optional<int> v) { level_ = v; }
  Mode get_mode() const { return mode_; }
  void set_mode(Mode v) { mode_ = v; }
  Shade get_shade() const { return shade_; }
  void set_shade(Shade v) { shade_ = v; }
  Shade currentShade() const { return shade_; }
  int get_fixed() const { return 5; }
  // Calls back into the script, which may drop the last reference to the
  // object meanwhile; nothing of the object is touched after the call.
  double get_ping() const {
    call();
    return 1;
  }
  void set_ping(double) { call(); }
  void poke() {}

  double weight = 1.5;
  float gain = 0.25f;
  int steps = 2;
  bool ok = true;
  std::string note = "n";
  const int id = 7;
  static inline int alive = 0;
  static inline rt::Dynamic onPing;
  static inline bool inCall = false, diedInCall = false;

 private:
  static void call() {
    inCall = true;
    if (onPing.isFunction()) onPing();
    inCall = false;
  }
  double ratio_ = 0.5;
  int count_ = 1;
  long long big_ = 3;
  unsigned mask_ = 4;
  bool on_ = false;
  std::string title_ = "t";
  std::string tag_ = "g";
  std::optional<int> level_;
  Mode mode_ = Mode::Low;
  Shade shade_ = Shade::Light;
};

QN_REGISTER_CLASS(Knob, "test.lua.Knob", rt::Object) {
  c.prop("ratio", &Knob::get_ratio, &Knob::set_ratio);
  c.prop("count", &Knob::get_count, &Knob::set_count);
  c.prop("big", &Knob::get_big, &Knob::set_big);
  c.prop("mask", &Knob::get_mask, &Knob::set_mask);
  c.prop("on", &Knob::get_on, &Knob::set_on);
  c.prop("title", &Knob::get_title, &Knob::set_title);
  c.prop("tag", &Knob::get_tag, &Knob::set_tag);
  c.prop("level", &Knob::get_level, &Knob::set_level);
  c.prop("mode", &Knob::get_mode, &Knob::set_mode);
  c.prop("shade", &Knob::get_shade, &Knob::set_shade);
  c.prop("fixed", &Knob::get_fixed);
  c.prop("ping", &Knob::get_ping, &Knob::set_ping);
  c.field("weight", &Knob::weight);
  c.field("gain", &Knob::gain);
  c.field("steps", &Knob::steps);
  c.field("ok", &Knob::ok);
  c.field("note", &Knob::note);
  c.field("id", &Knob::id);
  c.method("poke", &Knob::poke);
  c.method("currentShade", &Knob::currentShade);
}

// Overrides a property with other accessors, and another one read-only.
class SubKnob : public Knob {
  QN_OBJECT(SubKnob)
 public:
  double get_ratio() const { return Knob::get_ratio() * 2; }
  void set_ratio(double v) { Knob::set_ratio(v + 100); }
};
QN_REGISTER_CLASS(SubKnob, "test.lua.SubKnob", Knob) {
  c.prop("ratio", &SubKnob::get_ratio, &SubKnob::set_ratio);
  c.prop("count", &Knob::get_count);
}

// Methods that write into the lists they are given, as Matrix3D's
// copyRawDataTo and transformVectors do: count(list, n) makes the list
// 1..n and returns it; scale(factor, from, to) writes from's numbers times
// the factor into to.
class Filler : public rt::Object {
  QN_OBJECT(Filler)
};

QN_REGISTER_CLASS(Filler, "test.lua.Filler", rt::Object) {
  c.ctor<>();
  c.methodFn("count", 2, [](rt::Object*, rt::DynamicArgs a) {
    rt::Array* list = rt::arg(a, 0).asArray();
    if (!list) rt::throwNullReference();
    list->items.clear();
    for (int k = 1; k <= rt::argAt<int>(a, 1); ++k) list->items.emplace_back(k);
    return a[0];
  });
  c.fills({0});
  c.staticFn("scale", 3, [](rt::DynamicArgs a) {
    rt::Array* to = rt::arg(a, 2).asArray();
    if (!to) rt::throwNullReference();
    const auto from = rt::argAt<std::vector<double>>(a, 1);
    to->items.resize(std::max(to->items.size(), from.size()));
    for (std::size_t i = 0; i < from.size(); ++i) to->items[i] = rt::Dynamic(from[i] * rt::argAt<double>(a, 0));
    return rt::Dynamic();
  });
  c.fills({2});
}

// One engine driven through the module's primitives, as the binding drives it.
class LuaEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { handle = create(); }

  rt::Dynamic create() {
    rt::Dynamic* self = &handle;
    rt::Dynamic relay = rt::makeFunction([self](rt::DynamicArgs a) {
      native::load("luaLib", "lua_call_error", 2)(*self, a[0].toString());
      return rt::Dynamic();
    });
    rt::Dynamic handler = rt::makeFunction([this](rt::DynamicArgs a) {
      std::lock_guard lock(errorsMutex);
      errors.push_back(a[0].toString());
      return rt::Dynamic();
    });
    rt::Dynamic h = prim("lua_create", 4)(nullptr, relay, handler, nullptr);
    prim("lua_load_libs", 2)(h, rt::Conv<std::vector<std::string>>::to(
                                    {"base", "debug", "io", "math", "os", "package", "string", "table", "bit32", "coroutine"}));
    return h;
  }

  static rt::Dynamic prim(const char* name, int argc) { return native::load("luaLib", name, argc); }
  rt::Dynamic run(const std::string& script) { return prim("lua_execute", 3)(handle, script, "test"); }
  void set(const std::string& name, const rt::Dynamic& value) {
    auto vars = std::make_shared<rt::Record>();
    vars->set(name, value);
    prim("lua_load_context", 2)(handle, rt::Dynamic::fromObject(vars));
  }
  std::string lastError() {
    std::lock_guard lock(errorsMutex);
    return errors.empty() ? "(none)" : errors.back();
  }

  rt::Dynamic handle;
  std::mutex errorsMutex;
  std::vector<std::string> errors;
};

TEST_F(LuaEngineTest, ProgramValuesBecomeLuaValues) {
  auto inner = std::make_shared<rt::Record>();
  inner->set("b", 2);
  auto vars = std::make_shared<rt::Record>();
  vars->set("n", 1);
  vars->set("f", 1.5);
  vars->set("s", "text");
  vars->set("t", true);
  vars->set("none", nullptr);
  vars->set("list", rt::makeArray({1, "two", rt::makeArray({3})}));
  vars->set("rec", rt::makeRecord({{"a", rt::Dynamic::fromObject(inner)}, {"again", rt::Dynamic::fromObject(inner)}}));
  vars->set("self", rt::Dynamic::fromObject(vars));  // a cycle
  prim("lua_load_context", 2)(handle, rt::Dynamic::fromObject(vars));
  rt::Dynamic ok = run(R"lua(
    assert(n == 1 and f == 1.5 and s == "text" and t == true and none == nil)
    assert(#list == 3 and list[1] == 1 and list[2] == "two" and list[3][1] == 3)
    assert(rec.a.b == 2 and rec.a == rec.again)
    assert(self.self == self and self.n == 1)
    return true)lua");
  EXPECT_TRUE(ok.asBool()) << lastError();
  vars->remove("self");
}

TEST_F(LuaEngineTest, LuaValuesBecomeProgramValues) {
  struct Case {
    const char* script;
    std::function<bool(const rt::Dynamic&)> check;
  };
  const Case cases[] = {
      {"return 3", [](const rt::Dynamic& v) { return v.isInt() && v.asInt() == 3; }},
      {"return 3.5", [](const rt::Dynamic& v) { return v.isFloat() && v.asFloat() == 3.5; }},
      {"return 2^40", [](const rt::Dynamic& v) { return v.isFloat(); }},
      {"return 'a\\0b'", [](const rt::Dynamic& v) { return v.asString() == std::string("a\0b", 3); }},
      {"return nil", [](const rt::Dynamic& v) { return v.isNull(); }},
      {"return {}", [](const rt::Dynamic& v) { return v.isArray() && v.asArray()->length() == 0; }},
      {"return {1, 'x', {2}}",
       [](const rt::Dynamic& v) {
         return v.isArray() && v.asArray()->length() == 3 && v.asArray()->get(2).asArray()->get(0).asInt() == 2;
       }},
      {"return {1, nil, 3}", [](const rt::Dynamic& v) { return v.isRecord() && v.get("3").asInt() == 3 && !v.asRecord()->has("2"); }},
      {"return {[2] = 'b'}", [](const rt::Dynamic& v) { return v.isRecord() && v.get("2").asString() == "b"; }},
      {"return {1, 2, x = 3}", [](const rt::Dynamic& v) { return v.isRecord() && v.get("x").asInt() == 3 && v.get("1").asInt() == 1; }},
      {"return {a = {b = {c = true}}}", [](const rt::Dynamic& v) { return v.get("a").get("b").get("c").asBool(); }},
      // Keys 1..n set out of order, and a few keys whose border is far beyond their count.
      {"local t = {} t[3] = 'c' t[2] = 'b' t[1] = 'a' return t",
       [](const rt::Dynamic& v) { return v.isArray() && v.asArray()->length() == 3 && v.asArray()->get(2).asString() == "c"; }},
      {"local t = {} for k = 0, 30 do t[2^k] = k end return t",
       [](const rt::Dynamic& v) { return v.isRecord() && v.asRecord()->size() == 31 && v.get("1073741824").asInt() == 30; }},
      // Values read before a table turns out to be a record keep their identity.
      {"local f, s = function() end, {1} return {f, s, f, s, x = 1}",
       [](const rt::Dynamic& v) {
         return v.isRecord() && v.get("1").isFunction() && v.get("1") == v.get("3") && v.get("2").isArray() &&
                v.get("2").same(v.get("4"));
       }},
      {"local s = {1} return {a = s, b = s, list = {s, {s}}}",
       [](const rt::Dynamic& v) {
         return v.get("a").same(v.get("b")) && v.get("list").asArray()->get(0).same(v.get("a")) &&
                v.get("list").asArray()->get(1).asArray()->get(0).same(v.get("a"));
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.check(run(c.script))) << c.script << " " << lastError();
}

// Program values count references, so a Lua table that reaches itself has no
// program form that would ever be freed: it is refused, whether it is a
// result or an argument, and what was read of it before is freed.
TEST_F(LuaEngineTest, TablesThatContainThemselvesAreRefused) {
  const std::string refused = "Cannot convert a Lua table that contains itself";
  int before = Counter::alive;
  set("c", std::make_shared<Counter>());
  int calls = 0;
  set("take", rt::makeFunction([&calls](rt::DynamicArgs) { return rt::Dynamic(++calls); }));
  for (const char* script : {"local t = {c = c} t.me = t return t", "local t = {c} t[2] = {{t}} return t",
                             "local t = {c = c, list = {}} t.list[1] = t.list return t"}) {
    errors.clear();
    EXPECT_TRUE(run(script).isNull()) << script;
    EXPECT_NE(lastError().find(refused), std::string::npos) << script << " " << lastError();
  }
  rt::Dynamic message = run("local t = {c = c} t.x = {y = t} local ok, err = pcall(take, t) return not ok and err");
  EXPECT_NE(message.toString().find(refused), std::string::npos) << message.toString() << " " << lastError();
  EXPECT_EQ(calls, 0);
  handle = rt::Dynamic();  // closes the engine: only a leaked value would keep the counter
  EXPECT_EQ(Counter::alive, before);
}

TEST_F(LuaEngineTest, ObjectsKeepTheirIdentityAndReachMembersByName) {
  auto counter = std::make_shared<Counter>();
  set("c", counter);
  set("same", counter);
  set("other", std::make_shared<Counter>());
  rt::Dynamic ok = run(R"lua(
    assert(rawequal(c, same) and c == same and c ~= other)
    assert(c.add(1, 2) == 3 and c:add(3, 4) == 10)      -- both call styles
    assert(c.add == c.add)                               -- one bound method per object and name
    assert(c.isSame(c) and not c.isSame(other))          -- an own receiver that is the argument stays
    assert(c:isSame(c))
    assert(c:add(5) == 15)                               -- a colon call leaving arguments out
    c.size = 4
    assert(c.size == 40)                                 -- set_size / get_size
    c.label = "renamed"
    assert(c.total == 15 and c.nothing == nil)
    assert(tostring(c) == "Counter(15)")
    return c)lua");
  EXPECT_TRUE(ok.same(rt::Dynamic(counter))) << lastError();
  EXPECT_EQ(counter->label, "renamed");
  EXPECT_TRUE(run("c.nothing = 1").isNull());
  EXPECT_NE(lastError().find("has no field nothing"), std::string::npos) << lastError();
}

// A bound method keeps its receiver once detached from its object, tells
// its own receiver from other arguments, ignores the arguments past its
// parameters (a table that contains itself among them too), and a script
// that swaps its upvalues with the debug library gets an error, not a crash.
TEST_F(LuaEngineTest, BoundMethodsKeepTheirReceiverAndSurviveTampering) {
  auto counter = std::make_shared<Counter>();
  set("c", counter);
  set("other", std::make_shared<Counter>());
  rt::Dynamic ok = run(R"lua(
    local f, t = c.add, {}
    t[1] = t
    assert(c:add(1, 2, t, print) == 3)
    local proxy = c
    c = nil
    collectgarbage() collectgarbage()
    assert(f(1, 2) == 6 and f(proxy, 1, 2) == 9)  -- its own receiver is dropped
    assert(f(other, 1, 2) == 10)                  -- any other object is an argument (0 for a number)
    local g = other.add
    debug.setupvalue(g, 2, proxy)
    assert(g(1, 1) == 2)
    debug.setupvalue(f, 1, other)
    local called, message = pcall(f, 1, 2)
    assert(not called and message:find("Null Object Reference"), message)
    debug.setupvalue(g, 1, io.stdout)
    assert(not pcall(g, 1, 2))
    return true)lua");
  EXPECT_TRUE(ok.asBool()) << lastError();
  EXPECT_EQ(counter->total, 10);
}

// Calls from Lua read their arguments in place where the method's types
// allow it: every pairing of a parameter and a Lua value gives what the
// general conversion gives (here: a program function, which takes the
// general way, calling the same method by name).
TEST_F(LuaEngineTest, MethodsCalledFromLuaConvertArgumentsAsProgramCallsDo) {
  auto probe = std::make_shared<Probe>();
  set("p", probe);
  set("P", Probe::staticClass().value());
  auto counter = std::make_shared<Counter>();
  counter->label = "c1";
  set("c", counter);
  auto sub = std::make_shared<SubCounter>();
  sub->label = "s1";
  set("sub", sub);
  set("viaProgram", rt::makeFunction([probe](rt::DynamicArgs a) {
        rt::Dynamic self = a[0].asString() == "twice" ? Probe::staticClass().value() : rt::Dynamic(probe);
        return self.get(a[0].asString()).call(a.subspan(2, static_cast<std::size_t>(a[1].asInt())));
      }));
  rt::Dynamic mismatches = run(R"lua(
    local backwards = {}
    for i = 3, 1, -1 do backwards[i] = i end
    local values = {nil, true, false, 0, -0.0, 1.5, 2^40, -7, 1e300, 0/0, "12", " 3.5 ", "x", "",
                    c, sub, p, {1, 2}, {x = 1}, print, coroutine.create(print),
                    {}, {1, 2, x = 3}, {1, nil, 3}, {[1] = 1, ["2"] = 2, [3] = 3}, {1, "2"}, {{1}}, {1.5, true},
                    backwards, {[2] = 2}}
    local count = 30
    local out = {}
    local function check(name, how, direct, ...)
      local expected = viaProgram(name, select("#", ...), ...)
      if direct ~= expected then out[#out + 1] = name .. " " .. how .. ": " .. tostring(direct) .. " ~= " .. tostring(expected) end
    end
    for _, m in ipairs({"num", "whole", "big", "flag", "text", "view", "counter", "object", "any", "maybe", "list"}) do
      check(m, "none", p[m]())
      for i = 1, count do
        local v = values[i]
        check(m, "#" .. i, p[m](p, v), v)
        check(m, "#" .. i .. " and more", p[m](p, v, {}, "extra"), v, {}, "extra")
      end
    end
    for i = 1, count do
      local v = values[i]
      check("mix", "#" .. i, p:mix(v, v, v), v, v, v)
      check("mix", "#" .. i .. " first", p:mix("a", 2, v), "a", 2, v)
      check("twice", "#" .. i, P.twice(v, v), v, v)
    end
    return table.concat(out, "\n"))lua");
  EXPECT_EQ(mismatches.asString(), "") << lastError();
}

// Writes and reads of fields and properties from Lua take a shorter way
// where the member's type allows it: every pairing of a member and a Lua
// value gives the value or the error that the program's own access by name
// gives, on a class and on a subclass that overrides members, from the main
// chunk and from a coroutine. (An access from a line of the script says
// which line; the program's access, called by pcall, has none to say.)
TEST_F(LuaEngineTest, FieldsAndPropertiesFromLuaConvertAsProgramAccessDoes) {
  set("make", rt::makeFunction([](rt::DynamicArgs a) -> rt::Dynamic {
        if (a[0].asBool()) return std::make_shared<SubKnob>();
        return std::make_shared<Knob>();
      }));
  set("write", rt::makeFunction([](rt::DynamicArgs a) {
        rt::Reflect::setField(a[0], a[1].asString(), a.size() > 2 ? a[2] : rt::Dynamic());
        return rt::Dynamic();
      }));
  set("read", rt::makeFunction([](rt::DynamicArgs a) { return rt::Reflect::field(a[0], a[1].asString()); }));
  set("c", std::make_shared<Counter>());
  rt::Dynamic mismatches = run(R"lua(
    local values = {nil, true, false, 0, -0.0, 1.5, -2.7, 2^31, 2^40, -7, 1e300, 0/0, "12", " 3.5 ", "x", "",
                    c, {1, 2}, {x = 1}, print, coroutine.create(print)}
    local count = 21
    local names = {"ratio", "count", "big", "mask", "on", "title", "tag", "level", "mode", "shade", "fixed", "weight", "gain",
                   "steps", "ok", "note", "id", "poke", "nothing"}
    local function failure(v) return "error: " .. (tostring(v):gsub('^%[string "test"%]:%d+: ', "")) end
    local function shown(ok, v)
      if not ok then return failure(v) end
      if type(v) == "function" then return "function" end  -- a bound method: one per way of reading it
      return type(v) .. " " .. tostring(v)
    end
    local function check(where)
      local out = {}
      for _, sub in ipairs({false, true}) do
        for _, name in ipairs(names) do
          local fresh = make(sub)
          local direct = shown(pcall(function() return fresh[name] end))
          local expected = shown(pcall(read, fresh, name))
          if direct ~= expected then out[#out + 1] = where .. " read " .. name .. ": " .. direct .. " ~= " .. expected end
          for i = 1, count do
            local v = values[i]
            local a, b = make(sub), make(sub)
            local okA, errA = pcall(function() a[name] = v end)
            local okB, errB = pcall(write, b, name, v)
            direct = okA and shown(pcall(function() return a[name] end)) or failure(errA)
            expected = okB and shown(pcall(read, b, name)) or failure(errB)
            if direct ~= expected then
              out[#out + 1] = where .. (sub and " sub." or " ") .. name .. " = #" .. i .. ": " .. direct .. " ~= " .. expected
            end
          end
        end
      end
      return table.concat(out, "\n")
    end
    local inMain = check("main")
    local inThread = coroutine.wrap(check)("coroutine")
    return inMain .. inThread)lua");
  EXPECT_EQ(mismatches.asString(), "") << lastError();
  // Spot checks of what both ways give.
  rt::Dynamic ok = run(R"lua(
    local k, s = make(false), make(true)
    k.count, k.title, k.steps, k.ratio = 4, "a", 2.9, 1
    s.ratio = 1
    assert(k.count == 40 and k.title == "<a>" and k.steps == 2 and k.ratio == 1 and s.ratio == 202)
    assert(k.shade == "light" and k:currentShade() == "light")
    k.shade = "dark"
    assert(k.shade == "dark" and k:currentShade() == "dark")
    assert(not pcall(function() s.count = 1 end) and s.count == 1)
    local okFixed, fixed = pcall(function() k.fixed = 1 end)
    local okNothing, nothing = pcall(function() k.nothing = 1 end)
    return {fixed, nothing})lua");
  ASSERT_TRUE(ok.isArray()) << lastError();
  EXPECT_EQ(ok.asArray()->get(0).asString(), "[string \"test\"]:10: Field fixed is read-only");
  EXPECT_EQ(ok.asArray()->get(1).asString(), "[string \"test\"]:11: test.lua.Knob has no field nothing");
}

// A member that calls back into the script while it is read or written may
// see the script drop the object: it is freed after the access, not during it.
TEST_F(LuaEngineTest, ObjectsReleasedWhileTheirMembersRunLiveToTheEnd) {
  int before = Knob::alive;
  for (const char* access : {"k.ping = 2", "local _ = k.ping"}) {
    // A fresh engine: a proxy released by hand stays its object's address's
    // proxy until it is collected, and a later object may take that address.
    handle = create();
    set("make", rt::makeFunction([](rt::DynamicArgs) -> rt::Dynamic { return std::make_shared<Knob>(); }));
    set("onPing", rt::makeFunction([](rt::DynamicArgs a) {
          Knob::onPing = a[0];
          return rt::Dynamic();
        }));
    Knob::diedInCall = false;
    rt::Dynamic done = run(std::string(R"lua(
      local k = make()
      onPing(function() debug.getmetatable(k).__gc(k) collectgarbage() collectgarbage() end)
      )lua") + access + R"lua(
      onPing(nil)
      return not pcall(function() return k.ratio end))lua");
    EXPECT_TRUE(done.asBool()) << access << " " << lastError();
    EXPECT_FALSE(Knob::diedInCall) << access;
    EXPECT_EQ(Knob::alive, before) << access;
  }
  Knob::onPing = rt::Dynamic();
}

TEST_F(LuaEngineTest, ClassStaticsThroughTheClassAndThroughUnderscoreRecords) {
  rt::Dynamic cls = Counter::staticClass().value();
  set("Counter", cls);
  set("Entry", rt::makeRecord({{"_", cls}, {"KIND", 7}}));
  rt::Dynamic ok = run(R"lua(
    assert(Counter.describe("n", 1) == "n1" and Counter:describe("n", 2) == "n2")
    assert(Entry.describe("e", 3) == "e3" and Entry:describe("e", 4) == "e4")
    assert(Counter:describe("m") == "m0" and Entry:describe("m") == "m0")
    assert(Entry.KIND == 7 and Entry.nothing == nil)
    return Entry)lua");
  EXPECT_TRUE(ok.get("_") == cls) << lastError();
}

TEST_F(LuaEngineTest, LuaFunctionsReachTheProgramWithIdentity) {
  std::vector<rt::Dynamic> kept;
  set("keep", rt::makeFunction([&](rt::DynamicArgs a) {
        kept.push_back(a[0]);
        return rt::Dynamic();
      }));
  rt::Dynamic count = rt::makeFunction([](rt::DynamicArgs a) { return rt::Dynamic(static_cast<int>(a.size())); });
  set("count", count);
  run(R"lua(
    local function f(a, b) return a + b end
    keep(f) keep(f) keep(function() end) keep(count))lua");
  ASSERT_EQ(kept.size(), 4u) << lastError();
  EXPECT_TRUE(kept[0].same(kept[1]));
  EXPECT_FALSE(kept[0].same(kept[2]));
  EXPECT_TRUE(kept[3].same(count));  // a program function comes back as itself
  EXPECT_EQ(kept[0](2, 3).asInt(), 5);
  EXPECT_EQ(run("return count(1, nil, nil)").asInt(), 3);  // all arguments, trailing nils too
}

TEST_F(LuaEngineTest, LuaErrorsReachTheErrorHandlerWithTheirText) {
  struct Case {
    const char* script;
    const char* text;
  };
  const Case cases[] = {
      {"error('boom')", "boom"},
      {"local x = = 1", "unexpected symbol"},
      {"error({})", "table:"},
      {"local t = nil; return t.x", "attempt to index"},
      {"local function f() return f() + 1 end return f()", "stack overflow"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(run(c.script).isNull());
    EXPECT_NE(lastError().find(c.text), std::string::npos) << c.script << " -> " << lastError();
  }
  // The engine goes on working after each of them.
  EXPECT_EQ(run("return 1 + 1").asInt(), 2);
}

TEST_F(LuaEngineTest, ProgramFailuresBecomeLuaErrorsAfterTheProgramUnwound) {
  struct Guard {
    int* dtors;
    ~Guard() { ++*dtors; }
  };
  int dtors = 0;
  set("fail", rt::makeFunction([&](rt::DynamicArgs) -> rt::Dynamic {
        Guard g{&dtors};
        throw rt::Error("Null Object Reference");
      }));
  set("callback", rt::makeFunction([](rt::DynamicArgs a) { return a[0](a.size() > 1 ? a[1] : rt::Dynamic()); }));
  rt::Dynamic r = run(R"lua(
    local ok, msg = pcall(fail)
    assert(not ok and msg == "Null Object Reference", msg)
    -- through a Lua function called back by the program
    local ok2, msg2 = pcall(callback, function(x) return x * 2 end, 21)
    assert(ok2 and msg2 == 42)
    local ok3 = pcall(callback, fail)
    return {ok, msg, ok3})lua");
  ASSERT_TRUE(r.isArray()) << lastError();
  EXPECT_FALSE(r.asArray()->get(0).asBool());
  EXPECT_EQ(r.asArray()->get(1).asString(), "Null Object Reference");
  EXPECT_EQ(dtors, 2);
  // A Lua error in a function the program calls back hands its text to
  // the script that waits for that call, not to the error handler.
  errors.clear();
  rt::Dynamic caught = run(R"lua(
    local ok, msg = pcall(callback, function() error('inner') end)
    return {ok, msg})lua");
  ASSERT_TRUE(caught.isArray()) << lastError();
  EXPECT_FALSE(caught.asArray()->get(0).asBool());
  EXPECT_NE(caught.asArray()->get(1).toString().find("inner"), std::string::npos);
  EXPECT_EQ(lastError(), "(none)");
  // Not caught there, it ends the chunk and reaches the handler once.
  EXPECT_TRUE(run("return callback(function() error('inner') end)").isNull());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_NE(lastError().find("inner"), std::string::npos);
}

TEST_F(LuaEngineTest, BadScriptsNeverCrash) {
  set("callback", rt::makeFunction([](rt::DynamicArgs a) { return a[0](a[0]); }));
  const char* scripts[] = {
      "local function f(self) return callback(f) end return f()",  // endless recursion through the program
      "local t = {} for i = 1, 1000 do t = {t} end return t",       // too deep to convert
      "setmetatable({}, {__gc = function() error('gc') end}) collectgarbage() collectgarbage()",
      "debug.getmetatable(c).__gc(c) return c.total",                // a released proxy
      "return debug.getmetatable(c).__index(io.stdout, 'total')",   // a foreign userdata
      "return load(string.dump(function() end):sub(1, 20))",
  };
  set("c", std::make_shared<Counter>());
  for (const char* s : scripts) run(s);
  EXPECT_EQ(run("return 40 + 2").asInt(), 42);
}

// A failing finalizer raises its error wherever the collector happens to
// run, also while a value is being handed to Lua: the values of the program
// frames on the way must still be freed.
TEST_F(LuaEngineTest, FailingFinalizersLeakNoProgramValues) {
  int before = Counter::alive;
  int made = 0;
  set("make", rt::makeFunction([&made](rt::DynamicArgs) {
        ++made;
        auto r = std::make_shared<rt::Record>();
        r->set("c", std::make_shared<Counter>());
        for (int i = 0; i < 200; ++i) r->set("field" + std::to_string(i), "value " + std::to_string(i));
        return rt::Dynamic::fromObject(r);
      }));
  set("c", std::make_shared<Counter>());
  run(R"lua(
    local function litter()
      for i = 1, 200 do setmetatable({}, {__gc = function() error('gc') end}) end
    end
    local function use()
      for i = 1, 20 do
        pcall(make)
        pcall(function() return c.add, tostring(c) end)
      end
    end
    for round = 1, 50 do
      pcall(litter)
      pcall(use)
    end)lua");
  EXPECT_GT(made, 0);
  handle = rt::Dynamic();
  EXPECT_EQ(Counter::alive, before);
}

// Values handed to Lua are built with the collector held; the memory they
// take must still count for its pace.
TEST_F(LuaEngineTest, LargeValuesFromTheProgramAreCollectedAsTheyGo) {
  std::vector<rt::Dynamic> items;
  for (int i = 0; i < 10000; ++i) items.push_back(rt::Dynamic("item " + std::to_string(i)));
  rt::Dynamic big = rt::makeArray(items);
  set("big", rt::makeFunction([big](rt::DynamicArgs) { return big; }));
  rt::Dynamic peakKb = run(R"lua(
    local peak = 0
    for i = 1, 500 do
      local t = big()
      peak = math.max(peak, collectgarbage("count"))
    end
    return peak)lua");
  ASSERT_TRUE(peakKb.isNumber()) << lastError();
  EXPECT_LT(peakKb.asFloat(), 32 * 1024);
}

// The debug library reaches the engine's own tables and metamethods; what a
// script does to them may break its own calls, never the program.
TEST_F(LuaEngineTest, TamperingThroughTheDebugLibraryNeverCrashes) {
  const char* scripts[] = {
      // the engine's tables in the registry replaced
      "local r = debug.getregistry() local ks = {} for k in pairs(r) do ks[#ks + 1] = k end "
      "for _, k in ipairs(ks) do if type(k) == 'userdata' then r[k] = 1 end end "
      "pcall(id, c) pcall(id, {c}) pcall(id, function() end) pcall(id, Entry) pcall(function() return c.add end)",
      // metamethods called with what they were not made for
      "local m = debug.getmetatable(c) debug.setmetatable(c, nil) pcall(m.__index, c, 'add') pcall(m.__index, 5, 'add') "
      "debug.setmetatable(c, m)",
      "local m = debug.getmetatable(c) local _ = c.add local methods = debug.getmetatable(c).__index "
      "pcall(debug.getmetatable(methods).__index, 5, 'total') pcall(m.__newindex, 5, 'total', 1)",
      "pcall(debug.getmetatable(Entry).__index, 5, 'describe') pcall(debug.getmetatable(Entry).__index, c, 'describe')",
  };
  for (const char* script : scripts) {
    handle = create();
    set("id", rt::makeFunction([](rt::DynamicArgs a) { return a.empty() ? rt::Dynamic() : a[0]; }));
    set("c", std::make_shared<Counter>());
    set("Entry", rt::makeRecord({{"_", Counter::staticClass().value()}}));
    run(script);
    run("return id(c), id({c}), id(function() end)");
  }
  handle = create();
  EXPECT_EQ(run("return 40 + 2").asInt(), 42);
}

TEST_F(LuaEngineTest, BlockStopsAnEndlessLoopFromAnotherThread) {
  const char* loops[] = {
      "while true do end",
      "while true do pcall(function() while true do end end) end",
      "coroutine.wrap(function() while true do end end)()",
      "while true do wait() end",  // a blocking wait in the program
  };
  for (const char* loop : loops) {
    handle = create();
    set("wait", rt::makeFunction([](rt::DynamicArgs) {
          sys::thread::Thread::readMessage(true);
          return rt::Dynamic();
        }));
    std::atomic<bool> started{false};
    set("started", rt::makeFunction([&](rt::DynamicArgs) {
          started = true;
          return rt::Dynamic();
        }));
    rt::Dynamic h = handle;
    // The loop comes right after started(): blocking at any moment from
    // then on must stop it. The engine runs on its own thread, this one.
    std::thread blocker([&, h] {
      if (qntest::waitUntil([&] { return started.load(); })) prim("lua_block", 1)(h);
    });
    std::string got = qntest::errorOf([&] { prim("lua_execute", 3)(h, std::string("started() ") + loop, "loop"); });
    blocker.join();
    EXPECT_EQ(got, "terminated") << loop;
    // Later calls fail at once.
    EXPECT_EQ(qntest::errorOf([&] { run("return 1"); }), "terminated");
  }
}

TEST_F(LuaEngineTest, EnginesAreClosedWithTheirLastReference) {
  auto counter = std::make_shared<Counter>();
  std::weak_ptr<Counter> watch = counter;
  set("c", counter);
  run("keep = {c, function() end}");
  counter.reset();
  EXPECT_FALSE(watch.expired());  // Lua still holds it
  std::weak_ptr<rt::Object> engine = handle.asObject();
  handle = rt::Dynamic();
  EXPECT_TRUE(engine.expired());
  EXPECT_TRUE(watch.expired());
}

TEST_F(LuaEngineTest, CompilerWritesLoadableChunks) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qn-luac-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in.lua") << "local x = 20\nreturn x + 22\n";
  std::ofstream(dir / "bad.lua") << "return = 1\n";
  auto compile = [&](std::vector<std::string> argv) {
    return qntest::errorOf([&] { prim("lua_compiler", 2)(handle, rt::Conv<std::vector<std::string>>::to(argv)); });
  };
  std::string plain = (dir / "plain.out").string(), stripped = (dir / "stripped.out").string();
  EXPECT_EQ(compile({"-o", plain, (dir / "in.lua").string()}), "(no error)");
  EXPECT_EQ(compile({"-s", "-o", stripped, (dir / "in.lua").string()}), "(no error)");
  EXPECT_LT(fs::file_size(stripped), fs::file_size(plain));
  set("plain", plain);
  set("stripped", stripped);
  EXPECT_EQ(run("return loadfile(plain)() + loadfile(stripped)()").asInt(), 84) << lastError();
  EXPECT_EQ(compile({"-p", (dir / "in.lua").string()}), "(no error)");
  EXPECT_NE(compile({"-p", (dir / "bad.lua").string()}).find("luac:"), std::string::npos);
  EXPECT_NE(compile({"-x"}).find("unrecognized option"), std::string::npos);
  fs::remove_all(dir);
}

TEST_F(LuaEngineTest, VersionAndUnknownLibraries) {
  EXPECT_EQ(prim("lua_get_version", 0)().asString(), "Lua 5.2.4");
  EXPECT_EQ(qntest::errorOf([&] { prim("lua_load_libs", 2)(handle, rt::makeArray({"nothing"})); }), "Unknown Lua library: nothing");
  EXPECT_EQ(qntest::errorOf([&] { prim("lua_execute", 3)(rt::Dynamic(3), "return 1", nullptr); }), "Invalid Lua engine");
  // require finds nothing relative to the working directory.
  EXPECT_EQ(run("return package.path:find('./?.lua', 1, true)").isNull(), true);
}

// A method that fills a list it is given fills the script's own table or
// List, grown or cut to what the method left, whichever way it is called;
// a method that returns the list it filled returns the script's table. The
// same holds once objects are shared between threads, where the call runs
// in the turn and the table is written after it.
TEST_F(LuaEngineTest, MethodsThatFillAListFillTheScriptsOwn) {
  const char* cases[] = {
      "local t = {9, 9} f:count(t, 4) return #t == 4 and t[1] == 1 and t[4] == 4",
      "local t = {9, 9, 9, 9, 9} f.count(t, 2) return #t == 2 and t[2] == 2 and t[3] == nil and next(t, 2) == nil",
      "local t = {} return rawequal(f:count(t, 3), t) and #t == 3",
      "local t = {1, 2} f:count(t) return #t == 0",  // its count left out
      "l.add('x') local r = f:count(l, 3) "
      "return r == l and l.length == 3 and l.first() == 1 and l.last() == 3",
      "local out = {0, 0, 0} Filler.scale(2, {1, 2, 3, 4}, out) return #out == 4 and out[1] == 2 and out[4] == 8",
      "local t = {1, 2} Filler:scale(3, t, t) return t[1] == 3 and t[2] == 6",
      "local t = setmetatable({5}, {__newindex = function() error('not raw') end}) f:count(t, 2) return t[2] == 2",
      // Only the lists the method fills are written: a list it reads stays.
      "local from = {1, 2} Filler.scale(10, from, {}) return from[1] == 1 and from[2] == 2",
      // Arguments past the ones it names are never filled, however many.
      "local x = {7} local extra = {} extra[31] = x local t = {} f:count(t, 2, table.unpack(extra, 1, 31)) "
      "return #t == 2 and #x == 1 and x[1] == 7",
  };
  auto runAll = [&] {
    set("f", rt::Dynamic::fromObject(std::make_shared<Filler>()));
    set("Filler", Filler::staticClass().value());
    set("l", rt::Dynamic::fromObject(std::make_shared<rt::List>()));
    int wrong = 0;
    for (const char* script : cases) {
      const bool ok = run(script).asBool();
      if (!ok) std::fprintf(stderr, "wrong: %s %s\n", script, lastError().c_str());
      wrong += ok ? 0 : 1;
    }
    return wrong;
  };
  EXPECT_EQ(runAll(), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rt::shareObjects();
        std::exit(runAll());
      },
      ::testing::ExitedWithCode(0), "");
}

// A chunk run again, in this engine or a new one, is the same chunk: its
// source, its lines, its errors and its upvalue; a text changed under the
// same name is the changed text.
TEST_F(LuaEngineTest, AChunkRunAgainIsTheSameChunk) {
  const std::string script =
      "local info = debug.getinfo(1, 'Sl')\n"
      "local ok, err = pcall(function() error('here') end)\n"
      "return info.source .. ' ' .. info.short_src .. ' ' .. info.currentline .. ' ' .. err .. ' ' .. "
      "tostring(_ENV == _G) .. ' ' .. tostring(select(1, debug.getupvalue(debug.getinfo(1, 'f').func, 1)))\n";
  const std::string expected = "test [string \"test\"] 1 [string \"test\"]:2: here true _ENV";
  EXPECT_EQ(run(script).toString(), expected);
  EXPECT_EQ(run(script).toString(), expected);
  handle = create();
  EXPECT_EQ(run(script).toString(), expected);
  EXPECT_EQ(run("return 'one'").toString(), "one");
  EXPECT_EQ(run("return 'two'").toString(), "two");
  EXPECT_TRUE(run("return = 'broken'").isNull());
  EXPECT_NE(lastError().find("unexpected symbol"), std::string::npos) << lastError();
  EXPECT_TRUE(run("return = 'broken'").isNull());
  EXPECT_NE(lastError().find("unexpected symbol"), std::string::npos) << lastError();
}

}  // namespace qntest
