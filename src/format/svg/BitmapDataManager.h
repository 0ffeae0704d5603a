#pragma once

#include <map>
#include <memory>
#include <string>

#include "rt/ClassInfo.h"

namespace nme::display {
class BitmapData;
}

namespace format::svg {

// Renders SVG texts into bitmaps and keeps them by key and scale, so that
// content drawn many times (pattern tiles above all) is rasterised once.
// Main thread only.
class BitmapDataManager {
 public:
  static const rt::ClassInfo& staticClass();

  // Cached bitmaps by full key: the caller's key, " : ", the scale as
  // "%.15g" writes it, " : " and a digest of the SVG text, so that two
  // documents using the same key never share a bitmap.
  static std::map<std::string, std::shared_ptr<nme::display::BitmapData>> bitmaps;
  // The scale the cache was last set for.
  static double mScale;

  // The text drawn at the scale into a transparent bitmap the size of the
  // document times the scale; a cached one when the cache holds the full
  // key. Errors of an unreadable text reach the caller and cache nothing.
  static std::shared_ptr<nme::display::BitmapData> create(const std::string& svgText, const std::string& key,
                                                          double scale, bool cache = false);
  // Empties the cache when the scale differs from the last one.
  static void setCacheScale(double scale);

  static std::string fullKey(const std::string& svgText, const std::string& key, double scale);
};

}  // namespace format::svg
