/*
 * Holds a single non-owning pointer to the painter, so the object passed in must outlive its use
 * here.
 */
#include "nme/display/ContentPainter.h"

#include "rt/Error.h"

namespace nme::display {

namespace {
ContentPainter* installed = nullptr;
}

ContentPainter& contentPainter() {
  if (!installed) throw rt::Error("no painter is installed");
  return *installed;
}

void setContentPainter(ContentPainter& painter) { installed = &painter; }

}  // namespace nme::display
