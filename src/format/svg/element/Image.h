#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/svg/element/DisplayEventElement.h"
#include "nme/display/BitmapData.h"

namespace format::svg::element {

// The "image" element: one bitmap drawn scaled to width x height at (x, y)
// in the element's space. The document fills `bitmapData` through its load
// queue; elements of one REFID (an image and its use copies) share one
// bitmap.
class Image : public DisplayEventElement {
  QN_OBJECT(Image)
 public:
  static const std::vector<std::string> PRESENTATION_NAMES;
  static const std::vector<std::string> OWN_NAMES;

  Image(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  // The trimmed "xlink:href" when it is not a "data:" URL.
  std::optional<std::string> href;
  // "xlink:href" is a "data:" URL: the data is read from the attribute when
  // the image loads.
  bool isString = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  nme::display::BitmapDataPtr bitmapData;
  // An attribute naming "href" changed since the element was loaded.
  bool isHrefModified = false;

  double get_x() const { return x; }
  double get_y() const { return y; }
  double get_width() const { return width; }
  double get_height() const { return height; }

  void load() override;
  void setAttribute(const std::string& name) override;
  // The attribute rectangle, untransformed.
  rt::Dynamic getBBox() override;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace format::svg::element
