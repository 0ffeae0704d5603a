// Scripts here start web servers through Lib.WebServer, as in the program.
#include <gtest/gtest.h>

#include "httpd/WebServer.h"

namespace {

class Installed : public ::testing::Environment {
 public:
  void SetUp() override { httpd::installWebService(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installed);

}  // namespace
