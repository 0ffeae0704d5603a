// Members over raw pointers, references and out-parameters, reached by name.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rt/Array.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace qntest {

// An interface that program objects implement, not an object itself.
class Visitor {
 public:
  virtual ~Visitor() = default;
  virtual int visits() const = 0;
};

// Being both an rt::Object and a Visitor, a Link reached through a Visitor pointer may have
// another address than the Link itself. The binding has to get from that interface pointer back to
// the whole object.
class Link : public rt::Object, public Visitor {
  QN_OBJECT(Link)
 public:
  int visits() const override { return count; }
  // Neither pointer owns its target; in the tests the local shared pointers keep the linked
  // objects alive.
  Link* next = nullptr;
  Visitor* peer = nullptr;
  int count = 0;
  Link* get_next() const { return next; }
  void follow(Link* other) { next = other; }
  // The extra one makes a call visible even when the visited object has a count of zero.
  void visit(Visitor& v) { count += v.visits() + 1; }
  int sum(const Link& a, const Link& b) const { return a.count + b.count; }
  Link& self() { return *this; }
  // Writes its result into its out-parameter.
  void bounds(double& lo, double& hi) const {
    lo = -count;
    hi = count;
  }
};

QN_REGISTER_CLASS(Link, "test.ptr.Link", rt::Object) {
  c.ctor<>();
  c.prop("next", &Link::get_next);
  c.prop("peer", [](Link* l) { return l->peer; });
  c.field("count", &Link::count);
  c.method("follow", &Link::follow);
  rt::bindMethod(c, "visit", &Link::visit);
  rt::bindMethod(c, "sum", &Link::sum);
  rt::bindMethod(c, "self", &Link::self);
  // A caller by name has no variables to bind to the out-parameters, so the lambda supplies them
  // and returns both as one list, lo first.
  rt::bindMethod(c, "bounds", [](Link* l) {
    double lo = 0, hi = 0;
    l->bounds(lo, hi);
    return std::vector<double>{lo, hi};
  });
}

namespace {

using rt::Dynamic;
using rt::Reflect;

// Looks the member up by name, then calls it with the same object as receiver.
Dynamic call(const Dynamic& o, const char* name, std::initializer_list<Dynamic> args) {
  std::vector<Dynamic> a(args);
  return Reflect::callMethod(o, Reflect::field(o, name), a);
}

TEST(BindPointers, RawPointersReachScriptsAsTheirObjects) {
  auto a = std::make_shared<Link>();
  auto b = std::make_shared<Link>();
  Dynamic da = Dynamic::fromObject(a), db = Dynamic::fromObject(b);

  EXPECT_TRUE(Reflect::field(da, "next").isNull());
  call(da, "follow", {db});
  EXPECT_EQ(a->next, b.get());
  EXPECT_TRUE(Reflect::field(da, "next").same(db));
  // Null, another kind of value and another class all give nullptr.
  for (const Dynamic& v : {Dynamic(), Dynamic(3), Dynamic("x"), Dynamic::fromObject(std::make_shared<rt::Array>())}) {
    // Setting the pointer again before each value matters: otherwise the nullptr of one round
    // would let the next pass without its call writing anything.
    a->next = b.get();
    call(da, "follow", {v});
    EXPECT_EQ(a->next, nullptr) << v.toString();
  }
  // An interface pointer is the object that implements it.
  a->peer = b.get();
  EXPECT_TRUE(Reflect::field(da, "peer").same(db));
  // An object no shared pointer holds cannot be handed out: it is null.
  Link onStack;
  a->next = &onStack;
  EXPECT_TRUE(Reflect::field(da, "next").isNull());
}

TEST(BindPointers, ReferencesNeedTheirObjectAndResultsComeBack) {
  auto a = std::make_shared<Link>();
  auto b = std::make_shared<Link>();
  b->count = 4;
  Dynamic da = Dynamic::fromObject(a), db = Dynamic::fromObject(b);

  call(da, "visit", {db});
  // The count was 0 and b reports 4, so visit adds 4 + 1.
  EXPECT_EQ(a->count, 5);
  // Here a is receiver and first argument at once: 5 + 4 = 9.
  EXPECT_EQ(call(da, "sum", {da, db}).asInt(), 9);
  EXPECT_TRUE(call(da, "self", {}).same(da));

  // A reference has no null form, so unlike follow, which takes nullptr, these calls must throw. A
  // null and a wrong type carry different messages.
  for (const auto& [given, message] :
       {std::pair{Dynamic(), rt::NULL_OBJECT_REFERENCE}, std::pair{Dynamic(1), rt::INVALID_CAST},
        std::pair{Dynamic::fromObject(std::make_shared<rt::Array>()), rt::INVALID_CAST}}) {
    try {
      call(da, "visit", {given});
      // A non-fatal failure lets the remaining values run.
      ADD_FAILURE() << "accepted " << given.toString();
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.message(), message);
    }
  }
  // Still 5, so no refused call got as far as the body of visit.
  EXPECT_EQ(a->count, 5);

  Dynamic bounds = call(da, "bounds", {});
  ASSERT_NE(bounds.asArray(), nullptr);
  ASSERT_EQ(bounds.asArray()->items.size(), 2u);
  EXPECT_EQ(bounds.asArray()->items[0].asFloat(), -5);
  EXPECT_EQ(bounds.asArray()->items[1].asFloat(), 5);
}

}  // namespace
}  // namespace qntest
