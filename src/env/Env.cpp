/*
 * Keeps the settings the application shares and implements the helpers around them: logging,
 * reading UTF-8 lines, converting byte to character positions, and sizing in millimetres. setup
 * belongs before any code that reads the default font names, which are "_sans" until then. The
 * pixel conversions read SCALE and the resolution on every call, so a change affects later
 * conversions but no size already computed. The registration at the end offers the settings and
 * most helpers to scripts, together with the SQL functions of EnvSql.cpp.
 */
#include "env/Env.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "db/Connection.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "nme/system/Capabilities.h"
#include "nme/text/Font.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/StringTools.h"
#include "rt/Utf8.h"
#include "sys/Sys.h"
#include "sys/io/Input.h"
#include "sys/io/IoError.h"

namespace env {

double Env::SCALE = 1.0;
bool Env::UNIT_TESTING = false;
int Env::ACCURACY = 1000000;
std::string Env::defaultSystemFontName = "_sans";
std::string Env::defaultSystemBoldFontName = "_sans";
double Env::defaultSystemFontSize = 12;
int Env::MAX_FRAME_RATE = 60;
int Env::MIN_FRAME_RATE = 10;
// Written with doubles, since 1 / 6 in integers would be 0.
double Env::AWAILABLE_TIME_FOR_DRAW = 1.0 / 6.0;
int Env::MAX_TEXTURE_SIZE = 2048;
int Env::BITMAP_SIZE_MULTIPLIER = 7;
int Env::VISIBLE_BITMAPS = 3;

namespace {

// Zero: no override, the platform's screen resolution applies.
std::atomic<double>& dpiOverride() {
  // Created on first use, so it also works during the start-up of other static objects; atomic, so
  // one thread may set it while another reads.
  static std::atomic<double> dpi{0};
  return dpi;
}

// Takes an int so that -1, the mark for a byte that could not be read, falls outside the range.
bool isContinuation(int byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

namespace {

// Returns the name stored in the font, not the asset id.
std::string loadFont(const std::string& id) {
  auto font = nme::Assets::getFont(id);
  if (!font) throw rt::Error("Missing font asset " + id);
  return font->fontName;
}

}  // namespace

void Env::setup() {
  // Installed first, so traces made during the rest of setup already go through log.
  rt::setTraceHandler(&Env::log);
  // Without a current clip or a stage this part is skipped, and the fonts are loaded all the same.
  if (auto current = nme::Lib::get_current()) {
    if (auto stage = current->get_stage()) {
      stage->align = nme::display::StageAlign::TOP_LEFT;
      stage->scaleMode = nme::display::StageScaleMode::NO_SCALE;
      stage->quality = nme::display::StageQuality::BEST;
    }
  }
  defaultSystemFontName = loadFont("assets/fonts/DejaVuSansMono.ttf");
  defaultSystemBoldFontName = loadFont("assets/fonts/DejaVuSansMono-Bold.ttf");
}

// For example "Foo->bar[12] text".
std::string Env::logLine(const rt::Dynamic& value, const rt::PosInfos& pos) {
  return pos.className + "->" + pos.methodName + "[" + std::to_string(pos.lineNumber) + "] " + value.toString();
}

void Env::log(const rt::Dynamic& value, const rt::PosInfos& pos) {
  // Tested before the line is built, so value.toString() is not run for nothing.
  if (UNIT_TESTING) return;
  std::string line = logLine(value, pos) + "\n";
  // One write per line keeps lines from several threads whole.
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Shows the line at once even when the output is a pipe or file, which is usually buffered in
  // blocks.
  std::fflush(stdout);
}

// Works on bytes: in UTF-8 the byte of "\n" never occurs inside a longer character, so the split
// cannot cut one. A last line without "\n" leaves through the outer catch, and there a trailing
// "\r" stays.
std::string Env::readUtf8Line(sys::io::Input& input) {
  std::string line;
  try {
    int first = input.readByte();
    if (first == 0xEF) {
      // The inner catch leaves -1 for bytes the input no longer has; a lone 0xEF at the end thus
      // counts as neither mark nor character and raises the error.
      int second = -1, third = -1;
      try {
        second = input.readByte();
        third = input.readByte();
      } catch (const sys::io::Eof&) {
      }
      // EF BB BF is the mark and is dropped; EF BC 81, the character U+FF01, is kept as the line's
      // first three bytes.
      bool mark = second == 0xBB && third == 0xBF;
      // A line may well start with a character from U+F000 to U+FFFF.
      bool character = !mark && isContinuation(second) && isContinuation(third);
      if (!mark && !character) throw rt::Error(std::string("This file not utf8 based"));
      if (character) line += {char(first), char(second), char(third)};
    } else if (first != '\n' && first != '\r') {
      line += char(first);
    }
    for (int byte; (byte = input.readByte()) != '\n';) line += char(byte);
  } catch (const sys::io::Eof&) {
    return line;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Env::uLength(std::string_view text) { return rt::Utf8::length(text); }

int Env::uCharCodeAt(std::string_view text, int charIndex) {
  return rt::Utf8::charCodeAt(text, charIndex).value_or(-1);
}

// Steps from character to character until the byte index is reached. In "aéb" index 3 gives 2, and
// so does 2, which lies inside the "é", as that character has already started. The signed
// comparison makes a negative index give 0.
int Env::indexOfToUIndexOf(std::string_view text, int byteIndex) {
  int count = 0;
  uint32_t code;
  for (size_t pos = 0; pos < text.size() && int64_t(pos) < byteIndex; ++count)
    pos += rt::Utf8::decodeAt(text, pos, code);
  return count;
}

// start counts bytes but the result counts characters: "a" in "éa" is found at byte 2 and reported
// as 1. Do not pass a result back as start unless the text before it is plain ASCII.
int Env::uIndexOf(std::string_view text, std::string_view search, int start) {
  int found = rt::StringTools::indexOf(text, search, start);
  return found < 0 ? -1 : indexOfToUIndexOf(text, found);
}

std::string Env::uSubstr(std::string_view text, int pos, std::optional<int> count) {
  if (count && *count <= 0) return "";
  // INT32_MAX stands for "to the end" when no count is given.
  return rt::Utf8::sub(text, pos, count.value_or(INT32_MAX));
}

double Env::getScreenDpi() {
  // Loaded once, so the value tested is the value returned even if another thread sets a new one
  // in between.
  double dpi = dpiOverride().load();
  return dpi > 0 ? dpi : nme::system::Capabilities::get_screenDPI();
}

// Zero or a negative value brings the platform's resolution back.
void Env::setScreenDpi(double dpi) { dpiOverride().store(dpi); }

// 25.4 mm make an inch: at 72 dpi that length gives 72 pixels with SCALE 1 and 144 with SCALE 2.
double Env::mmToPixels(double mm) { return mm / 25.4 * (getScreenDpi() * SCALE); }

double Env::pixelsToMm(double pixels) { return pixels / (getScreenDpi() * SCALE) * 25.4; }

double Env::round(double x) {
  // With the default ACCURACY 1.2345678 becomes 1234568 here and 1.234568 in the end. floor sends
  // halves upward for negative values too.
  double scaled = std::floor(x * ACCURACY + 0.5);
  // 64 bits: values up to about 9.2e12 keep six decimals.
  if (!(std::fabs(scaled) < 9.2e18)) return x;
  return double(int64_t(scaled)) / ACCURACY;
}

std::string Env::getPathToAssetFile(const std::string& name) {
  // The assets lie beside the program on this platform, not in a bundle's
  // resources.
  return nme::Assets::getRoot() + "/assets/" + name;
}

std::shared_ptr<nme::display::BitmapData> Env::createBitmapData(int width, int height, bool transparent) {
  return std::make_shared<nme::display::BitmapData>(width, height, transparent, 0);
}

void Env::disposeBitmapData(const std::shared_ptr<nme::display::BitmapData>& bitmapData) {
  if (bitmapData) bitmapData->dispose();
}

void Env::disposeBitmap(const std::shared_ptr<nme::display::Bitmap>& bitmap) {
  if (!bitmap) return;
  // Disposed before the bitmap lets go of it, as the data is reached through the bitmap.
  disposeBitmapData(bitmap->get_bitmapData());
  bitmap->set_bitmapData(nullptr);
}

void Env::setStage3D(const std::shared_ptr<nme::display::Stage>& stage) {
  if (!stage || stage->get_stage3Ds().empty()) return;
  // The cast gives null when there is no context yet or it is of another type. Blending is then
  // left alone, so call this once the context exists.
  auto context = std::dynamic_pointer_cast<nme::display3D::Context3D>(stage->get_stage3Ds()[0]->get_context3D());
  if (context)
    context->setBlendFactors(nme::display3D::Context3DBlendFactor::SOURCE_ALPHA,
                             nme::display3D::Context3DBlendFactor::ONE_MINUS_SOURCE_ALPHA);
}

double Env::getCurrentTimeStamp() { return sys::Sys::stamp(); }

namespace {

// Empties the script's own array in place, so every holder of it sees the change. Anything that is
// not an array raises a null reference error.
void clearArray(rt::DynamicArgs args) {
  rt::Array* array = rt::arg(args, 0).asArray();
  if (array == nullptr) rt::throwNullReference();
  array->items.clear();
}

}  // namespace

QN_REGISTER_CLASS(Env, "Env", rt::Object) {
  c.staticField("SCALE", &Env::SCALE);
  c.staticField("UNIT_TESTING", &Env::UNIT_TESTING);
  c.staticField("ACCURACY", &Env::ACCURACY);
  c.staticField("defaultSystemFontName", &Env::defaultSystemFontName);
  c.staticField("defaultSystemBoldFontName", &Env::defaultSystemBoldFontName);
  c.staticField("defaultSystemFontSize", &Env::defaultSystemFontSize);
  c.staticField("MAX_FRAME_RATE", &Env::MAX_FRAME_RATE);
  c.staticField("MIN_FRAME_RATE", &Env::MIN_FRAME_RATE);
  c.staticField("AWAILABLE_TIME_FOR_DRAW", &Env::AWAILABLE_TIME_FOR_DRAW);
  c.staticField("MAX_TEXTURE_SIZE", &Env::MAX_TEXTURE_SIZE);
  c.staticField("BITMAP_SIZE_MULTIPLIER", &Env::BITMAP_SIZE_MULTIPLIER);
  c.staticField("VISIBLE_BITMAPS", &Env::VISIBLE_BITMAPS);
  c.staticMethod("setup", &Env::setup);
  // A script passes the position as an object; its four fields are read by name into a PosInfos,
  // and a null position raises a null reference error.
  c.staticFn("log", 2, [](rt::DynamicArgs a) {
    rt::Dynamic pos = rt::argAt<rt::Dynamic>(a, 1);
    if (pos.isNull()) rt::throwNullReference();
    Env::log(rt::argAt<rt::Dynamic>(a, 0),
             rt::PosInfos{pos.get("className").toString(), pos.get("methodName").toString(),
                          pos.get("lineNumber").asInt(), pos.get("fileName").toString()});
    return rt::Dynamic();
  });
  c.staticMethod("uLength", &Env::uLength);
  c.staticMethod("uCharCodeAt", &Env::uCharCodeAt);
  c.staticMethod("indexOfToUIndexOf", &Env::indexOfToUIndexOf);
  c.staticFn("uIndexOf", 3, [](rt::DynamicArgs a) {
    return rt::Dynamic(Env::uIndexOf(rt::argAt<std::string>(a, 0), rt::argAt<std::string>(a, 1),
                                     rt::argAt<int>(a, 2)));
  });
  c.staticMethod("uSubstr", &Env::uSubstr);
  c.staticMethod("getPathToAssetFile", &Env::getPathToAssetFile);
  // A function pointer carries no default arguments, so the true for transparent is repeated here
  // and must match the header.
  c.staticFn("createBitmapData", 3, [](rt::DynamicArgs a) {
    return rt::Dynamic(Env::createBitmapData(rt::argAt<int>(a, 0), rt::argAt<int>(a, 1),
                                             rt::argAt<std::optional<bool>>(a, 2).value_or(true)));
  });
  c.staticMethod("disposeBitmapData", &Env::disposeBitmapData);
  c.staticMethod("disposeBitmap", &Env::disposeBitmap);
  c.staticMethod("mmToPixels", &Env::mmToPixels);
  c.staticMethod("pixelsToMm", &Env::pixelsToMm);
  c.staticMethod("round", &Env::round);
  c.staticFn("emptyArrayInt", 1, [](rt::DynamicArgs a) {
    clearArray(a);
    return rt::Dynamic();
  });
  c.fills({0});
  c.staticFn("emptyArrayFloat", 1, [](rt::DynamicArgs a) {
    clearArray(a);
    return rt::Dynamic();
  });
  c.fills({0});
  c.staticMethod("getCurrentTimeStamp", &Env::getCurrentTimeStamp);
  // Repeats the header's defaults: a script that leaves out the last two arguments runs a file
  // inside a transaction.
  c.staticFn("runSQL", 4, [](rt::DynamicArgs a) {
    Env::runSQL(rt::argAt<std::shared_ptr<db::Connection>>(a, 0), rt::argAt<std::string>(a, 1),
                rt::argAt<std::optional<bool>>(a, 2).value_or(true), rt::argAt<std::optional<bool>>(a, 3).value_or(true));
    return rt::Dynamic();
  });
  c.staticMethod("selectResultSet", &Env::selectResultSet);
  // Any input a script holds (a file's, a process's).
  c.staticFn("readUtf8Line", 1, [](rt::DynamicArgs a) {
    // The pointer is checked first because readUtf8Line takes a reference, which cannot stand for
    // null.
    auto* input = rt::Conv<sys::io::Input*>::from(rt::arg(a, 0));
    if (!input) rt::throwNullReference();
    return rt::Dynamic(Env::readUtf8Line(*input));
  });
}

}  // namespace env
