// Sessions here reach web servers through the service the server installs
// (Lib.WebServer, the sign-in pages), as in the program.
#include <gtest/gtest.h>

#include "httpd/WebServer.h"

namespace {

class Installed : public ::testing::Environment {
 public:
  void SetUp() override { httpd::installWebService(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installed);

}  // namespace
