// The screens measured here run with every seam filled, as the program starts.
#include "app/Bootstrap.h"

namespace {

[[maybe_unused]] const bool installed = (app::bootstrap(), true);

}  // namespace
