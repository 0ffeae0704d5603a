// Running out of memory is an error like any other: a parse that runs out
// raises, the half-made tree is freed (without allocating), and the error
// says "Out of memory", with the size where a script asked for one.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Json.h"
#include "rt/Reflect.h"

namespace {

// The address space the process takes now, in bytes.
std::size_t addressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Leaves this process `room` bytes of address space more than it takes.
void limitMemory(std::size_t room) {
  const rlim_t limit = addressSpace() + room;
  const rlimit r{limit, limit};
  ::setrlimit(RLIMIT_AS, &r);
}

// What a call of a static raises, as a script is told it.
std::string raised(const rt::ClassInfo& cls, std::string_view name, rt::Dynamic arg) {
  try {
    rt::Reflect::field(cls.value(), name)(arg);
  } catch (const std::exception& e) {
    return rt::errorValue(e).toString();
  }
  return "(no error)";
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// 20 million objects and arrays in 1 GB: the parse stops where memory runs
// out, and what it made goes without a byte more.
TEST(OutOfMemory, AParseThatRunsOutRaisesAndFreesWhatItMade) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string text = "[";
        for (int i = 0; i < 8000000; ++i) text += i % 2 ? "{}," : "[{\"a\":[{}]}],";
        text += "0]";
        limitMemory(std::size_t(1) << 30);
        std::string said = raised(rt::Json::staticClass(), "parse", rt::Dynamic(std::move(text)));
        std::fprintf(stderr, "said: %s\n", said.c_str());
        std::exit(said == "Out of memory" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "said: Out of memory");
}

TEST(OutOfMemory, AllocationsAScriptSizesSayWhatWasAsked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        limitMemory(std::size_t(512) << 20);
        std::string said = raised(rt::Bytes::staticClass(), "alloc", rt::Dynamic(1500000000));
        std::fprintf(stderr, "said: %s\n", said.c_str());
        std::exit(said == "Out of memory (1500000000 bytes asked for)" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "said: Out of memory \\(1500000000 bytes asked for\\)");
}

#endif
