// The shell's tests run with every seam filled, as the program starts.
#include <gtest/gtest.h>

#include "app/Bootstrap.h"

namespace {

class Installed : public ::testing::Environment {
 public:
  void SetUp() override { app::bootstrap(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installed);

}  // namespace
