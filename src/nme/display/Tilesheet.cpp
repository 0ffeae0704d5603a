/*
 * Keeps source rectangles and origins for tiles of one image and decodes flat lists of doubles
 * into placed, coloured tiles. nmeTileAt reads one tile at a caller-held position and moves that
 * position on, so a loop walks the list until it returns false. nmeTilesBounds is such a loop and
 * joins the transformed tile rectangles. The same flags must be used for a whole list, since they
 * fix how many values each tile takes.
 */
#include "nme/display/Tilesheet.h"

#include <cmath>

#include "nme/display/DisplayObject.h"
#include "rt/Bind.h"
#include "rt/Array.h"

namespace nme::display {

Tilesheet::Tilesheet(BitmapDataPtr image, const rt::Dynamic& rects) : nmeBitmap(std::move(image)) {
  // Items that are not rectangles are skipped and take no id, so ids can differ from the positions
  // in the array.
  if (rt::Array* a = rects.asArray())
    for (const rt::Dynamic& r : a->items)
      if (auto rect = r.as<geom::Rectangle>()) addTileRect(rect);
}

int Tilesheet::addTileRect(const geom::RectanglePtr& rect, const geom::PointPtr& centerPoint) {
  // Both vectors grow together because nmeTileAt indexes them with the same id; a null rectangle
  // still takes an id.
  rects_.push_back(rect ? *rect : geom::Rectangle());
  centers_.push_back(centerPoint ? *centerPoint : geom::Point());
  return static_cast<int>(rects_.size()) - 1;
}

geom::RectanglePtr Tilesheet::getTileRect(int id) const {
  if (id < 0 || id >= get_tileCount()) return nullptr;
  return std::make_shared<geom::Rectangle>(rects_[static_cast<std::size_t>(id)]);
}

bool Tilesheet::nmeTileAt(const std::vector<double>& data, int flags, std::size_t& pos, Tile& t) const {
  // The tile's size is counted before anything is read, so an incomplete tile at the end stops the
  // walk with pos unchanged. With TILE_SCALE and TILE_ALPHA a tile takes 2 + 1 + 1 + 1 = 5 values,
  // so 12 values give two tiles and pos stays at 10.
  std::size_t need = 2;
  if (flags & TILE_RECT)
    need += (flags & TILE_ORIGIN) ? 6 : 4;
  else if (!(flags & TILE_NO_ID))
    need += 1;
  // The matrix replaces scale and rotation: with it set, their flags add no values. The reads
  // below must follow the same order and conditions as this count.
  if (flags & TILE_TRANS_2x2)
    need += 4;
  else
    need += ((flags & TILE_SCALE) ? 1 : 0) + ((flags & TILE_ROTATION) ? 1 : 0);
  if (flags & TILE_RGB) need += 3;
  if (flags & TILE_ALPHA) need += 1;
  if (pos + need > data.size()) return false;
  const double* d = data.data() + pos;
  pos += need;
  std::size_t i = 0;
  double x = d[i++], y = d[i++];
  if (flags & TILE_RECT) {
    t.sx = d[i++];
    t.sy = d[i++];
    t.sw = d[i++];
    t.sh = d[i++];
    t.ox = (flags & TILE_ORIGIN) ? d[i++] : 0;
    t.oy = (flags & TILE_ORIGIN) ? d[i++] : 0;
  } else {
    double id = (flags & TILE_NO_ID) ? 0 : std::trunc(d[i++]);
    // An unknown id gives an empty tile but still returns true, so the tiles after it are decoded.
    if (!(id >= 0 && id < get_tileCount())) {  // NaN too
      t.sw = t.sh = 0;
      t.sx = t.sy = t.ox = t.oy = 0;
    } else {
      const geom::Rectangle& r = rects_[static_cast<std::size_t>(id)];
      t.sx = r.x;
      t.sy = r.y;
      t.sw = r.width;
      t.sh = r.height;
      t.ox = centers_[static_cast<std::size_t>(id)].x;
      t.oy = centers_[static_cast<std::size_t>(id)].y;
    }
  }
  t.a = 1;
  t.b = 0;
  t.c = 0;
  t.d = 1;
  if (flags & TILE_TRANS_2x2) {
    t.a = d[i++];
    t.b = d[i++];
    t.c = d[i++];
    t.d = d[i++];
  } else {
    double scale = (flags & TILE_SCALE) ? d[i++] : 1;
    double rot = (flags & TILE_ROTATION) ? d[i++] : 0;
    // The angle is in radians. Scale 2 with a quarter turn gives about a = 0, b = 2, c = -2, d =
    // 0.
    double cs = std::cos(rot), sn = std::sin(rot);
    t.a = cs * scale;
    t.b = sn * scale;
    t.c = -sn * scale;
    t.d = cs * scale;
  }
  t.r = t.g = t.bl = t.alpha = 1;
  if (flags & TILE_RGB) {
    t.r = d[i++];
    t.g = d[i++];
    t.bl = d[i++];
  }
  if (flags & TILE_ALPHA) t.alpha = d[i++];
  // The origin lands on (x, y).
  t.tx = x - (t.a * t.ox + t.c * t.oy);
  // At scale 2 without rotation, y = 100 and an origin of 8 give ty = 84, and 84 + 2 * 8 is 100
  // again.
  t.ty = y - (t.b * t.ox + t.d * t.oy);
  return true;
}

geom::Rectangle Tilesheet::nmeTilesBounds(const std::vector<double>& data, int flags) const {
  geom::Rectangle r;
  bool any = false;
  std::size_t pos = 0;
  Tile t;
  while (nmeTileAt(data, flags, pos, t)) {
    // Empty tiles, unknown ids among them, must not stretch the bounds.
    if (t.sw <= 0 || t.sh <= 0) continue;
    geom::Rectangle b =
        nmeTransformRect(geom::Rectangle(0, 0, t.sw, t.sh), geom::Matrix(t.a, t.b, t.c, t.d, t.tx, t.ty));
    // The first box is taken as it is, so the default rectangle never joins the union.
    r = any ? r.unionWith(b) : b;
    any = true;
  }
  return r;
}

QN_REGISTER_CLASS(Tilesheet, "nme.display.Tilesheet", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<BitmapDataPtr, rt::Dynamic>(rt::declared, rt::declared);
  c.method("addTileRect", &Tilesheet::addTileRect);
  c.method("getTileRect", &Tilesheet::getTileRect);
  c.prop("tileCount", &Tilesheet::get_tileCount);
  c.staticField("TILE_SCALE", &Tilesheet::TILE_SCALE);
  c.staticField("TILE_ROTATION", &Tilesheet::TILE_ROTATION);
  c.staticField("TILE_RGB", &Tilesheet::TILE_RGB);
  c.staticField("TILE_ALPHA", &Tilesheet::TILE_ALPHA);
  c.staticField("TILE_TRANS_2x2", &Tilesheet::TILE_TRANS_2x2);
  c.staticField("TILE_RECT", &Tilesheet::TILE_RECT);
  c.staticField("TILE_ORIGIN", &Tilesheet::TILE_ORIGIN);
  c.staticField("TILE_NO_ID", &Tilesheet::TILE_NO_ID);
  c.staticField("TILE_MOUSE_ENABLE", &Tilesheet::TILE_MOUSE_ENABLE);
  c.staticField("TILE_FIXED_SIZE", &Tilesheet::TILE_FIXED_SIZE);
  c.staticField("TILE_BLEND_NORMAL", &Tilesheet::TILE_BLEND_NORMAL);
  c.staticField("TILE_BLEND_ADD", &Tilesheet::TILE_BLEND_ADD);
}

}  // namespace nme::display
