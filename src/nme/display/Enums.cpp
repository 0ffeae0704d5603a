/*
 * Turns loosely typed values into enumerator positions and builds the one rt::EnumInfo that
 * describes each display enum. enumIndex accepts an enum value, a number or a name, and compares
 * names through sameName. The conversions generated in Enums.h rest on both parts.
 */
#include "nme/display/Enums.h"

#include <cctype>

#include "rt/TypeValue.h"

namespace nme::detail {

namespace {
// Walks both names at once, each with its own position. For "noScale" and "NO_SCALE" the second
// position steps over the underscore at 2, and both then compare their S.
bool sameName(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  // Case and underscores do not count: "evenOdd" matches "EVEN_ODD".
  while (true) {
    while (i < a.size() && a[i] == '_') ++i;
    while (j < b.size() && b[j] == '_') ++j;
    // Trailing underscores are already skipped here, so names match only if both are used up: "NO"
    // does not match "NONE".
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    // The casts matter because tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[j]))) return false;
    ++i;
    ++j;
  }
}
}  // namespace

int enumIndex(const rt::Dynamic& d, const rt::EnumInfo& info, int fallback) {
  int n = static_cast<int>(info.constructors().size());
  // Infos are compared by address, so a value of another enum gives the fallback even if its name
  // would fit.
  if (rt::EnumValue* e = d.asEnum()) return &e->enumInfo() == &info ? e->index() : fallback;
  if (d.isNumber()) {
    // For the 14 blend modes 13 is accepted, while 14 and -1 give the fallback.
    int i = d.asInt();
    return i >= 0 && i < n ? i : fallback;
  }
  if (d.isString()) {
    for (int i = 0; i < n; ++i)
      if (sameName(d.asString(), info.constructors()[static_cast<std::size_t>(i)].name)) return i;
  }
  return fallback;
}

}  // namespace nme::detail

// The function-local static is built on first call, so initializers in other files can use it in
// any order. The static reference forces that call during start-up, even if nobody converts a
// value.
#define QN_NME_ENUM_INFO(E, dotted, ...)                   \
  const rt::EnumInfo& E##Info() {                          \
    static const rt::EnumInfo info(dotted, {__VA_ARGS__}); \
    return info;                                           \
  }                                                        \
  static const rt::EnumInfo& QN_CAT(qnEnum_, E) = E##Info();

namespace nme::display {

// The names must stand in the order of the enum class in Enums.h: only the position links the two,
// and a swap in one place would silently convert to the wrong enumerator.
QN_NME_ENUM_INFO(CapsStyle, "nme.display.CapsStyle", {"NONE"}, {"ROUND"}, {"SQUARE"})
QN_NME_ENUM_INFO(JointStyle, "nme.display.JointStyle", {"MITER"}, {"ROUND"}, {"BEVEL"})
QN_NME_ENUM_INFO(GradientType, "nme.display.GradientType", {"LINEAR"}, {"RADIAL"})
QN_NME_ENUM_INFO(SpreadMethod, "nme.display.SpreadMethod", {"PAD"}, {"REFLECT"}, {"REPEAT"})
QN_NME_ENUM_INFO(InterpolationMethod, "nme.display.InterpolationMethod", {"RGB"}, {"LINEAR_RGB"})
QN_NME_ENUM_INFO(LineScaleMode, "nme.display.LineScaleMode", {"HORIZONTAL"}, {"NONE"}, {"NORMAL"}, {"VERTICAL"})
QN_NME_ENUM_INFO(PixelSnapping, "nme.display.PixelSnapping", {"NEVER"}, {"AUTO"}, {"ALWAYS"})
QN_NME_ENUM_INFO(BlendMode, "nme.display.BlendMode", {"ADD"}, {"ALPHA"}, {"DARKEN"}, {"DIFFERENCE"}, {"ERASE"},
                 {"HARDLIGHT"}, {"INVERT"}, {"LAYER"}, {"LIGHTEN"}, {"MULTIPLY"}, {"NORMAL"}, {"OVERLAY"}, {"SCREEN"},
                 {"SUBTRACT"})
QN_NME_ENUM_INFO(TriangleCulling, "nme.display.TriangleCulling", {"NEGATIVE"}, {"NONE"}, {"POSITIVE"})
QN_NME_ENUM_INFO(StageAlign, "nme.display.StageAlign", {"TOP_RIGHT"}, {"TOP_LEFT"}, {"TOP"}, {"RIGHT"}, {"LEFT"},
                 {"BOTTOM_RIGHT"}, {"BOTTOM_LEFT"}, {"BOTTOM"})
QN_NME_ENUM_INFO(StageScaleMode, "nme.display.StageScaleMode", {"SHOW_ALL"}, {"NO_SCALE"}, {"NO_BORDER"}, {"EXACT_FIT"})
QN_NME_ENUM_INFO(StageQuality, "nme.display.StageQuality", {"LOW"}, {"MEDIUM"}, {"HIGH"}, {"BEST"})
QN_NME_ENUM_INFO(StageDisplayState, "nme.display.StageDisplayState", {"NORMAL"}, {"FULL_SCREEN"},
                 {"FULL_SCREEN_INTERACTIVE"})

}  // namespace nme::display
