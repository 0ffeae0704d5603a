/*
 * Checks how a caught exception is turned back into a script value, and when scope guards run. The
 * first test throws values of several types, captures each as an exception_ptr and compares the
 * value read from it. The second lets guards write to a log, whose contents show which ran and in
 * what order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture; that is why record
// below is static.
std::exception_ptr caught(void (*raise)()) {
  try {
    raise();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

TEST(Error, ValueOfACaughtFailure) {
  struct Case {
    void (*raise)();
    rt::Dynamic expected;
  };
  const Case cases[] = {
      {[] { throw rt::Error("plain text"); }, rt::Dynamic("plain text")},
      {[] { throw rt::Error(rt::Dynamic(42)); }, rt::Dynamic(42)},
      {[] { throw std::runtime_error("from the library"); }, rt::Dynamic("from the library")},
      {[] { throw 7; }, rt::Dynamic("Unknown error")},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::errorValue(caught(c.raise)), c.expected) << c.expected.toString();
  EXPECT_EQ(rt::errorValue(caught([] { throw 7; }), "Unknown exception"), rt::Dynamic("Unknown exception"));

  // A value that is an object stays that object.
  static rt::Dynamic record = rt::makeRecord({{"code", 3}});
  EXPECT_TRUE(rt::errorValue(caught([] { throw rt::Error(record); })).same(record));
}

TEST(ScopeGuard, CleansUpAlwaysOrOnlyWhenAnExceptionLeaves) {
  std::vector<std::string> log;
  {
    auto exit = rt::onExit([&] { log.push_back("exit"); });
    auto failure = rt::onFailure([&] { log.push_back("failure"); });
  }
  EXPECT_EQ(log, std::vector<std::string>{"exit"});

  log.clear();
  try {
    auto exit = rt::onExit([&] { log.push_back("exit"); });
    auto failure = rt::onFailure([&] { log.push_back("failure"); });
    throw rt::Error("stop");
  } catch (const rt::Error& e) {
    log.push_back(e.message());
  }
  // Locals are destroyed in reverse order before the handler runs, so failure comes before exit
  // and the message comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"failure", "exit", "stop"}));

  // Made in a destructor while another exception unwinds, it fires only for one of its own.
  struct Unwinding {
    std::vector<std::string>& log;
    ~Unwinding() {
      // The outer exception is already in flight here and the destructor throws nothing new, so
      // the log stays empty.
      auto failure = rt::onFailure([this] { log.push_back("failure"); });
    }
  };
  log.clear();
  try {
    Unwinding u{log};
    throw rt::Error("outer");
  } catch (const rt::Error&) {
  }
  EXPECT_TRUE(log.empty());
}
