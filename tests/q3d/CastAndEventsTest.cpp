/*
 * Checks value conversion, the fixed Poisson point sets and the 3D event classes. Conversions are
 * exercised in two styles: the forgiving calls return a fallback for input they cannot use, while
 * the strict ones throw, and a small helper turns what is thrown into text that can be compared.
 * The event tests clone events and look at what the copy keeps, then follow how stopping a copy
 * acts on the events it was cloned from. That differs between mouse and touch events, so the two
 * chains are checked separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/geom/Vector3D.h"
#include "q3d/containers/ObjectContainer3D.h"
#include "q3d/core/math/PoissonLookup.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/events/CameraEvent.h"
#include "q3d/events/LightEvent.h"
#include "q3d/events/MouseEvent3D.h"
#include "q3d/events/Stage3DEvent.h"
#include "q3d/events/TouchEvent3D.h"
#include "q3d/utils/Cast.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"

namespace {

using q3d::utils::Cast;
using rt::Dynamic;

// Runs the callable and returns the text of what it throws, or an empty string if it returns
// normally. A conversion error gets a prefix, so a comparison tells it apart from any other
// rt::Error with the same message. Exceptions of other types pass through.
std::string errorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    if (e.value().as<q3d::errors::CastError>()) return "CastError: " + e.value().toString();
    return e.value().toString();
  }
  return "";
}

TEST(Cast, ColoursFromNumbersNamesAndHexDigits) {
  struct Case {
    Dynamic value;
    std::uint32_t expected;
  };
  // White is the fallback for whatever is not understood. A floating-point number counts only if
  // it is whole and fits a signed 32-bit integer: 255.0 passes, while 1.5 and 4278190080 do not.
  // Text must be a known name in lower case or exactly six hex digits in either case, without a
  // prefix, so "abcd" fails although all its characters are hex digits.
  for (const Case& k : std::vector<Case>{{Dynamic(255), 0xFF},
                                         {Dynamic(255.0), 0xFF},
                                         {Dynamic(-1), 0xFFFFFFFF},
                                         {Dynamic(1.5), 0xFFFFFF},
                                         {Dynamic(4278190080.0), 0xFFFFFF},
                                         {Dynamic("red"), 0xFF0000},
                                         {Dynamic("Red"), 0xFFFFFF},
                                         {Dynamic("a0B1c2"), 0xA0B1C2},
                                         {Dynamic("#a0b1c2"), 0xFFFFFF},
                                         {Dynamic("0xa0b1"), 0xFFFFFF},
                                         {Dynamic("abcd"), 0xFFFFFF},
                                         {Dynamic("bisque"), 0xFFE4C4},
                                         {Dynamic("transparent"), 0xFF000000},
                                         {Dynamic("gray"), 0xFFFFFF},
                                         {Dynamic("grey"), 0x808080},
                                         {Dynamic(), 0xFFFFFF}})
    EXPECT_EQ(Cast::tryColor(k.value), k.expected) << k.value.toString();
  for (int i = 0; i < 20; ++i) EXPECT_LE(Cast::tryColor(Dynamic("random")), 0xFFFFFFu);
  // White is also the forgiving call's fallback, so the strict call is used here: returning at all
  // proves that the name was recognised.
  EXPECT_EQ(Cast::color(Dynamic("white")), 0xFFFFFFu);
  EXPECT_EQ(errorText([] { Cast::color(Dynamic()); }), "CastError: Can't cast to color: null");
  EXPECT_EQ(errorText([] { Cast::color(Dynamic("nope")); }), "CastError: Can't cast to color: nope");
  // The check looks for a character that is not a hex digit, and an empty string has none. It says
  // nothing about length.
  EXPECT_TRUE(Cast::isHex(""));
  EXPECT_FALSE(Cast::isHex("12g4"));
}

TEST(Cast, TextClassesAndBitmaps) {
  EXPECT_EQ(Cast::string(Dynamic()), "null");
  EXPECT_EQ(Cast::string(Dynamic("x")), "x");
  const auto* vecClass = rt::ClassInfo::byName("nme.geom.Vector3D");
  // A class given as the value is instantiated first, so the text is that of a default-constructed
  // vector, not the class name.
  EXPECT_EQ(Cast::string(vecClass->value()), nme::geom::Vector3D().toString());
  EXPECT_EQ(Cast::tryClass("q3d.utils.Cast").asClass(), &Cast::staticClass());
  // An unknown name comes back unchanged as a string instead of raising an error. Asking twice
  // shows that the first failed lookup does not alter the second answer.
  EXPECT_EQ(Cast::tryClass("no.such.Class").asString(), "no.such.Class");
  EXPECT_EQ(Cast::tryClass("no.such.Class").asString(), "no.such.Class");
  EXPECT_EQ(Cast::byteArray(Dynamic()), nullptr);
  EXPECT_THROW(Cast::byteArray(Dynamic(3)), rt::Error);

  auto bmd = std::make_shared<nme::display::BitmapData>(4, 4);
  EXPECT_EQ(Cast::bitmapData(Dynamic::fromObject(bmd)), bmd);
  EXPECT_EQ(Cast::bitmapData(Dynamic()), nullptr);
  // The message reports null, the outcome of looking up the asset, rather than the name that was
  // asked for.
  EXPECT_EQ(errorText([] { Cast::bitmapData(Dynamic("no such asset")); }), "CastError: Can't cast to BitmapData: null");
  EXPECT_EQ(errorText([] { Cast::bitmapTexture(Dynamic("no such asset")); }),
            "CastError: Can't cast to BitmapTexture: null");
  // The texture refers to the given bitmap itself, not a copy, and a value that already is a
  // texture is returned as it is.
  auto texture = Cast::bitmapTexture(Dynamic::fromObject(bmd));
  EXPECT_EQ(texture->get_bitmapData(), bmd);
  EXPECT_EQ(Cast::bitmapTexture(Dynamic::fromObject(texture)), texture);
  // A size the texture refuses is not a failed conversion.
  auto odd = std::make_shared<nme::display::BitmapData>(3, 4);
  EXPECT_EQ(errorText([&] { Cast::bitmapTexture(Dynamic::fromObject(odd)); }),
            "Invalid bitmapData: Width and height must be power of 2 and cannot exceed 2048");

  // A display object is drawn without its translation.
  auto shape = std::make_shared<nme::display::Shape>();
  shape->get_graphics()->beginFill(0xFF0000);
  shape->get_graphics()->drawRect(0, 0, 100.7, 50.2);
  shape->set_x(30);
  auto drawn = Cast::bitmapData(Dynamic::fromObject(shape));
  // Fractional sizes are cut off, not rounded: 100.7 becomes 100. The pixel at (1, 1) is red only
  // because the shape's x of 30 is ignored; with the offset applied it would lie left of the
  // rectangle.
  EXPECT_EQ(drawn->get_width(), 100);
  EXPECT_EQ(drawn->get_height(), 50);
  EXPECT_EQ(drawn->getPixel(1, 1), 0xFF0000u);
}

// Sets exist for 2 to 32 points; other counts give null. Repeated requests return the same shared
// vector, so changing it would change it for every holder.
TEST(PoissonLookup, SharedFixedSetsInsideTheDisc) {
  for (int n : {1, 0, -5, 33}) EXPECT_EQ(q3d::core::math::PoissonLookup::getDistribution(n), nullptr) << n;
  auto two = q3d::core::math::PoissonLookup::getDistribution(2);
  EXPECT_EQ(*two, (std::vector<double>{0.3082841, 0.4320919, -0.2274942, -0.6640266}));
  EXPECT_EQ(q3d::core::math::PoissonLookup::getDistribution(2), two);
  for (int n = 2; n <= 32; ++n) {
    const auto& d = *q3d::core::math::PoissonLookup::getDistribution(n);
    // The coordinates are stored flat as x, y pairs. This has to be an assertion that ends the
    // test, since the loops below index up to 2 * n - 1.
    ASSERT_EQ(d.size(), static_cast<std::size_t>(2 * n));
    // Any start value above 2 works, since two points inside the unit disc cannot be farther apart
    // than that.
    double closest = 10;
    for (int i = 0; i < n; ++i) {
      EXPECT_LT(std::hypot(d[2 * i], d[2 * i + 1]), 1.0);
      for (int j = i + 1; j < n; ++j)
        closest = std::min(closest, std::hypot(d[2 * i] - d[2 * j], d[2 * i + 1] - d[2 * j + 1]));
    }
    EXPECT_GT(closest, 0.25) << n;  // spread out, not clustered
  }
}

TEST(Events, PlainEventsCloneWithTheirPayloadAndFlags) {
  auto camera = std::make_shared<rt::Object>();
  q3d::events::CameraEvent ce(q3d::events::CameraEvent::LENS_CHANGED, camera, true, true);
  auto cc = std::dynamic_pointer_cast<q3d::events::CameraEvent>(ce.clone());
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->get_camera(), camera);
  EXPECT_TRUE(cc->bubbles && cc->cancelable);
  q3d::events::LightEvent le(q3d::events::LightEvent::CASTS_SHADOW_CHANGE);
  auto lc = std::dynamic_pointer_cast<q3d::events::LightEvent>(le.clone());
  ASSERT_TRUE(lc);
  EXPECT_EQ(lc->type, "castsShadowChange");
  q3d::events::Stage3DEvent se(q3d::events::Stage3DEvent::CONTEXT3D_CREATED);
  // This clone keeps the type string but is a plain event, not a Stage3DEvent, so code receiving
  // it cannot cast it back.
  auto sc = se.clone();
  EXPECT_EQ(sc->type, "Context3DCreated");
  EXPECT_EQ(std::dynamic_pointer_cast<q3d::events::Stage3DEvent>(sc), nullptr);
}

TEST(Events, PointerEventsInSceneSpace) {
  auto e = std::make_shared<q3d::events::MouseEvent3D>(q3d::events::MouseEvent3D::CLICK);
  EXPECT_TRUE(e->bubbles && e->cancelable && e->_allowedToPropagate);
  e->localPosition = std::make_shared<nme::geom::Vector3D>(1, 1, 0);
  e->localNormal = std::make_shared<nme::geom::Vector3D>(0, 0, 5);
  // Without an object there is no transform to apply, so the local vectors themselves are
  // returned, and the normal keeps its length of 5.
  EXPECT_EQ(e->get_scenePosition(), e->localPosition);
  EXPECT_EQ(e->get_sceneNormal(), e->localNormal);

  auto o = std::make_shared<q3d::containers::ObjectContainer3D>();
  o->moveTo(10, 0, 0);
  o->set_scaleX(2);
  e->object = o;
  auto p = e->get_scenePosition();
  // The local x of 1 is scaled by 2 and moved by 10. Each call now returns a new vector, so a
  // caller may change the result.
  EXPECT_DOUBLE_EQ(p->x, 12);
  EXPECT_NE(e->get_scenePosition(), p);
  // A normal across a stretched surface stays perpendicular to it.
  e->localNormal = std::make_shared<nme::geom::Vector3D>(1, 1, 0);
  // Normals use the inverse of the scale: (1, 1, 0) becomes (0.5, 1, 0), and dividing by its
  // length sqrt(1.25) gives x = 1 / sqrt(5). Scaling it like a position would give (2, 1, 0),
  // which is not perpendicular to the stretched tangent.
  auto n = e->get_sceneNormal();
  EXPECT_NEAR(n->get_length(), 1, 1e-12);
  EXPECT_NEAR(n->x * 2 - n->y, 0, 1e-12);  // ⟂ the surface's tangent (1, -1, 0), stretched to (2, -1, 0)
  EXPECT_NEAR(n->x, 1 / std::sqrt(5.0), 1e-12);
}

TEST(Events, StoppingACloneReachesItsSources) {
  auto m0 = std::make_shared<q3d::events::MouseEvent3D>("click3d");
  m0->altKey = true;
  auto m1 = std::static_pointer_cast<q3d::events::MouseEvent3D>(m0->clone());
  auto m2 = std::static_pointer_cast<q3d::events::MouseEvent3D>(m1->clone());
  EXPECT_TRUE(m2->altKey);
  // Stopping the second-generation copy reaches back through both sources and also sets their own
  // stopped state. A copy made from a stopped event then starts out stopped as well.
  m2->stopPropagation();
  for (auto* m : {m0.get(), m1.get(), m2.get()}) {
    EXPECT_FALSE(m->_allowedToPropagate);
    EXPECT_TRUE(m->nmeIsStopped());
  }
  EXPECT_FALSE(std::static_pointer_cast<q3d::events::MouseEvent3D>(m0->clone())->_allowedToPropagate);

  auto t0 = std::make_shared<q3d::events::TouchEvent3D>("touchBegin3d");
  t0->touchPointID = 7;
  auto t1 = std::static_pointer_cast<q3d::events::TouchEvent3D>(t0->clone());
  auto t2 = std::static_pointer_cast<q3d::events::TouchEvent3D>(t1->clone());
  EXPECT_EQ(t2->touchPointID, 7);
  // For touch events the stop goes back one step only: the direct source is marked, the one before
  // it is not. The source's own stopped state also stays unset, and a new clone of it may
  // propagate again.
  t2->stopPropagation();
  EXPECT_FALSE(t2->_allowedToPropagate);
  EXPECT_FALSE(t1->_allowedToPropagate);
  EXPECT_TRUE(t0->_allowedToPropagate);
  EXPECT_FALSE(t1->nmeIsStopped());
  EXPECT_TRUE(std::static_pointer_cast<q3d::events::TouchEvent3D>(t1->clone())->_allowedToPropagate);
}

}  // namespace
