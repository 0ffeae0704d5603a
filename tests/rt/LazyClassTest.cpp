// Class records are made on first need, not at load: from several threads
// at once, through a subclass, by name; a name taken twice is refused when
// it is looked up. The classes here are reached by these tests alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Std.h"
#include "support/TestUtil.h"

namespace qntest::lazy {

class Base : public rt::Object {
  QN_OBJECT(Base)
 public:
  int size = 1;
};

class Leaf : public Base {
  QN_OBJECT(Leaf)
 public:
  std::string tag = "leaf";
};

class Solo : public rt::Object {
  QN_OBJECT(Solo)
 public:
  int n = 7;
};

class Pair : public rt::Object {
  QN_OBJECT(Pair)
};

QN_REGISTER_CLASS(Base, "test.lazy.Base", rt::Object) {
  c.ctor<>();
  c.field("size", &Base::size);
}

QN_REGISTER_CLASS(Leaf, "test.lazy.Leaf", Base) {
  c.ctor<>();
  c.field("tag", &Leaf::tag);
}

QN_REGISTER_CLASS(Solo, "test.lazy.Solo", rt::Object) {
  c.ctor<>();
  c.field("n", &Solo::n);
}

QN_REGISTER_CLASS(Pair, "test.lazy.Pair", rt::Object) { c.ctor<>(); }

// A second class registered under Pair's name. Once disarmed it stands for
// Pair itself, so that listing every class works again for later tests.
bool secondPairArmed = true;

const rt::ClassInfo& secondPair() {
  if (!secondPairArmed) return Pair::staticClass();
  static rt::ClassInfo twin("test.lazy.Pair", &rt::Object::staticClass());
  twin.finish();  // refused while Pair holds the name
  return twin;
}

const rt::ClassRegistrar secondPairRegistrar("test.lazy.Pair", &secondPair);

}  // namespace qntest::lazy

namespace {

std::vector<std::string> names(const std::vector<const rt::ClassInfo*>& classes) {
  std::vector<std::string> out;
  for (const rt::ClassInfo* c : classes) out.push_back(c->name());
  return out;
}

}  // namespace

TEST(LazyClasses, ThreadsLookingUpAClassNotMadeYetShareOneRecord) {
  constexpr int THREADS = 8;
  std::vector<const rt::ClassInfo*> found(THREADS);
  std::latch start(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      found[i] = rt::ClassInfo::byName("test.lazy.Solo");
    });
  for (auto& t : threads) t.join();
  const rt::ClassInfo* solo = &qntest::lazy::Solo::staticClass();
  for (const rt::ClassInfo* c : found) EXPECT_EQ(c, solo);
  ASSERT_NE(solo->find("n"), nullptr);
  auto made = solo->createInstance(rt::DynamicArgs());
  EXPECT_EQ(solo->find("n")->get(made.get()).asInt(), 7);
}

TEST(LazyClasses, AClassFirstReachedThroughItsSubclass) {
  const rt::ClassInfo* leaf = rt::ClassInfo::byName("test.lazy.Leaf");
  ASSERT_NE(leaf, nullptr);
  const rt::ClassInfo* base = rt::ClassInfo::byName("test.lazy.Base");
  EXPECT_EQ(leaf->super(), base);
  EXPECT_EQ(base, &qntest::lazy::Base::staticClass());
  EXPECT_TRUE(leaf->isSubclassOf(*base));
  // The inherited field, and the super class's own constructor.
  auto made = leaf->createInstance(rt::DynamicArgs());
  ASSERT_NE(leaf->find("size"), nullptr);
  EXPECT_EQ(leaf->find("size")->get(made.get()).asInt(), 1);
  EXPECT_EQ(base->createInstance(rt::DynamicArgs())->classInfo().name(), "test.lazy.Base");
}

TEST(LazyClasses, ANameTakenTwiceIsRefusedWhenLookedUp) {
  // One of the two is made first, by its own class; the other is made, and
  // refused, when the name is looked up or every class is listed.
  const rt::ClassInfo* pair = &qntest::lazy::Pair::staticClass();
  const std::string refused = "The class name test.lazy.Pair is registered twice";
  EXPECT_EQ(qntest::errorOf([] { rt::ClassInfo::byName("test.lazy.Pair"); }), refused);
  EXPECT_EQ(qntest::errorOf([] { rt::ClassInfo::all(); }), refused);
  qntest::lazy::secondPairArmed = false;
  EXPECT_EQ(rt::ClassInfo::byName("test.lazy.Pair"), pair);
  // Listing every class makes every record, each listed once, the built-in
  // ones too.
  auto listed = names(rt::ClassInfo::all());
  for (const char* name :
       {"test.lazy.Pair", "test.lazy.Solo", "test.lazy.Leaf", "test.lazy.Base", "Object", "Int", "Dynamic"})
    EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
  EXPECT_EQ(rt::ClassInfo::byName("Int"), &rt::BuiltinClasses::Int());
}
