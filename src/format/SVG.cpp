/*
 * Parses an SVG text into shared data on construction, then builds a fresh matrix and renderer for
 * each draw, so no placement carries over between calls.
 */
#include "format/SVG.h"

#include "format/svg/SVGRenderer.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Xml.h"

namespace format {

SVG::SVG(const std::string& content) : data(std::make_shared<svg::SVGData>(rt::Dynamic(), false)) {
  data->parse(rt::Xml::parse(content));
}

void SVG::render(nme::display::Graphics& graphics, double x, double y, double width, double height) {
  const svg::SVGData& d = rt::deref(data);
  auto m = std::make_shared<nme::geom::Matrix>();
  // Scaling comes before the move so that x and y stay unscaled: a document 100 wide drawn at x 10
  // with width 200 spans 10 to 210. Giving only one of the two sizes leaves the document unscaled.
  if (width > -1 && height > -1) m->scale(width / d.width, height / d.height);
  m->translate(x, y);
  // The renderer draws for this call only: it holds the graphics without
  // owning it.
  nme::display::GraphicsPtr target(nme::display::GraphicsPtr(), &graphics);
  std::make_shared<svg::SVGRenderer>(data)->render(target, m);
}

QN_REGISTER_CLASS(SVG, "format.SVG", rt::Object) {
  c.ctor<std::string>();
  c.field("data", &SVG::data);
  c.methodFn("render", 5, [](rt::Object* o, rt::DynamicArgs a) {
    auto graphics = rt::arg(a, 0).as<nme::display::Graphics>();
    static_cast<SVG*>(o)->render(rt::deref(graphics), rt::argOr<double>(a, 1, 0), rt::argOr<double>(a, 2, 0),
                                 rt::argOr<double>(a, 3, -1), rt::argOr<double>(a, 4, -1));
    return rt::Dynamic();
  });
}

}  // namespace format
