/*
 * Defines the shared precision flag and registers the engine's settings by name under the
 * main-thread-only rule.
 */
#include "q3d/Q3D.h"

#include "rt/Bind.h"

namespace q3d {

// Atomic, so a read during a write sees either the old or the new value.
std::atomic<bool> Q3D::GL_ES_FRAGMENT_PRECISION_HIGH{false};

QN_REGISTER_CLASS(Q3D, "q3d.Q3D", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.constants({{"WEBSITE_URL", Q3D::WEBSITE_URL}});
  c.staticField("MAJOR_VERSION", &Q3D::MAJOR_VERSION);
  c.staticField("MINOR_VERSION", &Q3D::MINOR_VERSION);
  c.staticField("REVISION", &Q3D::REVISION);
  c.staticField("GL_ES_FRAGMENT_PRECISION_HIGH", &Q3D::GL_ES_FRAGMENT_PRECISION_HIGH);
}

}  // namespace q3d
