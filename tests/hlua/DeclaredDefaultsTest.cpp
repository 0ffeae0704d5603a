/*
 * Builds objects without arguments in three ways, through the class binding, the C++ constructor
 * and the Lua table's new, and checks that they show the same default values. A table of cases
 * names the class, the member to read and the number expected. The binding and C++ objects are
 * read by reflection inside the loop, while the Lua checks are gathered as expressions and run
 * together after it. A second test passes nil in front of a given argument and expects the same
 * defaults.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hlua/ExpressionCases.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/events/TouchEvent.h"
#include "nme/events/UncaughtErrorEvent.h"
#include "nme/filters/BlurFilter.h"
#include "nme/filters/DropShadowFilter.h"
#include "nme/filters/GlowFilter.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/media/SoundTransform.h"
#include "q3d/animators/data/UVAnimationFrame.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/controllers/FirstPersonController.h"
#include "q3d/controllers/HoverController.h"
#include "q3d/lights/shadowmaps/NearDirectionalShadowMapper.h"
#include "q3d/loaders/parsers/OBJParser.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/primitives/CubeGeometry.h"
#include "q3d/primitives/CylinderGeometry.h"
#include "q3d/primitives/PlaneGeometry.h"
#include "q3d/primitives/SphereGeometry.h"
#include "q3d/primitives/TorusGeometry.h"
#include "q3d/primitives/data/Segment.h"
#include "q3d/primitives/WireframeSphere.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace {

// A constructor of the Lib tables called with no arguments makes its object
// with the defaults its class's binding states: the tables state none of
// their own, so the two cannot drift apart. Where the class names its
// defaults, the C++ constructor's default arguments are the same ones.
struct DefaultCase {
  // Null skips the Lua check, for a class that has no entry in the tables.
  const char* entry;      // the Lua table that holds `new`, if the tables name the class
  const char* className;  // the class its binding belongs to
  // Used both for the reflection lookup and, unchanged, as a field name in the Lua expression, so
  // it must be valid in both.
  const char* member;     // where the object shows it
  // Booleans are written as 1 and 0, and colours as their integer value, so that one type fits the
  // whole table.
  double expected;
  // Empty skips the comparison with C++.
  std::function<std::shared_ptr<rt::Object>()> inCxx = nullptr;  // the object as C++ makes it without arguments
};

// Instantiating it needs a T that derives from rt::Object and can be built without arguments, so a
// constructor that loses its default arguments stops this test from compiling.
template <class T>
std::shared_ptr<rt::Object> cxxMade() {
  return std::make_shared<T>();
}

// Folds a boolean into the table's numbers: false becomes 0, which is how the doubleSided case can
// expect 0.
double numberOf(const rt::Dynamic& v) { return v.isBool() ? (v.asBool() ? 1.0 : 0.0) : v.asFloat(); }

class DeclaredDefaults : public qntest::ExpressionTest {};

TEST_F(DeclaredDefaults, ANewObjectTakesTheDefaultsItsBindingStates) {
  const std::vector<DefaultCase> cases = {
      {"Q.Cameras.Lenses.PerspectiveLens", "q3d.cameras.lenses.PerspectiveLens", "fieldOfView", 60},
      {"Q.Primitives.CubeGeometry", "q3d.primitives.CubeGeometry", "width", 100, cxxMade<q3d::primitives::CubeGeometry>},
      {"Q.Primitives.CubeGeometry", "q3d.primitives.CubeGeometry", "segmentsW", 1, cxxMade<q3d::primitives::CubeGeometry>},
      {"Q.Primitives.SphereGeometry", "q3d.primitives.SphereGeometry", "segmentsH", 12,
       cxxMade<q3d::primitives::SphereGeometry>},
      {"Q.Primitives.PlaneGeometry", "q3d.primitives.PlaneGeometry", "doubleSided", 0,
       cxxMade<q3d::primitives::PlaneGeometry>},
      {"Q.Primitives.TorusGeometry", "q3d.primitives.TorusGeometry", "segmentsT", 8,
       cxxMade<q3d::primitives::TorusGeometry>},
      {"Q.Primitives.CylinderGeometry", "q3d.primitives.CylinderGeometry", "segmentsW", 16,
       cxxMade<q3d::primitives::CylinderGeometry>},
      {"Q.Primitives.WireframeSphere", "q3d.primitives.WireframeSphere", "thickness", 1,
       cxxMade<q3d::primitives::WireframeSphere>},
      {"Q.Animators.SkeletonAnimationSet", "q3d.animators.SkeletonAnimationSet", "jointsPerVertex", 4,
       cxxMade<q3d::animators::SkeletonAnimationSet>},
      {"Q.Materials.ColorMaterial", "q3d.materials.ColorMaterial", "color", 0xCCCCCC, cxxMade<q3d::materials::ColorMaterial>},
      {"Q.Materials.ColorMaterial", "q3d.materials.ColorMaterial", "alpha", 1, cxxMade<q3d::materials::ColorMaterial>},
      {"Q.Controllers.HoverController", "q3d.controllers.HoverController", "tiltAngle", 90,
       cxxMade<q3d::controllers::HoverController>},
      {"Q.Controllers.HoverController", "q3d.controllers.HoverController", "distance", 1000,
       cxxMade<q3d::controllers::HoverController>},
      {"Q.Controllers.HoverController", "q3d.controllers.HoverController", "steps", 8,
       cxxMade<q3d::controllers::HoverController>},
      {"Q.Controllers.FirstPersonController", "q3d.controllers.FirstPersonController", "tiltAngle", 90,
       cxxMade<q3d::controllers::FirstPersonController>},
      {"Q.Lights.ShadowMaps.NearDirectionalShadowMapper", "q3d.lights.shadowmaps.NearDirectionalShadowMapper",
       "coverageRatio", 0.5, cxxMade<q3d::lights::shadowmaps::NearDirectionalShadowMapper>},
      {"Q.Loaders.Parsers.OBJParser", "q3d.loaders.parsers.OBJParser", "scale", 1, cxxMade<q3d::loaders::parsers::OBJParser>},
      {"M.Filters.BlurFilter", "nme.filters.BlurFilter", "blurX", 4, cxxMade<nme::filters::BlurFilter>},
      {"M.Filters.DropShadowFilter", "nme.filters.DropShadowFilter", "angle", 45, cxxMade<nme::filters::DropShadowFilter>},
      {"M.Filters.GlowFilter", "nme.filters.GlowFilter", "strength", 2, cxxMade<nme::filters::GlowFilter>},
      {"M.Geom.Matrix", "nme.geom.Matrix", "a", 1},
      {"M.Geom.ColorTransform", "nme.geom.ColorTransform", "redMultiplier", 1},
      {"M.Events.MouseEvent", "nme.events.MouseEvent", "bubbles", 1, cxxMade<nme::events::MouseEvent>},
      {"M.Events.TouchEvent", "nme.events.TouchEvent", "sizeY", 1, cxxMade<nme::events::TouchEvent>},
      {"M.Events.FocusEvent", "nme.events.FocusEvent", "bubbles", 1, cxxMade<nme::events::FocusEvent>},
      {"M.Events.IOErrorEvent", "nme.events.IOErrorEvent", "bubbles", 1, cxxMade<nme::events::IOErrorEvent>},
      {nullptr, "nme.events.UncaughtErrorEvent", "cancelable", 1, cxxMade<nme::events::UncaughtErrorEvent>},
      {"M.Geom.Matrix", "nme.geom.Matrix", "d", 1, cxxMade<nme::geom::Matrix>},
      {"M.Geom.ColorTransform", "nme.geom.ColorTransform", "alphaMultiplier", 1, cxxMade<nme::geom::ColorTransform>},
      {"M.Audio.SoundTransform", "nme.media.SoundTransform", "volume", 1, cxxMade<nme::media::SoundTransform>},
      {"Q.Animators.Data.UVAnimationFrame", "q3d.animators.data.UVAnimationFrame", "scaleV", 1,
       cxxMade<q3d::animators::data::UVAnimationFrame>},
      {"Q.Primitives.Data.Segment", "q3d.primitives.data.Segment", "endColor", 0x333333,
       cxxMade<q3d::primitives::data::Segment>},
  };
  // Filled by the loop and evaluated once after it, so an EXPECT that fails for one case does not
  // keep the others from Lua.
  qntest::Cases lua;
  for (const DefaultCase& c : cases) {
    // The lookup goes by the registered name. An unknown name ends the test at once, since the
    // pointer is used right after.
    const rt::ClassInfo* cls = rt::ClassInfo::byName(c.className);
    ASSERT_NE(cls, nullptr) << c.className;
    // What the binding gives when the constructor gets no arguments at all.
    rt::Dynamic made = rt::Dynamic::fromObject(cls->createInstance({}));
    // From here on the binding's value is the reference: it is checked against the table, and then
    // C++ and Lua are checked against it.
    double stated = numberOf(rt::Reflect::getProperty(made, c.member));
    EXPECT_EQ(stated, c.expected) << c.className << "." << c.member;
    if (c.inCxx) {
      rt::Dynamic cxx = rt::Dynamic::fromObject(c.inCxx());
      EXPECT_EQ(numberOf(rt::Reflect::getProperty(cxx, c.member)), stated) << c.className << "." << c.member << " in C++";
    }
    if (!c.entry) continue;
    // Gives, for example, Q.Primitives.CubeGeometry.new().width.
    std::string value = std::string(c.entry) + ".new()." + c.member;
    // The function wrapper turns statements into one expression, so the value can be held in a
    // local and a boolean changed to 1 or 0 before comparing. The comparison happens inside Lua,
    // which avoids depending on how a number is printed. std::to_string writes six decimals, so
    // 0.5 becomes 0.500000 and still compares equal; a default that needs more decimals would not.
    lua.push_back({"(function() local v = " + value + " if type(v) == 'boolean' then v = v and 1 or 0 end return v == " +
                       std::to_string(stated) + " end)()",
                   "true"});
  }
  // The expected text is true for each gathered expression; the expression itself names the class
  // and member that differ.
  expectAll(lua);
}

// A null argument takes the default as a missing one does, also before an
// argument given, where the call cannot leave it out.
TEST_F(DeclaredDefaults, ANullArgumentTakesTheDefaultOfAMissingOne) {
  // The argument after the nils shows that positions are kept. In the KeyboardEvent case 65 must
  // land in keyCode while charCode stays 0, and in the Matrix case 2 must land in b while a keeps
  // its 1. The defaults differ by class too: bubbles is false for Event but true for MouseEvent,
  // so nil cannot simply be read as false.
  expectAll({
      {"M.Events.Event.new('e', nil, true).bubbles", "false"},
      {"M.Events.MouseEvent.new('click', nil, nil, 5).bubbles", "true"},
      {"M.Events.MouseEvent.new('click', nil, nil, 5).localX", "5"},
      {"M.Events.KeyboardEvent.new('k', nil, nil, nil, 65).charCode", "0"},
      {"M.Events.KeyboardEvent.new('k', nil, nil, nil, 65).keyCode", "65"},
      {"M.Events.TouchEvent.new('t', nil, nil, nil, nil, nil, nil, nil, true).sizeX", "1"},
      {"M.Events.FocusEvent.new('f', nil, nil, nil, nil, 9).direction", "none"},
      {"M.Geom.Matrix.new(nil, 2).a", "1"},
      {"M.Geom.Matrix.new(nil, 2).b", "2"},
      {"M.Geom.ColorTransform.new(nil, nil, nil, nil, 5).blueMultiplier", "1"},
      {"Q.Animators.Data.UVAnimationFrame.new(nil, nil, nil, nil, 3).scaleU", "1"},
  });
}

}  // namespace
