/*
 * Maps user coordinates to output in two steps, the matrix first and then the optional stretch
 * along each axis. Segments call setLast for their end point and read lastX and lastY back.
 */
#include "format/svg/RenderContext.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg {

namespace {

// Left of (above) the span stays, the span stretches to `to`, beyond it shifts.
double stretch(double v, double start, double span, double to) {
  // With start 10, span 20 and to 50, 20 becomes 35 and 40 becomes 70; both branches meet at 60
  // for 30. A zero span takes the shift branch, so nothing is divided by zero.
  if (v > start) return v > start + span ? v + to - span : start + to * (v - start) / span;
  return v;
}

}  // namespace

// The sizes read the member rect, not the moved-from r, so rect must stay declared before them.
RenderContext::RenderContext(nme::geom::MatrixPtr m, nme::geom::RectanglePtr r, std::optional<double> width,
                             std::optional<double> height)
    : matrix(std::move(m)),
      rect(std::move(r)),
      rectW(width  ? *width
            : rect ? rect->width
                   : 1),
      rectH(height ? *height
            : rect ? rect->height
                   : 1) {}

double RenderContext::transX(double x, double y) const {
  const nme::geom::Matrix& m = rt::deref(matrix);
  double v = m.a * x + m.c * y + m.tx;
  // The rectangle is compared with the transformed value, so it is in output coordinates.
  return rect ? stretch(v, rect->x, rect->width, rectW) : v;
}

double RenderContext::transY(double x, double y) const {
  const nme::geom::Matrix& m = rt::deref(matrix);
  double v = m.b * x + m.d * y + m.ty;
  return rect ? stretch(v, rect->y, rect->height, rectH) : v;
}

void RenderContext::setLast(double x, double y) {
  lastX = transX(x, y);
  lastY = transY(x, y);
}

QN_REGISTER_CLASS(RenderContext, "format.svg.RenderContext", rt::Object) {
  c.ctor<nme::geom::MatrixPtr, nme::geom::RectanglePtr, std::optional<double>, std::optional<double>>();
  c.field("matrix", &RenderContext::matrix);
  c.field("rect", &RenderContext::rect);
  c.field("rectW", &RenderContext::rectW);
  c.field("rectH", &RenderContext::rectH);
  c.field("firstX", &RenderContext::firstX);
  c.field("firstY", &RenderContext::firstY);
  c.field("lastX", &RenderContext::lastX);
  c.field("lastY", &RenderContext::lastY);
  c.method("transX", &RenderContext::transX);
  c.method("transY", &RenderContext::transY);
  c.method("setLast", &RenderContext::setLast);
}

}  // namespace format::svg
