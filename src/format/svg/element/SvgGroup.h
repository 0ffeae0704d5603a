#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/element/DisplayEventElement.h"
#include "nme/geom/Rectangle.h"

namespace format::svg::element {

// The element object of every "svg" element: a viewport (x, y, width,
// height in the parent's user units) showing its viewBox, scaled by the
// preserveAspectRatio rule into one horizontal and one vertical factor.
// Its load folds the alignment shift and the factors into its transform,
// which everything below it copies.
class SvgGroup : public DisplayEventElement {
  QN_OBJECT(SvgGroup)
 public:
  static const std::vector<std::string> PRESENTATION_NAMES;
  static const std::vector<std::string> OWN_NAMES;

  SvgGroup(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool cacheAsBitmap = false;
  nme::geom::RectanglePtr viewBox;
  std::optional<std::string> preserveAspectRatio;
  double xAspectRatio = 0;
  double yAspectRatio = 0;

  double get_x() const { return x; }
  double get_y() const { return y; }
  double get_width() const { return width; }
  double get_height() const { return height; }
  bool get_cacheAsBitmap() const { return cacheAsBitmap; }
  nme::geom::RectanglePtr get_viewBox() const { return viewBox; }
  std::optional<std::string> get_preserveAspectRatio() const { return preserveAspectRatio; }
  double get_xAspectRatio() const { return xAspectRatio; }
  double get_yAspectRatio() const { return yAspectRatio; }

  void load() override;
  void setAttribute(const std::string& name) override;
  // Without the attribute: the enclosing svg element's viewBox size, or the
  // document's size for the outermost one.
  double getWidth();
  double getHeight();
  static double trimToFloat(const std::string& text);
  void readViewBox();
  void readPreserveAspectRatio();

  rt::Dynamic getDOMX() override;
  rt::Dynamic getDOMY() override;
  rt::Dynamic getDOMWidth() override;
  rt::Dynamic getDOMHeight() override;

 private:
  // The enclosing svg element's viewBox; null for the outermost element.
  nme::geom::RectanglePtr ownerViewBox() const;
};

using SvgGroupPtr = std::shared_ptr<SvgGroup>;

}  // namespace format::svg::element
