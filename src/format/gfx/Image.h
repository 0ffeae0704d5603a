#pragma once

#include <memory>
#include <optional>

#include "nme/geom/Matrix.h"
#include "rt/Object.h"

namespace nme::display {
class BitmapData;
}

namespace format::gfx {

// One bitmap placed on a drawing: scale in a and d, position in tx and ty.
class Image : public rt::Object {
  QN_OBJECT(Image)
 public:
  // Copies the matrix and rounds its translation to whole pixels; smoothed
  // unless told otherwise.
  explicit Image(const nme::geom::MatrixPtr& matrix, std::optional<bool> smooth = std::nullopt);

  std::shared_ptr<nme::display::BitmapData> bitmapData;
  nme::geom::MatrixPtr matrix;
  bool smooth;

  nme::geom::MatrixPtr get_matrix() const { return matrix; }
  bool get_smooth() const { return smooth; }
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace format::gfx
