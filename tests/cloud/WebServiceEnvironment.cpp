// The sign-in pages run in the web server's sessions, which reach the server
// through its service, as in the program.
#include <gtest/gtest.h>

#include "httpd/WebServer.h"

namespace {

class Installed : public ::testing::Environment {
 public:
  void SetUp() override { httpd::installWebService(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Installed);

}  // namespace
