// Windows open and display objects draw here as in the program: through SDL
// and the cairo painter.
#include <gtest/gtest.h>

#include "nme/backend/window/sdl/SdlWindow.h"
#include "nme/display/render/Painter.h"

namespace {

class Platform : public ::testing::Environment {
 public:
  void SetUp() override {
    nme::backend::installSdlWindows();
    nme::display::render::installCairoPainter();
  }
};

[[maybe_unused]] ::testing::Environment* const platform = ::testing::AddGlobalTestEnvironment(new Platform);

}  // namespace
