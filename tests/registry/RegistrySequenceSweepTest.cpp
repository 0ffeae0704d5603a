// Sequences of calls that one wrong value on a fresh object does not reach,
// over every class scripts reach: a numeric field written with an extreme
// and then every method of its class called; every method called again
// after it raised; every member given its own object and then an object it
// was just given to. Each class runs in a child process of its own, so that
// a crash or a call that never returns fails the test and names the
// sequence and the call.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ChildSweep.h"
#include "nme/Assets.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace {

using childsweep::attempt;
using childsweep::callWith;
using childsweep::EXTREMES;
using childsweep::Extreme;
using childsweep::fresh;
using childsweep::methodsOf;
using childsweep::startSequence;
using rt::ClassInfo;
using rt::Dynamic;
using rt::Member;

const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

// Each numeric field a script can write, the class's own statics too, with
// each extreme, on a new object; then every method with nil arguments. A
// static gets its value back after its sequence.
void writtenThenUsed(const ClassInfo& c, const std::vector<const Member*>& members) {
  auto probe = fresh(c);
  if (!probe) return;
  const auto methods = methodsOf(members);
  std::vector<const Member*> fields = members;
  for (const Member& m : c.ownMembers())
    if (m.isStatic) fields.push_back(&m);
  for (const Member* f : fields) {
    if (f->kind != rt::MemberKind::Field || !f->set) continue;
    rt::Object* const holder = f->isStatic ? nullptr : probe.get();
    Dynamic before;
    attempt(c.name() + "." + f->name + " read", [&] { before = f->get(holder); });
    if (!before.isNumber()) continue;
    for (const Extreme& x : EXTREMES) {
      const std::string written = c.name() + "." + f->name + " = " + x.name;
      startSequence(written);
      auto o = fresh(c);
      if (!o) continue;
      attempt(written, [&] { f->set(f->isStatic ? nullptr : o.get(), Dynamic::fromNumber(x.value)); });
      for (const Member* m : methods) callWith(written + "; " + m->name + "(nil...)", *m, o.get(), Dynamic());
      if (f->isStatic) attempt(c.name() + "." + f->name + " put back", [&] { f->set(nullptr, before); });
    }
  }
}

// Every method on one object, three times round: with nil arguments, with
// a large number (a time limit, a count), with nil again; a call that
// raised is made again at once.
void calledAgain(const ClassInfo& c, const std::vector<const Member*>& members) {
  auto o = fresh(c);
  if (!o) return;
  startSequence(c.name() + " again after raising");
  const auto methods = methodsOf(members);
  const struct {
    const char* shown;
    Dynamic value;
  } rounds[] = {{"nil", Dynamic()}, {"100000", Dynamic(100000)}, {"nil", Dynamic()}};
  for (const auto& round : rounds) {
    for (const Member* m : methods) {
      const std::string name = c.name() + "." + m->name + "(" + round.shown + "...)";
      if (callWith(name, *m, o.get(), round.value)) callWith(name + " again", *m, o.get(), round.value);
    }
  }
}

// Two objects of the class: every member given the other, then the other
// given back the first (an ancestor, once a call has made it one), then
// itself; then everything that reads the structure.
void selfAndAncestors(const ClassInfo& c, const std::vector<const Member*>& members) {
  auto a = fresh(c), b = fresh(c);
  if (!a || !b) return;
  startSequence(c.name() + " given itself and its ancestors");
  const Dynamic A = Dynamic::fromObject(a), B = Dynamic::fromObject(b);
  const struct {
    const char* shown;
    rt::Object* self;
    const Dynamic& arg;
  } turns[] = {{"a.%s(b)", a.get(), B}, {"b.%s(a)", b.get(), A}, {"a.%s(a)", a.get(), A}, {"b.%s(b)", b.get(), B}};
  for (const Member* m : members) {
    const bool takes = m->kind == rt::MemberKind::Method ? childsweep::arityOf(*m) > 0 : static_cast<bool>(m->set);
    if (!takes || m->name == "dispose") continue;
    for (const auto& turn : turns) {
      char shown[256];
      std::snprintf(shown, sizeof shown, turn.shown, m->name.c_str());
      const std::string name = c.name() + " " + shown;
      if (m->kind == rt::MemberKind::Method) callWith(name, *m, turn.self, turn.arg);
      else attempt(name, [&] { m->set(turn.self, turn.arg); });
    }
  }
  for (rt::Object* self : {a.get(), b.get()}) {
    for (const Member* m : members) {
      const std::string name = c.name() + "." + m->name + " after the links";
      if (m->kind == rt::MemberKind::Method) {
        if (childsweep::arityOf(*m) == 0 && m->name != "dispose") callWith(name, *m, self, Dynamic());
      } else if (m->get) {
        attempt(name, [&] { m->get(self); });
      }
    }
  }
}

void sweep(const ClassInfo& c) {
  if (!c.canCreate()) return;
  const auto members = childsweep::instanceMembers(c);
  writtenThenUsed(c, members);
  calledAgain(c, members);
  selfAndAncestors(c, members);
}

constexpr int SECONDS_PER_CLASS = 30;

// QN_SEQUENCE_CLASS=name runs that class's sequences alone, in this process.
TEST(RegistrySequences, NoSequenceOfCallsEndsTheProgram) {
  const childsweep::Count count = childsweep::sweepAll("QN_SEQUENCE_CLASS", sweep, SECONDS_PER_CLASS);
  std::printf("sequence sweep: %zu calls in %zu sequences over %zu classes\n", count.calls, count.sequences,
              count.classes);
}

// Members that link an object of the class to another: a first link is
// taken, and a link back (which would close a loop) and a link to itself are
// refused, whatever reads the chain next.
TEST(RegistrySequences, ALinkThatWouldCloseALoopIsRefused) {
  const struct {
    const char* cls;
    const char* member;
  } links[] = {
      {"q3d.containers.ObjectContainer3D", "setParent"},
      {"q3d.containers.ObjectContainer3D", "addChild"},
      {"q3d.core.partition.NodeBase", "addNode"},
      {"q3d.materials.methods.CompositeDiffuseMethod", "baseMethod"},
      {"q3d.materials.methods.CompositeSpecularMethod", "baseMethod"},
      {"format.svg.dom.DOMElement", "parentDOM"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(std::string(link.cls) + "." + link.member);
    const ClassInfo* c = ClassInfo::byName(link.cls);
    ASSERT_NE(c, nullptr);
    const Member* m = c->find(link.member);
    ASSERT_NE(m, nullptr);
    auto a = fresh(*c), b = fresh(*c);
    ASSERT_TRUE(a && b);
    auto give = [&](const std::shared_ptr<rt::Object>& to, const std::shared_ptr<rt::Object>& value) {
      Dynamic v = Dynamic::fromObject(value);
      if (m->kind == rt::MemberKind::Method) m->invoke(to.get(), rt::DynamicArgs(&v, 1));
      else m->set(to.get(), v);
    };
    EXPECT_NO_THROW(give(a, b));
    EXPECT_ANY_THROW(give(b, a));
    EXPECT_ANY_THROW(give(a, a));
    EXPECT_ANY_THROW(give(b, b));
  }
}

}  // namespace
