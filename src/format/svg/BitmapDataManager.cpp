/*
 * Turns an SVG text into a bitmap by rendering the document into an off-screen shape and drawing
 * that shape through a scaling matrix. The static map is shared by all callers, so a cached bitmap
 * is handed out as the same object each time and a change to its pixels shows everywhere it is
 * used.
 */
#include "format/svg/BitmapDataManager.h"

#include <cmath>
#include <cstdio>

#include "format/SVG.h"
#include "format/svg/SVGRenderer.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "rt/Error.h"
#include "rt/MainThread.h"
#include "rt/Bind.h"
#include "rt/Digest.h"

namespace format::svg {

std::map<std::string, std::shared_ptr<nme::display::BitmapData>> BitmapDataManager::bitmaps;
double BitmapDataManager::mScale = 0;

std::string BitmapDataManager::fullKey(const std::string& svgText, const std::string& key, double scale) {
  char number[32];
  // Fifteen significant digits fit the buffer easily; scales that differ only beyond them share an
  // entry.
  std::snprintf(number, sizeof number, "%.15g", scale);
  return key + " : " + number + " : " + rt::Sha1::encode(svgText);
}

std::shared_ptr<nme::display::BitmapData> BitmapDataManager::create(const std::string& svgText, const std::string& key,
                                                                    double scale, bool cache) {
  // Drawn through a shape of the display list, and kept in the main thread's
  // cache: a document loaded by another thread's script cannot have one.
  if (!rt::isMainThread()) throw rt::Error("An SVG pattern is drawn on the main thread only");
  // The lookup runs even when cache is false: that flag only decides whether a newly drawn bitmap
  // is stored.
  const std::string full = fullKey(svgText, key, scale);
  if (auto it = bitmaps.find(full); it != bitmaps.end()) return it->second;
  auto shape = std::make_shared<nme::display::Shape>();
  SVG svg(svgText);
  svg.render(*shape->get_graphics());
  auto matrix = std::make_shared<nme::geom::Matrix>(scale, 0, 0, scale, 0, 0);
  // At least one pixel each way: a bitmap cannot be empty.
  auto side = [&](double length) {
    // Fractions are cut off, so 10.7 at scale 1.5 gives 16 pixels, not 17. A NaN length fails the
    // comparison and gives 1, and a huge one stops at the renderer's limit before the cast to int.
    const double v = std::trunc(length * scale);
    return v >= 1 ? static_cast<int>(std::min(v, SVGRenderer::MAX_BITMAP_SIDE)) : 1;
  };
  auto bitmap = std::make_shared<nme::display::BitmapData>(side(svg.data->width), side(svg.data->height), true, 0);
  bitmap->draw(rt::Dynamic::fromObject(shape), matrix, nullptr, nme::display::BlendMode::NORMAL, nullptr, false);
  if (cache) bitmaps[full] = bitmap;
  return bitmap;
}

void BitmapDataManager::setCacheScale(double scale) {
  // Bitmaps already handed out survive the clearing through their shared pointers.
  if (scale == mScale) return;
  bitmaps.clear();
  mScale = scale;
}

QN_REGISTER_CLASS(BitmapDataManager, "format.svg.BitmapDataManager", rt::Object) {
  c.staticField("bitmaps", &BitmapDataManager::bitmaps);
  c.staticField("mScale", &BitmapDataManager::mScale);
  c.staticMethod("create", &BitmapDataManager::create);
  c.staticMethod("setCacheScale", &BitmapDataManager::setCacheScale);
}

}  // namespace format::svg
