// URL loads of http addresses go through the HTTP client, as in the program.
#include <gtest/gtest.h>

#include "net/LoaderTransport.h"

namespace {

class Installed : public ::testing::Environment {
 public:
  void SetUp() override { net::installLoaderTransport(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installed);

}  // namespace
