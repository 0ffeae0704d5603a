/*
 * Declares the display enums and, through one macro, the rt::Conv specialization that carries each
 * of them to and from rt::Dynamic. Incoming values go through enumIndex, which yields a position
 * that is cast to the enum; outgoing ones are created by position from the enum's info. Both
 * directions therefore depend on enumerators numbered from 0 without gaps, in the order of the
 * name lists in Enums.cpp.
 */
#pragma once

// The display package's enumerations. In C++ they are enum classes; for
// reflection and Lua they are enums whose values print as "Enum.CTOR" and
// convert from an enum value, its index or its name (any case).

#include "rt/Bind.h"
#include "rt/Enum.h"

namespace nme::detail {
// Index of an enum value of `info` given as enum value, number or name;
// `fallback` for anything else.
int enumIndex(const rt::Dynamic& d, const rt::EnumInfo& info, int fallback);
}  // namespace nme::detail

// Has to be used outside any namespace, since it opens NS itself and specializes a template of rt.
// For the same reason the fallback is written with its full name. Converting from a value does not
// report an unknown name: it quietly yields FALLBACK.
#define QN_NME_ENUM(NS, E, FALLBACK)                                                                     \
  namespace NS {                                                                                         \
  const rt::EnumInfo& E##Info();                                                                         \
  }                                                                                                      \
  template <>                                                                                            \
  struct rt::Conv<NS::E> {                                                                               \
    static NS::E from(const rt::Dynamic& d) {                                                            \
      return static_cast<NS::E>(::nme::detail::enumIndex(d, NS::E##Info(), static_cast<int>(FALLBACK))); \
    }                                                                                                    \
    static rt::Dynamic to(NS::E v) { return NS::E##Info().createByIndex(static_cast<int>(v)); }          \
  };

namespace nme::display {

// Giving an enumerator an explicit value, or inserting one in the middle, shifts the numbers that
// scripts may pass and needs the same change in the name list.
enum class CapsStyle { NONE, ROUND, SQUARE };
enum class JointStyle { MITER, ROUND, BEVEL };
enum class GradientType { LINEAR, RADIAL };
enum class SpreadMethod { PAD, REFLECT, REPEAT };
enum class InterpolationMethod { RGB, LINEAR_RGB };
enum class LineScaleMode { HORIZONTAL, NONE, NORMAL, VERTICAL };
enum class PixelSnapping { NEVER, AUTO, ALWAYS };
// NORMAL is 10 here, not 0, so a value-initialized BlendMode would be ADD; a member of this type
// needs an explicit initial value.
enum class BlendMode {
  ADD,
  ALPHA,
  DARKEN,
  DIFFERENCE,
  ERASE,
  HARDLIGHT,
  INVERT,
  LAYER,
  LIGHTEN,
  MULTIPLY,
  NORMAL,
  OVERLAY,
  SCREEN,
  SUBTRACT
};
enum class TriangleCulling { NEGATIVE, NONE, POSITIVE };
enum class StageAlign { TOP_RIGHT, TOP_LEFT, TOP, RIGHT, LEFT, BOTTOM_RIGHT, BOTTOM_LEFT, BOTTOM };
// NO_SCALE, the conversion fallback, is 1; a value-initialized variable would be SHOW_ALL.
enum class StageScaleMode { SHOW_ALL, NO_SCALE, NO_BORDER, EXACT_FIT };
enum class StageQuality { LOW, MEDIUM, HIGH, BEST };
enum class StageDisplayState { NORMAL, FULL_SCREEN, FULL_SCREEN_INTERACTIVE };

}  // namespace nme::display

// The third argument is what unrecognized input becomes, and it is often not the first enumerator:
// an unknown name for CapsStyle gives ROUND, index 1, and for StageQuality BEST, index 3.
QN_NME_ENUM(nme::display, CapsStyle, nme::display::CapsStyle::ROUND)
QN_NME_ENUM(nme::display, JointStyle, nme::display::JointStyle::ROUND)
QN_NME_ENUM(nme::display, GradientType, nme::display::GradientType::LINEAR)
QN_NME_ENUM(nme::display, SpreadMethod, nme::display::SpreadMethod::PAD)
QN_NME_ENUM(nme::display, InterpolationMethod, nme::display::InterpolationMethod::RGB)
QN_NME_ENUM(nme::display, LineScaleMode, nme::display::LineScaleMode::NORMAL)
QN_NME_ENUM(nme::display, PixelSnapping, nme::display::PixelSnapping::AUTO)
QN_NME_ENUM(nme::display, BlendMode, nme::display::BlendMode::NORMAL)
QN_NME_ENUM(nme::display, TriangleCulling, nme::display::TriangleCulling::NONE)
QN_NME_ENUM(nme::display, StageAlign, nme::display::StageAlign::TOP_LEFT)
QN_NME_ENUM(nme::display, StageScaleMode, nme::display::StageScaleMode::NO_SCALE)
QN_NME_ENUM(nme::display, StageQuality, nme::display::StageQuality::BEST)
QN_NME_ENUM(nme::display, StageDisplayState, nme::display::StageDisplayState::NORMAL)
