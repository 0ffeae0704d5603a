#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Trace.h"

namespace rt {
class ClassInfo;
}
namespace sys::io {
class Input;
}
namespace db {
class Connection;
}
namespace nme::display {
class Bitmap;
class BitmapData;
class Stage;
}

namespace env {

// Values and helpers shared by the whole application: UI scale and fonts, the
// log line, millimetre sizing, character-based text functions over the byte-
// based strings, reading one UTF-8 line, rounding.
class Env {
 public:
  static const rt::ClassInfo& staticClass();

  static double SCALE;
  static bool UNIT_TESTING;  // when set, log prints nothing
  static int ACCURACY;       // scale of round
  static std::string defaultSystemFontName;
  static std::string defaultSystemBoldFontName;
  static double defaultSystemFontSize;
  static int MAX_FRAME_RATE;
  static int MIN_FRAME_RATE;
  static double AWAILABLE_TIME_FOR_DRAW;
  static int MAX_TEXTURE_SIZE;
  static int BITMAP_SIZE_MULTIPLIER;
  static int VISIBLE_BITMAPS;

  // Once at start-up: every trace goes through log from then on, the stage
  // is aligned top left without scaling at the best quality, and the DejaVu
  // Sans Mono fonts of the assets become the default fonts. A font asset
  // that is missing raises an error naming it.
  static void setup();

  // "Class->method[line] value" on standard output.
  static void log(const rt::Dynamic& value, const rt::PosInfos& pos);
  // The line log writes, without its line end.
  static std::string logLine(const rt::Dynamic& value, const rt::PosInfos& pos);

  // One line of a UTF-8 file without its "\n" or "\r\n"; a byte-order mark
  // at the start of the line is dropped, and so is a line end that starts
  // it. At the end of the input the bytes read so far come back unchanged.
  // Throws "This file not utf8 based" for a line that starts with 0xEF but
  // neither a byte-order mark nor a character follows.
  static std::string readUtf8Line(sys::io::Input& input);

  // Character (code point) counts and positions.
  static int uLength(std::string_view text);
  // -1 outside the text.
  static int uCharCodeAt(std::string_view text, int charIndex);
  // Characters that start within the first byteIndex bytes.
  static int indexOfToUIndexOf(std::string_view text, int byteIndex);
  // Character index of the first occurrence at or after the byte start; -1 for none.
  static int uIndexOf(std::string_view text, std::string_view search, int start = 0);
  // Without count, the rest from the character position; a count of 0 or
  // less gives "".
  static std::string uSubstr(std::string_view text, int pos, std::optional<int> count = std::nullopt);

  static double mmToPixels(double mm);
  static double pixelsToMm(double pixels);
  // The screen resolution the sizes use: the platform's (QN_SCREEN_DPI, the
  // display's, or 72), unless setScreenDpi gave a positive value.
  static double getScreenDpi();
  static void setScreenDpi(double dpi);

  // The file of an asset, beside the program.
  static std::string getPathToAssetFile(const std::string& name);

  // New bitmap data filled with 0 (transparent black when transparent).
  static std::shared_ptr<nme::display::BitmapData> createBitmapData(int width, int height, bool transparent = true);
  // Null is left alone.
  static void disposeBitmapData(const std::shared_ptr<nme::display::BitmapData>& bitmapData);
  // Disposes the bitmap's data, if any, and leaves it without data.
  static void disposeBitmap(const std::shared_ptr<nme::display::Bitmap>& bitmap);

  // Blending for the stage's first GPU context, when it has one: source
  // alpha over one minus source alpha. The main class's setStage3D, also
  // what the Lua windows install for their own stages.
  static void setStage3D(const std::shared_ptr<nme::display::Stage>& stage);

  // To the nearest multiple of 1 / ACCURACY, halves upward.
  static double round(double x);

  static void emptyArrayInt(std::vector<int>& array) { array.clear(); }
  static void emptyArrayFloat(std::vector<double>& array) { array.clear(); }
  static double getCurrentTimeStamp();

  // Runs an SQL script (the path of a UTF-8 file, or the text itself) one
  // statement at a time, by default in one transaction that a failure rolls
  // back before the error is thrown on.
  static void runSQL(const std::shared_ptr<db::Connection>& connection, const std::string& text, bool isFile = true,
                     bool useTransaction = true);
  // Counts the rows of sql, then reads them in pages of pageSize with LIMIT
  // and OFFSET, handing each to onRow; params are bound to every request.
  static void selectResultSet(const std::shared_ptr<db::Connection>& connection, int pageSize, const std::string& sql,
                              const std::function<void(int)>& onCount,
                              const std::function<void(const rt::Dynamic&)>& onRow,
                              const std::function<void(int)>& onEnd, const rt::Dynamic& params = rt::Dynamic());
};

}  // namespace env
