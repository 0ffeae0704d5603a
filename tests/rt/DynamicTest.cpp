/*
 * Checks the Dynamic value and the containers it can hold: kinds, conversions, equality, number
 * parsing, byte access and printing. Containers are shared by reference, so later tests turn to
 * what follows from that: values that contain themselves, records read by several threads, and the
 * release of large structures. The release tests watch objects through weak pointers or keep one
 * branch alive, to show that dropping a value frees what it alone holds and leaves the rest
 * intact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Std.h"

using rt::Dynamic;

TEST(Dynamic, KindsConversionsAndText) {
  struct Case {
    Dynamic v;
    rt::Kind kind;
    std::string text;
    int asInt;
  };
  // A long long that does not fit 32 bits becomes a Float, and asInt wraps it: 5000000000 -
  // 4294967296 = 705032704. asInt does not parse strings, so "7" gives 0, and true gives 0 as
  // well.
  Case cases[] = {
      {Dynamic(), rt::Kind::Null, "null", 0},
      {Dynamic(true), rt::Kind::Bool, "true", 0},
      {Dynamic(42), rt::Kind::Int, "42", 42},
      {Dynamic(5000000000LL), rt::Kind::Float, "5000000000", 705032704},
      {Dynamic(2.5), rt::Kind::Float, "2.5", 2},
      {Dynamic(-2.5), rt::Kind::Float, "-2.5", -2},
      {Dynamic(0.1 + 0.2), rt::Kind::Float, "0.3", 0},
      {Dynamic(1e21), rt::Kind::Float, "1e+21", -559939584},  // wraps like the 32-bit integer
      {Dynamic(NAN), rt::Kind::Float, "NaN", 0},
      {Dynamic("7"), rt::Kind::String, "7", 0},
      {rt::makeArray({1, "a"}), rt::Kind::Array, "[1,a]", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.kind(), c.kind) << c.text;
    EXPECT_EQ(c.v.toString(), c.text);
    EXPECT_EQ(c.v.asInt(), c.asInt) << c.text;
  }
  // A whole number within 32 bits becomes an Int; 3e10 is whole but too large.
  EXPECT_EQ(Dynamic::fromNumber(3.0).kind(), rt::Kind::Int);
  EXPECT_EQ(Dynamic::fromNumber(3e10).kind(), rt::Kind::Float);
}

TEST(Dynamic, EqualityRules) {
  EXPECT_TRUE(Dynamic(1) == Dynamic(1.0));
  EXPECT_TRUE(Dynamic("ab") == Dynamic(std::string("ab")));
  EXPECT_FALSE(Dynamic("1") == Dynamic(1));
  EXPECT_TRUE(Dynamic() == Dynamic(nullptr));
  EXPECT_FALSE(Dynamic() == Dynamic(0));
  Dynamic a = rt::makeArray(), b = rt::makeArray();
  // Containers are equal only when they are the same object, so two empty arrays differ.
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == a);
}

TEST(Dynamic, RecordsKeepOrderAndFunctionsTakeMissingAsNull) {
  Dynamic r = rt::makeRecord({{"b", 1}, {"a", 2}});
  r.set("c", 3);
  // Setting an existing key changes its value but keeps its place, so b stays first.
  r.set("b", 4);
  EXPECT_EQ(r.asRecord()->keys(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(r.get("b").asInt(), 4);
  EXPECT_TRUE(r.get("zz").isNull());

  Dynamic f = rt::makeFunction([](rt::DynamicArgs args) { return Dynamic(static_cast<int>(args.size())); });
  EXPECT_EQ(f(1, 2, 3).asInt(), 3);
  try {
    Dynamic().call({});
    FAIL();
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), "Null Object Reference");
  }
}

TEST(Dynamic, NumberRules) {
  EXPECT_EQ(rt::Std::parseFloat("12.5abc"), 12.5);
  EXPECT_TRUE(std::isnan(rt::Std::parseFloat("abc")));
  EXPECT_EQ(rt::Std::parseFloat("  -3e2"), -300);
  EXPECT_EQ(rt::Std::parseInt("0x1F").asInt(), 31);
  EXPECT_EQ(rt::Std::parseInt("-12px").asInt(), -12);
  // Text without leading digits gives null, which stays distinct from a parsed 0.
  EXPECT_TRUE(rt::Std::parseInt("px").isNull());
  EXPECT_EQ(rt::Std::toInt(INFINITY), 0);
  EXPECT_EQ(rt::Std::toInt(-7.9), -7);
  // Text carries at most 15 significant digits, which is also why 0.1 + 0.2 prints as 0.3.
  EXPECT_EQ(rt::Std::floatToString(123456789012345678.0), "1.23456789012346e+17");
}

TEST(Bytes, EndianReadsWritesAndBounds) {
  rt::Bytes b(8);
  // The last argument selects big-endian order: byte 0 gets 0x01, and reading the same bytes as
  // little-endian reverses them.
  b.setInt32(0, 0x01020304, true);
  EXPECT_EQ(b.get(0), 1);
  EXPECT_EQ(b.getInt32(0, false), 0x04030201);
  b.setDouble(0, 1.5);
  EXPECT_EQ(b.getDouble(0), 1.5);
  b.setUInt16(6, 0xBEEF, false);
  // In little-endian order the low byte comes first, EF at 6 and BE at 7, the end of the buffer.
  EXPECT_EQ(b.get(6), 0xEF);
  // Four bytes from 6 would end at 10, past the 8 available.
  EXPECT_THROW(b.getInt32(6), rt::Error);
  EXPECT_THROW(b.sub(4, 5), rt::Error);
  // This is the largest size_t; a bounds check that added 1 to it would wrap around to 0.
  EXPECT_THROW(b.get(static_cast<std::size_t>(-1)), rt::Error);
  EXPECT_EQ(rt::Bytes::ofString("hé")->length(), 3u);
}

TEST(Dynamic, LargeRecordsKeepOrderAndLookups) {
  auto r = std::make_shared<rt::Record>();
  for (int i = 0; i < 5000; ++i) r->set("k" + std::to_string(i), i);
  r->set("k10", -1);
  EXPECT_TRUE(r->remove("k0"));
  // Setting a removed key again appends it, so k1 becomes the first key and k0 the last.
  r->set("k0", 7);
  ASSERT_EQ(r->size(), 5000u);
  EXPECT_EQ(r->get("k10").asInt(), -1);
  EXPECT_EQ(r->get("k4999").asInt(), 4999);
  EXPECT_EQ(r->keys().front(), "k1");
  EXPECT_EQ(r->keys().back(), "k0");
  EXPECT_TRUE(r->copy()->get("k77") == Dynamic(77));
}

TEST(Dynamic, TextOfContainersThatHoldThemselvesEnds) {
  auto a = std::make_shared<rt::Array>();
  a->push(Dynamic(1));
  a->push(Dynamic::fromObject(a));
  auto r = std::make_shared<rt::Record>();
  r->set("self", Dynamic::fromObject(r));
  r->set("list", Dynamic::fromObject(a));
  // Dots stand for a container that is already being printed further out. The same array inside r
  // is written in full, as it does not enclose itself there.
  EXPECT_EQ(Dynamic::fromObject(a).toString(), "[1,...]");
  EXPECT_EQ(Dynamic::fromObject(r).toString(), "{ self : ..., list : [1,...] }");
  auto l = std::make_shared<rt::List>();
  l->add(Dynamic(2));
  l->add(Dynamic::fromObject(l));
  // On a list, push puts the value in front while add puts it at the end.
  l->push(Dynamic::fromObject(a));
  EXPECT_EQ(Dynamic::fromObject(l).toString(), "{[1,...], 2, ...}");
  // join prints the elements and not the list itself, so the list as its own element is written
  // out once before the dots appear.
  EXPECT_EQ(l->join("; "), "[1,...]; 2; {[1,...], 2, ...}");
  a->items.clear();  // break the cycles so that the test frees them
  r->remove("self");
  l->clear();

}

TEST(Dynamic, LargeRecordsCanBeReadFromSeveralThreads) {
  auto r = std::make_shared<rt::Record>();
  for (int i = 0; i < 40; ++i) r->set("k" + std::to_string(i), Dynamic(i));
  // Copied before any thread starts; from then on both records are only read, without a lock. The
  // copy must answer lookups from its own entries.
  rt::Record copy(*r);
  std::vector<std::thread> readers;
  // Several threads may count a mismatch at the same time.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        if (r->get("k" + std::to_string(i)).asInt() != i) ++wrong;
        if (copy.get("k" + std::to_string(i)).asInt() != i) ++wrong;
      }
    });
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
}

// The containers only a dropped tree holds go with it, at every depth and
// width, wherever they stand among its other values.
TEST(Dynamic, DroppingATreeFreesEveryContainerOnlyItHolds) {
  // Weak pointers show whether a container still lives without keeping it alive.
  std::vector<std::weak_ptr<rt::Object>> made;
  std::function<Dynamic(int)> tree = [&](int depth) -> Dynamic {
    // Odd depths make records and even depths arrays, so both kinds hold the other.
    Dynamic node = depth % 2 ? rt::makeRecord({{"n", Dynamic(depth)}}) : rt::makeArray({Dynamic(depth)});
    made.push_back(node.asObject());
    if (depth < 7)
      for (int i = 0; i < 3; ++i) {
        Dynamic child = tree(depth + 1);
        if (rt::Array* a = node.asArray())
          a->push(child);
        else
          node.asRecord()->set("c" + std::to_string(i), child);
        // The text between children puts them at items 1, 3 and 5, after the depth at 0, so they
        // do not stand side by side.
        if (rt::Array* a = node.asArray()) a->push(Dynamic("text"));
      }
    return node;
  };
  Dynamic kept = rt::makeArray();
  Dynamic root = tree(0);
  // Item 1 is the first child, a record at depth 1.
  kept.asArray()->push(root.asArray()->items[1]);  // a branch another value holds too
  root = Dynamic();
  std::size_t alive = 0;
  for (const auto& w : made) alive += !w.expired();
  // The branch spans depths 1 to 7 and triples at each step, 1093 containers in all.
  EXPECT_EQ(alive, 1u + 3 + 9 + 27 + 81 + 243 + 729) << "only the branch held apart, whole";
  kept = Dynamic();
  for (const auto& w : made) EXPECT_TRUE(w.expired());
}

TEST(Dynamic, DroppingALongChainOfContainersDoesNotOverflowTheStack) {
  // A linked list of records and arrays, as a script builds one.
  Dynamic head;
  Dynamic middle;
  for (int i = 0; i < 1000000; ++i) {
    // Each new container holds the one before it, so the last holds the whole chain. Freeing it by
    // plain recursion would nest calls a million links deep.
    head = i % 2 ? rt::makeRecord({{"value", Dynamic(i)}, {"next", head}}) : rt::makeArray({Dynamic(i), head});
    // 500000 is even, so this link is an array with its number at item 0 and the older part of the
    // chain at item 1.
    if (i == 500000) middle = head;
  }
  // Frees the links from 999999 down to 500001 and must stop at the one middle holds.
  head = Dynamic();
  // What another reference still holds stays whole.
  ASSERT_TRUE(middle.isArray());
  EXPECT_EQ(middle.asArray()->items[0].asInt(), 500000);
  EXPECT_EQ(middle.asArray()->items[1].get("value").asInt(), 499999);
  // Drops the other half, again a chain too long for one nested call per link.
  middle = Dynamic();
}
