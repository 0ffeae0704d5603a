/*
 * Registers two small primitives under one module name, then looks them up by module, name and
 * argument count, checking both working calls and the error text of failed lookups.
 */
#include <gtest/gtest.h>

#include "native/Registry.h"
#include "rt/Error.h"

namespace {

void defineTestModule() {
  native::definePrimitive("test_module", "add", 2, [](rt::DynamicArgs a) { return rt::Dynamic(a[0].asInt() + a[1].asInt()); });
  native::definePrimitive("test_module", "count", native::ANY_ARGS,
                          [](rt::DynamicArgs a) { return rt::Dynamic(static_cast<int>(a.size())); });
}
// Constructed during static initialisation, so the function is handed over before a test body
// runs.
const native::ModuleRegistrar registrar(&defineTestModule);

}  // namespace

TEST(NativeRegistry, LoadsByModuleNameAndCount) {
  rt::Dynamic add = native::load("test_module", "add", 2);
  EXPECT_EQ(add(2, 3).asInt(), 5);
  EXPECT_EQ(native::load("test_module", "count", 3)(1, 2, 3).asInt(), 3);
  // ANY_ARGS has to match zero arguments too, not just the three used above.
  EXPECT_TRUE(native::hasPrimitive("test_module", "count", 0));
}

TEST(NativeRegistry, MissingPrimitiveNamesModulePrimitiveAndCount) {
  struct Case {
    const char* module;
    const char* name;
    int argc;
  };
  // Each case misses differently: add exists with 2 arguments but not 3, sub is unregistered, and
  // the last module is unknown.
  for (Case c : {Case{"test_module", "add", 3}, Case{"test_module", "sub", 2}, Case{"nothing", "add", 2}}) {
    try {
      native::load(c.module, c.name, c.argc);
      // Reached only when load does not throw; the failure is non-fatal, so later cases still run.
      ADD_FAILURE() << c.module << "." << c.name;
    } catch (const rt::Error& e) {
      std::string text = e.what();
      EXPECT_NE(text.find(c.module), std::string::npos) << text;
      EXPECT_NE(text.find(c.name), std::string::npos) << text;
      EXPECT_NE(text.find(std::to_string(c.argc)), std::string::npos) << text;
    }
  }
}
