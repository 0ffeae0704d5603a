/*
 * Compares a plain virtual call with calls made through the runtime's class registry, and times
 * reading record fields by name. The reflective runs create a registered Counter by its string
 * name and invoke add with arguments boxed before the loop; one looks the member up in each
 * iteration, the other only once. The difference between those two is therefore the cost of the
 * lookup.
 */
#include <benchmark/benchmark.h>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace qnbench {

class Counter : public rt::Object {
  QN_OBJECT(Counter)
 public:
  virtual double add(double a, double b) {
    total += a + b;
    return total;
  }
  double total = 0;
};

// This name must match the strings passed to byName below, whose results are dereferenced
// unchecked.
QN_REGISTER_CLASS(Counter, "bench.Counter", rt::Object) {
  c.ctor<>();
  c.method("add", &Counter::add);
}

}  // namespace qnbench

static void BM_DirectVirtualCall(benchmark::State& state) {
  auto c = std::make_shared<qnbench::Counter>();
  qnbench::Counter* p = c.get();
  // Hides the pointer's origin from the optimiser, which could otherwise see the concrete type and
  // call add directly.
  benchmark::DoNotOptimize(p);
  for (auto _ : state) benchmark::DoNotOptimize(p->add(1, 2));
}
BENCHMARK(BM_DirectVirtualCall);

// What a script does for each call: look the method up by name, then call it.
static void BM_ReflectCallByName(benchmark::State& state) {
  rt::Dynamic o = rt::Type::createInstance(*rt::ClassInfo::byName("bench.Counter"), {});
  // A raw pointer; o must stay in scope to keep the object alive.
  rt::Object* obj = o.asObject().get();
  rt::Dynamic args[] = {1.0, 2.0};
  for (auto _ : state) {
    const rt::Member* m = obj->classInfo().find("add");
    benchmark::DoNotOptimize(m->invoke(obj, args));
  }
}
BENCHMARK(BM_ReflectCallByName);

// The member resolved once, as a bound method held by a caller.
static void BM_ReflectCallResolved(benchmark::State& state) {
  rt::Dynamic o = rt::Type::createInstance(*rt::ClassInfo::byName("bench.Counter"), {});
  rt::Object* obj = o.asObject().get();
  const rt::Member* m = obj->classInfo().find("add");
  rt::Dynamic args[] = {1.0, 2.0};
  for (auto _ : state) benchmark::DoNotOptimize(m->invoke(obj, args));
}
BENCHMARK(BM_ReflectCallResolved);

static void BM_RecordFieldByName(benchmark::State& state) {
  auto r = std::make_shared<rt::Record>();
  const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"};
  for (int i = 0; i < 10; ++i) r->set(names[i], i);
  rt::Dynamic d(r);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rt::Reflect::field(d, names[i]));
    // Cycles through the ten names, 9 going back to 0, so the figure averages over all fields.
    i = (i + 1) % 10;
  }
}
BENCHMARK(BM_RecordFieldByName);
