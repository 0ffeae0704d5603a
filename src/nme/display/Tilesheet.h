#pragma once

#include <memory>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"

namespace nme::display {

// Tiles cut from one image, drawn in bulk by Graphics.drawTiles. Each tile
// in the data list is x, y, then (by the flags) the tile id or a source
// rectangle (TILE_RECT, with an origin under TILE_ORIGIN), a scale, a
// rotation or a 2 × 2 matrix, red, green, blue and alpha.
class Tilesheet : public rt::Object {
  QN_OBJECT(Tilesheet)
 public:
  static constexpr int TILE_SCALE = 1;
  static constexpr int TILE_ROTATION = 2;
  static constexpr int TILE_RGB = 4;
  static constexpr int TILE_ALPHA = 8;
  static constexpr int TILE_TRANS_2x2 = 16;
  static constexpr int TILE_RECT = 32;
  static constexpr int TILE_ORIGIN = 64;
  static constexpr int TILE_NO_ID = 128;
  static constexpr int TILE_MOUSE_ENABLE = 256;
  static constexpr int TILE_FIXED_SIZE = 512;
  static constexpr int TILE_BLEND_NORMAL = 0;
  static constexpr int TILE_BLEND_ADD = 0x10000;

  explicit Tilesheet(BitmapDataPtr image = nullptr, const rt::Dynamic& rects = rt::Dynamic());

  BitmapDataPtr nmeBitmap;
  // Returns the new tile's id.
  int addTileRect(const geom::RectanglePtr& rect, const geom::PointPtr& centerPoint = nullptr);
  int get_tileCount() const { return static_cast<int>(rects_.size()); }
  geom::RectanglePtr getTileRect(int id) const;

  struct Tile {
    double sx, sy, sw, sh;  // source rectangle
    double ox, oy;          // origin within it
    double a, b, c, d, tx, ty;
    double r, g, bl, alpha;
  };
  // Decodes the tiles of a data list; false at the end of the data.
  bool nmeTileAt(const std::vector<double>& data, int flags, std::size_t& pos, Tile& out) const;
  geom::Rectangle nmeTilesBounds(const std::vector<double>& data, int flags) const;
  std::uint64_t nmeVersion() const { return nmeBitmap ? nmeBitmap->nmeVersion() : 0; }

 private:
  std::vector<geom::Rectangle> rects_;
  std::vector<geom::Point> centers_;
};

}  // namespace nme::display
