// Windows open and display objects draw here as in the program: through SDL
// and the cairo painter.
#include "nme/backend/window/sdl/SdlWindow.h"
#include "nme/display/render/Painter.h"

namespace {

[[maybe_unused]] const bool installed =
    (nme::backend::installSdlWindows(), nme::display::render::installCairoPainter(), true);

}  // namespace
