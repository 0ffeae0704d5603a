#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/svg/FillType.h"
#include "format/svg/PathSegment.h"
#include "format/svg/element/DisplayEventElement.h"
#include "format/svg/element/Grad.h"
#include "nme/display/Enums.h"

namespace format::svg::element {

// Base of the shapes: path, rect, circle, ellipse, line, polyline and
// polygon. Its load fixes fill and stroke from the element's styles and
// starts an empty segment list that each shape fills with its geometry, in
// the element's user units.
class PathBase : public DisplayEventElement {
  QN_OBJECT(PathBase)
 public:
  // The name lists shapes hand to the style reader.
  static const std::vector<std::string> PRESENTATION_NAMES;
  static const std::vector<std::string> OWN_NAMES;

  PathBase(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  double font_size = 0;
  FillType fill;
  double alpha = 0;
  double fill_alpha = 0;
  double stroke_alpha = 0;
  std::optional<int> stroke_colour;
  // A stroke painted with a gradient, else null.
  std::shared_ptr<Grad> stroke_grad;
  double stroke_width = 0;
  std::optional<nme::display::CapsStyle> stroke_caps;
  std::optional<nme::display::JointStyle> joint_style;
  double miter_limit = 0;
  // The fill rule: nonzero unless the styles say "evenodd".
  bool even_odd = false;
  // Null until the shape loads.
  std::optional<std::vector<PathSegmentPtr>> segments;

  void load() override;
  void setAttribute(const std::string& name) override;

 protected:
  // Parses path data with the document's parser and appends the segments.
  void appendPath(const std::string& data);
  void appendMove(double x, double y);
  void appendLine(double x, double y);
  void appendQuadratic(double cx, double cy, double x, double y);
  // One move and eight quadratic curves, one per 45-degree sector,
  // clockwise from the point of largest x.
  void appendEllipse(double cx, double cy, double a, double b);
  // The path data of a "points" attribute: "M" and the text, closed with
  // "z" for a polygon; null without the attribute.
  std::optional<std::string> pointsPath(bool closed) const;
};

using PathBasePtr = std::shared_ptr<PathBase>;

}  // namespace format::svg::element
