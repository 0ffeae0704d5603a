#include <gtest/gtest.h>

#include "app/Bootstrap.h"
#include "cloud/MimeTypes.h"
#include "hlua/WebService.h"
#include "view/ProjectHelper.h"

// A second start-up, as a test binary and the program may both make, leaves
// the seams filled as the first did.
TEST(BootstrapTest, FillsTheSeamsAndMayRunTwice) {
  app::bootstrap();
  app::bootstrap();
  EXPECT_NE(hlua::WebService::installed(), nullptr);
  for (const char* extension : {".png", ".lua", ".nothing-known"})
    EXPECT_EQ(cloud::mimeTypeOf(extension), view::ProjectHelper::getMimeType(std::string(extension))) << extension;
}
