// The cloud uploads name a file's type from the project's table, as in the program.
#include <gtest/gtest.h>

#include "view/ProjectHelper.h"

namespace {

class Installed : public ::testing::Environment {
 public:
  void SetUp() override { view::installMimeTypes(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installed);

}  // namespace
