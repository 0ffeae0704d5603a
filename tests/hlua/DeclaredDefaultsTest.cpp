#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlua/ExpressionCases.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace {

// A constructor of the Lib tables called with no arguments makes its object
// with the defaults its class's binding states: the tables state none of
// their own, so the two cannot drift apart.
struct DefaultCase {
  const char* entry;      // the Lua table that holds `new`
  const char* className;  // the class its binding belongs to
  const char* member;     // where the object shows it
  double expected;
};

class DeclaredDefaults : public qntest::ExpressionTest {};

TEST_F(DeclaredDefaults, ANewObjectTakesTheDefaultsItsBindingStates) {
  const std::vector<DefaultCase> cases = {
      {"Q.Cameras.Lenses.PerspectiveLens", "q3d.cameras.lenses.PerspectiveLens", "fieldOfView", 60},
      {"Q.Primitives.CubeGeometry", "q3d.primitives.CubeGeometry", "width", 100},
      {"Q.Primitives.CubeGeometry", "q3d.primitives.CubeGeometry", "segmentsW", 1},
      {"Q.Materials.ColorMaterial", "q3d.materials.ColorMaterial", "color", 0xCCCCCC},
      {"Q.Materials.ColorMaterial", "q3d.materials.ColorMaterial", "alpha", 1},
      {"Q.Controllers.HoverController", "q3d.controllers.HoverController", "tiltAngle", 90},
      {"Q.Controllers.HoverController", "q3d.controllers.HoverController", "distance", 1000},
      {"Q.Controllers.HoverController", "q3d.controllers.HoverController", "steps", 8},
      {"Q.Loaders.Parsers.OBJParser", "q3d.loaders.parsers.OBJParser", "scale", 1},
      {"M.Geom.Matrix", "nme.geom.Matrix", "a", 1},
      {"M.Geom.ColorTransform", "nme.geom.ColorTransform", "redMultiplier", 1},
      {"M.Events.MouseEvent", "nme.events.MouseEvent", "bubbles", 1},
  };
  qntest::Cases lua;
  for (const DefaultCase& c : cases) {
    const rt::ClassInfo* cls = rt::ClassInfo::byName(c.className);
    ASSERT_NE(cls, nullptr) << c.className;
    // What the binding gives when the constructor gets no arguments at all.
    rt::Dynamic made = rt::Dynamic::fromObject(cls->createInstance({}));
    rt::Dynamic bound = rt::Reflect::getProperty(made, c.member);
    double stated = bound.isBool() ? (bound.asBool() ? 1.0 : 0.0) : bound.asFloat();
    EXPECT_EQ(stated, c.expected) << c.className << "." << c.member;
    std::string value = std::string(c.entry) + ".new()." + c.member;
    lua.push_back({"(function() local v = " + value + " if type(v) == 'boolean' then v = v and 1 or 0 end return v == " +
                       std::to_string(stated) + " end)()",
                   "true"});
  }
  expectAll(lua);
}

}  // namespace
