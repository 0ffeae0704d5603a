#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Record.h"
#include "rt/Std.h"
#include "rt/Trace.h"
#include "support/TestUtil.h"

namespace qntest {

class Shape : public rt::Object {
  QN_OBJECT(Shape)
 public:
  Shape() = default;
  Shape(double w, std::optional<double> h) : width(w), height(h ? *h : -1) {}
  virtual double area() const { return width * height; }
  double get_size() const { return size_; }
  double set_size(double v) {
    size_ = v * 2;
    return size_;
  }
  int count = 0;
  double width = 0;
  double height = 0;
  rt::Dynamic custom;

 private:
  double size_ = 0;
};

class Square : public Shape {
  QN_OBJECT(Square)
 public:
  double area() const override { return width * width; }
  std::string name = "sq";
  static int instances;
  static std::string describe(const std::string& prefix, int n) { return prefix + std::to_string(n); }
  std::string join(std::string_view a, std::optional<rt::Dynamic> b) const {
    return std::string(a) + (b ? "[" + b->toString() + "]" : "<none>");
  }
};
int Square::instances = 3;

QN_REGISTER_CLASS(Shape, "test.geom.Shape", rt::Object) {
  c.ctor<double, std::optional<double>>();
  c.field("count", &Shape::count);
  c.field("width", &Shape::width);
  c.field("height", &Shape::height);
  c.field("custom", &Shape::custom);
  c.prop("size", &Shape::get_size, &Shape::set_size);
  c.method("area", &Shape::area);
}

QN_REGISTER_CLASS(Square, "test.geom.Square", Shape) {
  c.ctor<>();
  c.field("name", &Square::name);
  c.method("join", &Square::join);
  c.staticField("instances", &Square::instances);
  c.staticMethod("describe", &Square::describe);
}

class Label : public rt::Object {
  QN_OBJECT(Label)
 public:
  explicit Label(std::string t = "", double s = 12, bool b = true) : text(std::move(t)), size(s), bold(b) {}
  std::string text;
  double size;
  bool bold;
};

QN_REGISTER_CLASS(Label, "test.text.Label", rt::Object) {
  c.ctor<std::string, double, bool>(12.0, true);
  c.field("text", &Label::text);
  c.field("size", &Label::size);
  c.field("bold", &Label::bold);
}

// Defaults stated once, by the constructor: the binding names only the one
// that a null before a given argument must take, from the class's constant.
class Badge : public rt::Object {
  QN_OBJECT(Badge)
 public:
  static constexpr double DEFAULT_SCALE = 2;
  explicit Badge(std::string t = "", double s = DEFAULT_SCALE, int n = 0, int c = 0x333333)
      : text(std::move(t)), scale(s), count(n), color(c) {}
  std::string text;
  double scale;
  int count;
  int color;
};

QN_REGISTER_CLASS(Badge, "test.text.Badge", rt::Object) {
  c.ctor<std::string, double, int, int>(rt::declared, Badge::DEFAULT_SCALE, rt::declared, rt::declared);
  c.field("text", &Badge::text);
  c.field("scale", &Badge::scale);
  c.field("count", &Badge::count);
  c.field("color", &Badge::color);
}

// Fields guarded on their own registration.
class Keeper : public rt::Object {
  QN_OBJECT(Keeper)
 public:
  Keeper() = default;
  int cursor = 2;
  std::shared_ptr<Shape> shape = std::make_shared<Shape>();
  std::shared_ptr<Shape> spare;
};

QN_REGISTER_CLASS(Keeper, "test.guard.Keeper", rt::Object) {
  c.ctor<>();
  c.field("cursor", &Keeper::cursor, rt::readOnly);
  c.field("shape", &Keeper::shape, rt::notNull);
  c.field("spare", &Keeper::spare, rt::notNull);
}

// A class only the main thread may use, and one of its subclasses.
class Pane : public rt::Object {
  QN_OBJECT(Pane)
};
class SubPane : public Pane {
  QN_OBJECT(SubPane)
};

QN_REGISTER_CLASS(Pane, "test.view.Pane", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
}
QN_REGISTER_CLASS(SubPane, "test.view.SubPane", Pane) { c.ctor<>(); }

}  // namespace qntest

using rt::Dynamic;
using rt::Reflect;

TEST(Reflect, ClassesByNameConstructAndReachMembers) {
  const rt::ClassInfo* sq = rt::ClassInfo::byName("test.geom.Square");
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->shortName(), "Square");
  EXPECT_EQ(rt::ClassInfo::byName("test.geom.Nothing"), nullptr);

  Dynamic o = rt::Type::createInstance(*sq, {});
  Reflect::setField(o, "width", 3);
  EXPECT_EQ(Reflect::field(o, "width").asFloat(), 3.0);
  // Virtual calls stay virtual through reflection.
  EXPECT_EQ(Reflect::field(o, "area")().asFloat(), 9.0);
  // Property setters run and their stored value comes back.
  EXPECT_EQ(Reflect::setProperty(o, "size", 5).asFloat(), 10.0);
  EXPECT_EQ(o.get("size").asFloat(), 10.0);
  // Fields: data fields only, inherited first, in declaration order.
  std::vector<std::string> expected{"count", "width", "height", "custom", "name"};
  EXPECT_EQ(Reflect::fields(o), expected);
  // A Dynamic slot written by name keeps any value.
  o.set("custom", rt::makeRecord({{"a", 1}}));
  EXPECT_EQ(o.get("custom").get("a").asInt(), 1);
  EXPECT_THROW(o.set("nothing", 1), rt::Error);
  EXPECT_TRUE(o.get("nothing").isNull());
}

TEST(Reflect, ArgumentsConvertWithoutThrowing) {
  const rt::ClassInfo* shape = rt::ClassInfo::byName("test.geom.Shape");
  Dynamic args1[] = {Dynamic("not a number")};
  Dynamic s = rt::Type::createInstance(*shape, args1);
  EXPECT_EQ(s.get("width").asFloat(), 0.0);   // wrong kind gives 0
  EXPECT_EQ(s.get("height").asFloat(), -1.0);  // not given
  Dynamic args2[] = {Dynamic(2), Dynamic(4.5)};
  s = rt::Type::createInstance(*shape, args2);
  EXPECT_EQ(s.get("area")().asFloat(), 9.0);

  Dynamic sq = rt::Type::createInstance(*rt::ClassInfo::byName("test.geom.Square"), {});
  Dynamic join = sq.get("join");
  EXPECT_EQ(join("a").asString(), "a<none>");
  EXPECT_EQ(join("a", nullptr).asString(), "a[null]");  // given null differs from not given
  EXPECT_EQ(join(5, 1.5).asString(), "[1.5]");          // a number is no text view
  // Static members through the class value.
  Dynamic cls = rt::ClassInfo::byName("test.geom.Square")->value();
  EXPECT_EQ(cls.get("instances").asInt(), 3);
  cls.set("instances", 4);
  EXPECT_EQ(qntest::Square::instances, 4);
  EXPECT_EQ(cls.get("describe")("n", 7).asString(), "n7");
}

TEST(Reflect, ConstructorDefaultsFillMissingAndNullArguments) {
  const rt::ClassInfo* label = rt::ClassInfo::byName("test.text.Label");
  auto make = [&](std::vector<Dynamic> args) { return rt::Type::createInstance(*label, args); };
  auto show = [](const Dynamic& l) {
    return l.get("text").asString() + "/" + l.get("size").toString() + "/" + l.get("bold").toString();
  };
  EXPECT_EQ(show(make({})), "/12/true");
  EXPECT_EQ(show(make({"a", nullptr, false})), "a/12/false");
  EXPECT_EQ(show(make({nullptr, 3})), "/3/true");       // a parameter without default converts null
  EXPECT_EQ(show(make({"a", "big", 1})), "a/0/false");  // a wrong kind converts as usual
}

TEST(Reflect, DeclaredDefaultsAreTheConstructorsOwn) {
  const rt::ClassInfo* badge = rt::ClassInfo::byName("test.text.Badge");
  auto show = [&](std::vector<Dynamic> args) {
    Dynamic b = rt::Type::createInstance(*badge, args);
    return b.get("text").asString() + "/" + b.get("scale").toString() + "/" + b.get("count").toString() + "/" +
           b.get("color").toString();
  };
  const std::vector<std::pair<std::vector<Dynamic>, std::string>> cases = {
      {{}, "/2/0/3355443"},
      {{"a", 3}, "a/3/0/3355443"},                  // missing: the constructor's own
      {{"a", 3, 4, nullptr}, "a/3/4/3355443"},      // a null at the end is missing
      {{nullptr, nullptr, nullptr, 5}, "/2/0/5"},   // a null before a given one
      {{"a", 3, 4, 5, 6}, "a/3/4/5"},               // past the parameters: not read
  };
  for (const auto& [args, shown] : cases) EXPECT_EQ(show(args), shown) << args.size() << " arguments";
}

TEST(Reflect, ASecondClassOfOneNameIsRefused) {
  const rt::ClassInfo* square = rt::ClassInfo::byName("test.geom.Square");
  rt::ClassInfo twin("test.geom.Square", nullptr);
  EXPECT_EQ(qntest::errorOf([&] { twin.finish(); }), "The class name test.geom.Square is registered twice");
  EXPECT_EQ(rt::ClassInfo::byName("test.geom.Square"), square);
}

TEST(Reflect, IdentityEqualityAndSubclassTests) {
  auto a = std::make_shared<qntest::Square>();
  Dynamic da(a), db(a);
  EXPECT_TRUE(da == db);
  EXPECT_FALSE(da == Dynamic(std::make_shared<qntest::Square>()));
  // Two bindings of one method to one object are equal; to another object not.
  EXPECT_TRUE(da.get("area") == db.get("area"));
  EXPECT_FALSE(da.get("area") == Dynamic(std::make_shared<qntest::Square>()).get("area"));
  EXPECT_TRUE(rt::Std::is(da, qntest::Shape::staticClass()));
  EXPECT_FALSE(rt::Std::is(Dynamic(std::make_shared<qntest::Shape>()), qntest::Square::staticClass()));
  EXPECT_TRUE(rt::Std::is(Dynamic(1), rt::BuiltinClasses::Float()));
  EXPECT_TRUE(rt::Std::is(Dynamic("x"), rt::BuiltinClasses::String()));
  // A wrong class converts to null.
  EXPECT_EQ(rt::Conv<std::shared_ptr<qntest::Square>>::from(Dynamic(std::make_shared<qntest::Shape>())), nullptr);
}

TEST(Reflect, EnumsByNameAndIndex) {
  static rt::EnumInfo seek("test.FileSeek", {{"SeekBegin", 0}, {"SeekCur", 0}, {"At", 1}});
  EXPECT_EQ(rt::EnumInfo::byName("test.FileSeek"), &seek);
  Dynamic b = seek.createByName("SeekBegin");
  EXPECT_TRUE(b == seek.createByIndex(0));
  EXPECT_EQ(b.toString(), "FileSeek.SeekBegin");
  EXPECT_EQ(seek.createByName("At", {Dynamic(4)}).asEnum()->args()[0].asInt(), 4);
  try {
    seek.createByIndex(7);
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), "7 is not a valid enum constructor index");
  }
  EXPECT_TRUE(seek.value().get("SeekCur") == seek.createByIndex(1));
}

TEST(Reflect, TraceReportsCallerClassMethodAndLine) {
  rt::PosInfos seen;
  rt::setTraceHandler([&](const Dynamic&, const rt::PosInfos& p) { seen = p; });
  struct Local {
    static void run() { QN_TRACE("x"); }
  };
  Local::run();
  rt::setTraceHandler(nullptr);
  EXPECT_EQ(seen.methodName, "run");
  EXPECT_NE(seen.className.find("Local"), std::string::npos);
  EXPECT_GT(seen.lineNumber, 0);
}

TEST(Reflect, GuardedFieldsRefuseWhatTheyCannotHold) {
  auto keeper = std::make_shared<qntest::Keeper>();
  Dynamic o = Dynamic::fromObject(keeper);
  // A count the class keeps reads, and a write is refused.
  EXPECT_EQ(Reflect::field(o, "cursor").asInt(), 2);
  EXPECT_THROW(Reflect::setField(o, "cursor", 7), rt::Error);
  EXPECT_EQ(keeper->cursor, 2);
  // Null, or an object of another class, never replaces the object.
  const auto shape = keeper->shape;
  for (const Dynamic& wrong : {Dynamic(), Dynamic(3), Dynamic::fromObject(std::make_shared<qntest::Label>())}) {
    // The refusal names the class and the field, as a read-only one does.
    EXPECT_EQ(qntest::errorOf([&] { Reflect::setField(o, "shape", wrong); }),
              "Null Object Reference: field shape of test.guard.Keeper takes no null");
    EXPECT_EQ(keeper->shape, shape);
  }
  auto other = std::make_shared<qntest::Square>();
  Reflect::setField(o, "shape", Dynamic::fromObject(other));
  EXPECT_EQ(keeper->shape, other);
  // A field that holds none yet takes null as it is.
  Reflect::setField(o, "spare", Dynamic());
  EXPECT_EQ(keeper->spare, nullptr);
}

// Made by class on another thread, an object only the main thread may use
// could be neither used nor sent there: it is refused before it is made.
TEST(Reflect, ClassesOfTheMainThreadAreMadeThereOnly) {
  for (const char* name : {"test.view.Pane", "test.view.SubPane"}) {
    const rt::ClassInfo& cls = *rt::ClassInfo::byName(name);
    std::string offMain, check;
    std::thread([&] {
      offMain = qntest::errorOf([&] { rt::Type::createInstance(cls, {}); });
      check = qntest::errorOf([&] { cls.requireMakeableHere(); });
    }).join();
    EXPECT_EQ(offMain, std::string(name) + " is available on the main thread only");
    EXPECT_EQ(check, offMain);
    EXPECT_EQ(&rt::Type::createInstance(cls, {}).asObject()->classInfo(), &cls);
  }
  std::string made;
  std::thread([&] { made = rt::Type::createInstance(*rt::ClassInfo::byName("test.geom.Shape"), {}).toString(); }).join();
  EXPECT_FALSE(made.empty()) << "other classes are made on any thread";
}
