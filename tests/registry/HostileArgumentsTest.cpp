// What a hostile script can do to the engine through its names: every
// registered constructor, method and property of the classes scripts reach,
// called with values of every wrong kind and in orders that matter (after
// dispose, twice, before set-up). Each class runs in a child process of its
// own, so that a crash fails the test and names the call that made it; an
// error raised to the script is the expected answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChildSweep.h"
#include "nme/Assets.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Object.h"
#include "rt/Record.h"

namespace {

using rt::ClassInfo;
using rt::Dynamic;
using rt::Member;

const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

// The wrong kinds, nil first (the first row: what the plain nil sweep did).
struct Kind {
  const char* name;
  std::function<Dynamic()> make;
};

Dynamic cyclicArray() {
  auto a = std::make_shared<rt::Array>();
  a->items.push_back(Dynamic(1));
  a->items.push_back(Dynamic::fromObject(a));  // a leak in a child that ends anyway
  return Dynamic::fromObject(a);
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {"nil", [] { return Dynamic(); }},
      {"true", [] { return Dynamic(true); }},
      {"false", [] { return Dynamic(false); }},
      {"0", [] { return Dynamic(0); }},
      {"-0", [] { return Dynamic(-0.0); }},
      {"2^31", [] { return Dynamic::fromNumber(2147483648.0); }},
      {"-2^31", [] { return Dynamic::fromNumber(-2147483648.0); }},
      {"2^53", [] { return Dynamic::fromNumber(9007199254740992.0); }},
      {"1e300", [] { return Dynamic(1e300); }},
      {"-1e300", [] { return Dynamic(-1e300); }},
      {"inf", [] { return Dynamic(std::numeric_limits<double>::infinity()); }},
      {"-inf", [] { return Dynamic(-std::numeric_limits<double>::infinity()); }},
      {"NaN", [] { return Dynamic(std::nan("")); }},
      {"empty text", [] { return Dynamic(std::string()); }},
      {"1 MB text", [] { return Dynamic(std::string(1 << 20, 'x')); }},
      {"invalid UTF-8", [] { return Dynamic(std::string("\xff\xfe\xc0\x80 \xed\xa0\x80")); }},
      {"table", [] { return rt::makeArray({Dynamic(1), Dynamic("a"), Dynamic()}); }},
      {"record", [] {
         auto r = std::make_shared<rt::Record>();
         r->set("x", Dynamic(1));
         r->set("name", Dynamic("a"));
         return Dynamic::fromObject(r);
       }},
      {"cycle", [] { return cyclicArray(); }},
      {"function", [] { return rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); }); }},
      {"List", [] { return Dynamic::fromObject(std::make_shared<rt::List>()); }},
      {"Point", [] { return Dynamic::fromObject(ClassInfo::byName("nme.geom.Point")->createInstance({})); }},
      {"Mesh", [] { return Dynamic::fromObject(ClassInfo::byName("q3d.entities.Mesh")->createInstance({})); }},
  };
  return table;
}

// QN_HOSTILE_SEED=n gives every member another order of kinds, and so
// other states for the calls after it to meet.
std::size_t hashOf(std::string_view s) {
  static const char* const given = std::getenv("QN_HOSTILE_SEED");
  static const std::size_t seed = given ? std::strtoull(given, nullptr, 10) : 0;
  std::size_t h = 1469598103934665603ull ^ seed;
  for (char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  return h;
}

// The kinds one member is called with: nil, then every other kind in an
// order that differs from member to member, which is how the call of mixed
// kinds spreads them over the arguments.
std::vector<std::size_t> kindsFor(const std::string& member) {
  const std::size_t n = kinds().size();
  std::vector<std::size_t> out = {0};
  // A stride prime to the count walks all kinds before it repeats one.
  const std::size_t h = hashOf(member);
  std::size_t step = 1 + (h >> 17) % (n - 2);
  while (std::gcd(step, n - 1) != 1) ++step;
  for (std::size_t k = h % (n - 1); out.size() < n; k = (k + step) % (n - 1))
    out.push_back(k + 1);
  return out;
}

using childsweep::arityOf;
using childsweep::attempt;
using childsweep::fresh;
using childsweep::instanceMembers;

// One member with each of its kinds: every argument of that kind, then
// the kinds spread over the arguments; a property or field is written with
// the kind and read back.
void hit(const ClassInfo& c, const Member& m, rt::Object* self) {
  const std::string name = c.name() + (self ? "." : ":") + m.name;
  const std::vector<std::size_t> sample = kindsFor(name);
  if (m.kind == rt::MemberKind::Method) {
    const std::size_t arity = static_cast<std::size_t>(arityOf(m));
    // The values are made inside the call's attempt: making an object may
    // meet what an earlier call set (a static limit, say) and fail.
    for (std::size_t k : sample) {
      attempt(name + "(" + kinds()[k].name + (arity > 1 ? ", ..." : "") + ")", [&] {
        std::vector<Dynamic> args;
        for (std::size_t i = 0; i < arity; ++i) args.push_back(kinds()[k].make());
        m.invoke(self, rt::DynamicArgs(args.data(), args.size()));
      });
    }
    if (arity > 1) {
      auto kindAt = [&](std::size_t i) -> const Kind& { return kinds()[sample[(i + 1) % sample.size()]]; };
      std::string shown;
      for (std::size_t i = 0; i < arity; ++i) shown += (i ? ", " : "") + std::string(kindAt(i).name);
      attempt(name + "(" + shown + ")", [&] {
        std::vector<Dynamic> args;
        for (std::size_t i = 0; i < arity; ++i) args.push_back(kindAt(i).make());
        m.invoke(self, rt::DynamicArgs(args.data(), args.size()));
      });
    }
    return;
  }
  if (m.get) attempt(name + " read", [&] { m.get(self); });
  if (!m.set) return;
  for (std::size_t k : sample) {
    attempt(name + " = " + kinds()[k].name, [&] {
      m.set(self, kinds()[k].make());
      m.get(self);
    });
  }
}

// Everything one class offers, in the orders that matter; runs in the child.
void sweep(const ClassInfo& c) {
  const std::string cls = c.name();
  for (const Member& m : c.ownMembers())
    if (m.isStatic) hit(c, m, nullptr);
  if (!c.canCreate()) return;
  // The constructor with each kind in every place, then spread.
  const std::size_t arity = static_cast<std::size_t>(std::max(c.constructorArity(), 0));
  for (std::size_t k : kindsFor(cls + ".new")) {
    attempt(cls + ".new(" + kinds()[k].name + ", ...)", [&] {
      std::vector<Dynamic> args;
      for (std::size_t i = 0; i < std::max<std::size_t>(arity, 1); ++i) args.push_back(kinds()[k].make());
      c.createInstance(args);
    });
  }
  const auto members = instanceMembers(c);
  // Before set-up and with wrong values: one object takes every member.
  if (auto o = fresh(c)) {
    for (const Member* m : members)
      hit(c, *m, o.get());
  }
  // Twice and after dispose: every method without arguments twice on a new
  // object, then dispose, then every member again.
  if (auto o = fresh(c)) {
    for (const Member* m : members) {
      if (m->kind != rt::MemberKind::Method || arityOf(*m) != 0 || m->name == "dispose") continue;
      for (int round = 0; round < 2; ++round)
        attempt(cls + "." + m->name + "() #" + std::to_string(round + 1), [&] { m->invoke(o.get(), {}); });
    }
    if (const Member* dispose = c.find("dispose"); dispose && dispose->kind == rt::MemberKind::Method) {
      for (int round = 0; round < 2; ++round) {
        std::vector<Dynamic> nils(static_cast<std::size_t>(arityOf(*dispose)));
        attempt(cls + ".dispose() #" + std::to_string(round + 1),
                [&] { dispose->invoke(o.get(), rt::DynamicArgs(nils.data(), nils.size())); });
      }
      for (const Member* m : members) {
        const std::string name = cls + "." + m->name + " after dispose";
        if (m->kind == rt::MemberKind::Method) {
          std::vector<Dynamic> nils(static_cast<std::size_t>(arityOf(*m)));
          attempt(name, [&] { m->invoke(o.get(), rt::DynamicArgs(nils.data(), nils.size())); });
        } else if (m->get) {
          attempt(name, [&] {
            Dynamic v = m->get(o.get());
            if (m->set) m->set(o.get(), v);
          });
        }
      }
    }
  }
}

constexpr int SECONDS_PER_CLASS = 60;

// QN_HOSTILE_CLASS=name runs that class's calls alone, in this process.
TEST(HostileArguments, NoCallOfAnyKindEndsTheProgram) {
  kinds();
  const childsweep::Count count = childsweep::sweepAll("QN_HOSTILE_CLASS", sweep, SECONDS_PER_CLASS);
  std::printf("hostile calls: %zu over %zu classes\n", count.calls, count.classes);
}

}  // namespace
