/*
 * Draws a parsed SVG document by walking its element tree and sending each shape, text and image
 * to a gfx sink. An entry such as render first sets the shared walk state (mMatrix, mFilter,
 * mIgnoreDot, mGroupPath) and then starts at the root svg; iterateDisplayElement picks the method
 * for each child, and containers go deeper through walkChildren. In plain mode everything goes to
 * one sink, while script mode gives the elements sprites that are kept and reused. Mouse, focus
 * and key events run the elements' handlers, after which refreshDOM redraws what changed.
 */
#include "format/svg/SVGRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "format/gfx/Gfx2Source.h"
#include "format/gfx/GfxBytes.h"
#include "format/gfx/GfxExtent.h"
#include "format/gfx/GfxGraphics.h"
#include "format/gfx/GfxScriptSprite.h"
#include "format/gfx/GfxTextFinder.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/BitmapFill.h"
#include "format/svg/FocusManager.h"
#include "format/svg/RenderContext.h"
#include "format/svg/ScriptSprite.h"
#include "format/svg/element/DisplayEventElement.h"
#include "format/svg/element/Grad.h"
#include "format/svg/element/Group.h"
#include "format/svg/element/Image.h"
#include "format/svg/element/PathBase.h"
#include "format/svg/element/SvgGroup.h"
#include "format/svg/element/Text.h"
#include "format/svg/element/Use.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/EReg.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"
#include "rt/Xml.h"

namespace format::svg {

using element::DisplayElement;
using nme::geom::Matrix;
using nme::geom::MatrixPtr;

namespace {

// The style's value when it is a text.
std::optional<std::string> styleText(const DisplayElement& e, const char* name) {
  // An element without styles, a missing name and a value that is not a string all give nullopt,
  // so callers can compare the result with a literal without testing it first.
  if (!e.styles) return std::nullopt;
  rt::Dynamic v = e.styles->get(name);
  if (!v.isString()) return std::nullopt;
  return v.asString();
}

// "display: none" hides anything; "visibility: hidden" hides leaves only
// (a container's children may make themselves visible again).
bool hiddenByStyle(const DisplayElement& e, bool isContainer) {
  if (!e.styles) return false;
  if (!isContainer && styleText(e, "visibility") == "hidden") return true;
  return styleText(e, "display") == "none";
}

// The emptiness test comes before the index, which needs a first character; a missing id and an
// empty one both count as not dotted.
bool startsWithDot(const std::optional<std::string>& id) { return id && !id->empty() && (*id)[0] == '.'; }

// Rounds to a whole pixel with halves going up, also below zero: 2.5 gives 3 and -2.5 gives -2.
double snap(double v) { return std::floor(v + 0.5); }

// The box of a path in its own user units, curves measured at their
// extremes rather than by their control points.
class BoxSink : public gfx::Gfx {
 public:
  void moveTo(double x, double y) override { point(x, y); }
  void lineTo(double x, double y) override { point(x, y); }
  // A quadratic curve can reach beyond its end points where its derivative is zero, at t = (p0 -
  // c) / (p0 - 2c + p1). With p0 = 0, c = 10 and p1 = 0 that is -10 / -20 = 0.5, where the curve
  // is at 5, so the box grows to 5 and not to the control point's 10.
  void curveTo(double cx, double cy, double x, double y) override {
    // The start is saved first because point overwrites lastX and lastY, also for the extremes
    // added below.
    const double x0 = lastX, y0 = lastY;
    auto extreme = [](double p0, double c, double p1) -> std::optional<double> {
      const double den = p0 - 2 * c + p1;
      // With a zero denominator the coordinate changes at a constant rate, so its extremes are the
      // end points.
      if (den == 0) return std::nullopt;
      const double t = (p0 - c) / den;
      // Written as a negation so that a NaN is refused too.
      if (!(t > 0 && t < 1)) return std::nullopt;
      return t;
    };
    for (std::optional<double> t : {extreme(x0, cx, x), extreme(y0, cy, y)})
      if (t) {
        const double u = 1 - *t;
        point(u * u * x0 + 2 * u * *t * cx + *t * *t * x, u * u * y0 + 2 * u * *t * cy + *t * *t * y);
      }
    point(x, y);
  }
  // Makes the point the current one and grows the box to hold it. The first point gives a box
  // without size, so a path of one point can be told from an empty one, which leaves box without a
  // value.
  void point(double x, double y) {
    lastX = x;
    lastY = y;
    if (!box) {
      box.emplace(x, y, 0, 0);
      return;
    }
    // Right and bottom are taken from the old box before x and y move. A box from 2 to 6 that
    // meets -1 becomes x = -1 with a width of 7.
    const double right = std::max(box->x + box->width, x), bottom = std::max(box->y + box->height, y);
    box->x = std::min(box->x, x);
    box->y = std::min(box->y, y);
    box->width = right - box->x;
    box->height = bottom - box->y;
  }
  double lastX = 0, lastY = 0;
  std::optional<nme::geom::Rectangle> box;
};

std::optional<nme::geom::Rectangle> userBox(const std::vector<PathSegmentPtr>& segments, double w, double h) {
  // An identity matrix and no scale rectangle keep the segments in user units. The stroke width is
  // not counted, and an empty list gives nullopt.
  BoxSink sink;
  RenderContext context(std::make_shared<Matrix>(), nullptr, w, h);
  for (const PathSegmentPtr& segment : segments) rt::deref(segment).toGfx(sink, context);
  return sink.box;
}

// The gradient as drawn by a shape of the given opacity: the shared
// gradient itself when it is opaque, else a record of its own.
std::shared_ptr<element::Gradient> withOpacity(const std::shared_ptr<element::Grad>& grad, double opacity) {
  // Each stop's alpha is multiplied by the opacity held to 0..1, so 0.8 at opacity 0.5 becomes
  // 0.4, and the shared stops stay unchanged for other shapes. The matrix is taken over here too,
  // so the gradient's matrix must be updated before this call.
  if (opacity == 1) return grad;
  auto drawn = std::make_shared<element::Gradient>();
  drawn->type = grad->type;
  drawn->colors = grad->colors;
  drawn->ratios = grad->ratios;
  drawn->matrix = grad->matrix;
  drawn->spread = grad->spread;
  drawn->interp = grad->interp;
  drawn->focus = grad->focus;
  for (double a : grad->alphas) drawn->alphas.push_back(a * std::clamp(opacity, 0.0, 1.0));
  return drawn;
}

// Script mode needs a sink that owns a sprite; any other sink, a null one included, raises
// INVALID_CAST.
gfx::GfxScriptSprite* scripted(const gfx::GfxPtr& sink) {
  auto* s = dynamic_cast<gfx::GfxScriptSprite*>(sink.get());
  if (!s) throw rt::Error(rt::INVALID_CAST);
  return s;
}

}  // namespace

// Width, height and root are read once, so the document has to be parsed before a renderer is made
// for it, as rendererOf does.
SVGRenderer::SVGRenderer(const SVGDataPtr& svg) : mSvg(svg) {
  const SVGData& d = rt::deref(svg);
  width = d.width;
  height = d.height;
  mRoot = d.getRoot();
}

// A node without an element and one whose element is no SvgGroup raise different errors.
std::shared_ptr<element::SvgGroup> SVGRenderer::rootElement() const {
  const dom::DOMElement& root = rt::deref(mRoot);
  if (!root.element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto svg = std::dynamic_pointer_cast<element::SvgGroup>(root.element);
  if (!svg) throw rt::Error(rt::INVALID_CAST);
  return svg;
}

// Runs a walk that makes no sprites, even between script renders: isScript is off only for its
// duration and comes back also when the walk throws. Otherwise measuring a live document would
// leave later refreshes drawing in plain mode. The caller sets the rest of the walk state.
void SVGRenderer::walkPlain(const gfx::GfxPtr& sink) {
  const bool wasScript = isScript;
  isScript = false;
  auto restore = rt::onExit([&] { isScript = wasScript; });
  iterateSvgGroup(sink, rootElement(), true);
}

// The matrix is cloned to keep the caller's object apart from the walk's state. Without a filter,
// groups whose id starts with a dot are skipped; with one they are entered, and the filter decides
// on the leaves in them.
void SVGRenderer::render(const nme::display::GraphicsPtr& graphics, const MatrixPtr& matrix, const Filter& filter,
                         const nme::geom::RectanglePtr& scaleRect) {
  mMatrix = matrix ? matrix->clone() : std::make_shared<Matrix>();
  mScaleRect = scaleRect;
  mFilter = filter;
  mIgnoreDot = !filter;
  mGroupPath.clear();
  rt::deref(graphics);
  walkPlain(std::make_shared<gfx::GfxGraphics>(graphics));
}

// Builds or updates the sprite tree and returns the root's sprite. When the root already has a
// script sink in iteratedWith, that sink and its sprite are used again, so a host can keep the
// sprite it was given. Unlike the plain entries this one leaves isScript on, which later redraws
// from refreshDOM depend on.
std::shared_ptr<nme::display::Sprite> SVGRenderer::renderScript(const MatrixPtr& matrix, const Filter& filter,
                                                                const nme::geom::RectanglePtr& scaleRect,
                                                                bool cacheAsBitmap) {
  auto root = rootElement();
  auto sink = std::dynamic_pointer_cast<gfx::GfxScriptSprite>(root->iteratedWith);
  if (!sink) sink = gfx::GfxScriptSprite::create(root);
  nme::display::Sprite& sprite = rt::deref(sink->sprite);
  sprite.set_cacheAsBitmap(cacheAsBitmap);
  // The hit rectangle of an earlier walk is no part of the measured size.
  rt::deref(sprite.get_graphics()).clear();
  mMatrix = matrix ? matrix->clone() : std::make_shared<Matrix>();
  mScaleRect = scaleRect;
  mFilter = filter;
  mIgnoreDot = !filter;
  mGroupPath.clear();
  isScript = true;
  iterateSvgGroup(sink, root, true);
  // Measured after the walk and before the hit rectangle is drawn, so the two values give the size
  // of the content and not of the document.
  minWidth = sprite.get_width();
  minHeight = sprite.get_height();
  // An invisible rectangle over the whole document takes the mouse.
  nme::display::Graphics& g = rt::deref(sprite.get_graphics());
  g.clear();
  g.beginFill(0, 0);
  g.drawRect(0, 0, mSvg->width, mSvg->height);
  g.endFill();
  return sink->sprite;
}

// Repeats the script render with the settings of the last walk. cacheAsBitmap is not among them,
// so the sprite gets that parameter's default.
void SVGRenderer::reRenderScript() {
  // Copies: the entry resets the very fields it would be handed.
  MatrixPtr matrix = mMatrix;
  Filter filter = mFilter;
  nme::geom::RectanglePtr scaleRect = mScaleRect;
  renderScript(matrix, filter, scaleRect);
}

// Streams the document in a fixed order: its size, the drawing under an identity matrix, then eof.
// Dotted groups are skipped here even with a filter, unlike in render.
gfx::GfxPtr SVGRenderer::iterate(const gfx::GfxPtr& sink, const Filter& filter) {
  gfx::Gfx& s = rt::deref(sink);
  mMatrix = std::make_shared<Matrix>();
  mFilter = filter;
  mIgnoreDot = true;
  mGroupPath.clear();
  s.size(width, height);
  walkPlain(sink);
  s.eof();
  return sink;
}

// Measures with the same walk that draws, run against a sink that collects an extent. ignoreDot,
// when given, overrides the rule that dotted groups are skipped just when there is no filter.
nme::geom::RectanglePtr SVGRenderer::getExtent(const MatrixPtr& matrix, const Filter& filter,
                                               std::optional<bool> ignoreDot) {
  mIgnoreDot = ignoreDot.value_or(!filter);
  mMatrix = matrix ? matrix->clone() : std::make_shared<Matrix>();
  mFilter = filter;
  mGroupPath.clear();
  auto sink = std::make_shared<gfx::GfxExtent>();
  walkPlain(sink);
  return sink->extent;
}

// Measures the leaves that lie under a matching first-level group. The path holds the root svg's
// id at index 0, so index 1 is the group just below it; a leaf placed directly in the root has a
// path of length one and never matches. A group without an id is refused before the pattern is
// tried.
nme::geom::RectanglePtr SVGRenderer::getMatchingRect(const std::shared_ptr<rt::EReg>& pattern) {
  rt::deref(pattern);
  return getExtent(
      nullptr,
      [pattern](const std::optional<std::string>&, const GroupPath& path) {
        return path.size() >= 2 && path[1] && pattern->match(*path[1]);
      },
      false);
}

// Dotted groups are searched too. iterateText reports a text before it checks the bitmap size, so
// a text that cannot be drawn is still reported to the sink.
std::shared_ptr<element::Text> SVGRenderer::findText(const Filter& filter) {
  mFilter = filter;
  mGroupPath.clear();
  mIgnoreDot = false;
  auto sink = std::make_shared<gfx::GfxTextFinder>();
  walkPlain(sink);
  return sink->text;
}

// Moves the rectangle's corner to the origin and scales. For a rectangle at 10,20 sized 30 by 40
// and a scale of 2, the offset is -20,-40 and the bitmap is 60 by 80 pixels.
std::shared_ptr<nme::display::BitmapData> SVGRenderer::renderBitmap(const nme::geom::RectanglePtr& rect, double scale) {
  const nme::geom::Rectangle& r = rt::deref(rect);
  mMatrix = std::make_shared<Matrix>(scale, 0, 0, scale, -r.x * scale, -r.y * scale);
  // A bitmap has at least one pixel each way, and no more than the platform
  // allows.
  auto side = [](double v) {
    // Rounds up so that a partly covered pixel is kept: 30.2 gives 31. Zero, negative and NaN
    // sizes fail the test and become 1, and a huge one is held to MAX_BITMAP_SIDE before the cast.
    v = std::ceil(v);
    return v >= 1 ? static_cast<int>(std::min(v, MAX_BITMAP_SIDE)) : 1;
  };
  auto bitmap = std::make_shared<nme::display::BitmapData>(side(r.width * scale), side(r.height * scale), true, 0);
  mGroupPath.clear();
  mIgnoreDot = true;
  // The sink writes to graphics, so the drawing goes to a temporary shape that the bitmap then
  // draws.
  auto shape = std::make_shared<nme::display::Shape>();
  walkPlain(std::make_shared<gfx::GfxGraphics>(shape->get_graphics()));
  bitmap->draw(rt::Dynamic::fromObject(shape));
  return bitmap;
}

void SVGRenderer::renderObject(const rt::Dynamic&, const nme::display::GraphicsPtr& graphics, const MatrixPtr& matrix,
                               const Filter& filter, const nme::geom::RectanglePtr& scaleRect) {
  render(graphics, matrix, filter, scaleRect);
  // The measuring walk leaves the state of the drawing in place, so that
  // later entries draw what was drawn here.
  const MatrixPtr drawnMatrix = mMatrix;
  const Filter drawnFilter = mFilter;
  const bool drawnIgnoreDot = mIgnoreDot;
  getExtent(matrix, [](const std::optional<std::string>&, const GroupPath& path) {
    return path.size() >= 2 && path[1] == ".scale9";
  });
  // getExtent replaces these three. It leaves mScaleRect alone, so the measuring used the
  // rectangle just drawn with.
  mMatrix = drawnMatrix;
  mFilter = drawnFilter;
  mIgnoreDot = drawnIgnoreDot;
}

void SVGRenderer::renderSprite(const std::shared_ptr<nme::display::Sprite>& sprite, const MatrixPtr& matrix,
                               const Filter& filter, const nme::geom::RectanglePtr& scaleRect) {
  renderObject(rt::Dynamic(), rt::deref(sprite).get_graphics(), matrix, filter, scaleRect);
}

std::shared_ptr<nme::display::Shape> SVGRenderer::createShape(const MatrixPtr& matrix, const Filter& filter,
                                                              const nme::geom::RectanglePtr& scaleRect) {
  auto shape = std::make_shared<nme::display::Shape>();
  renderObject(rt::Dynamic(), shape->get_graphics(), matrix, filter, scaleRect);
  return shape;
}

// The filter is asked about leaves only, so the name has to be that of a path, text or image; a
// group's name does not select what is below it. A null name selects the leaves that have no id,
// since two empty optionals are equal.
std::shared_ptr<nme::display::Shape> SVGRenderer::namedShape(const std::optional<std::string>& name) {
  return createShape(nullptr, [name](const std::optional<std::string>& id, const GroupPath&) { return id == name; });
}

namespace {

std::shared_ptr<SVGRenderer> rendererOf(const std::string& xml) {
  auto data = std::make_shared<SVGData>(rt::Dynamic(), true);
  data->parse(rt::Xml::parse(xml));
  return std::make_shared<SVGRenderer>(data);
}

}  // namespace

// The sink is complete only when iterate returns, as that sends the closing eof.
std::shared_ptr<gfx::GfxBytes> SVGRenderer::toBytes(const std::string& xml, const Filter& filter) {
  auto sink = std::make_shared<gfx::GfxBytes>();
  rendererOf(xml)->iterate(sink, filter);
  return sink;
}

std::vector<std::string> SVGRenderer::toSource(const std::string& xml, const Filter& filter) {
  auto sink = std::make_shared<gfx::Gfx2Source>();
  rendererOf(xml)->iterate(sink, filter);
  return sink->commands;
}

// Ratio of the owner's size to the scale rectangle's: 200 over 100 gives 2. Without a rectangle
// nothing is scaled.
double SVGRenderer::getContentScaleX() const { return mScaleRect ? mSvg->mOwnerWidth / mScaleRect->width : 1; }
double SVGRenderer::getContentScaleY() const { return mScaleRect ? mSvg->mOwnerHeight / mScaleRect->height : 1; }

// The element's own transform is applied first and the walk's matrix after it. The result is a new
// object, which iterateText and iterateImage rely on when they change it. Groups add nothing to
// mMatrix; in plain mode only svg and use elements move it.
MatrixPtr SVGRenderer::elementMatrix(const DisplayElement& e) const {
  return std::make_shared<Matrix>(rt::deref(e.matrixTransform).then(rt::deref(mMatrix)));
}

// Never reports hidden in script mode: the walk must go on to iterateSpriteVisible, which hides
// the sprite the element may already have.
bool SVGRenderer::plainHidden(const DisplayElement& e, bool isContainer) const {
  return !isScript && hiddenByStyle(e, isContainer);
}

// True for a leaf the filter turns down. The path handed over holds the ids of the enclosing
// groups, not the leaf's own.
bool SVGRenderer::filtered(const DisplayElement& e) const {
  return mFilter && !mFilter(rt::deref(e.get_dom()).id, mGroupPath);
}

// The count is fixed first, so children appended during the walk are not visited, and the second
// bound stops the loop should the list shrink meanwhile. A child that is no DOM node is an error,
// while a node whose element cannot be displayed is skipped.
void SVGRenderer::walkChildren(const gfx::GfxPtr& sink, const std::shared_ptr<DisplayElement>& container) {
  const rt::Array& children = rt::deref(rt::deref(container->get_dom()).children);
  const std::size_t count = children.items.size();
  for (std::size_t i = 0; i < count && i < children.items.size(); ++i) {
    auto node = children.items[i].as<dom::DOMElement>();
    if (!node) throw rt::Error(rt::INVALID_CAST);
    if (auto child = std::dynamic_pointer_cast<DisplayElement>(node->element)) iterateDisplayElement(sink, child, true);
  }
}

// Gives the element its place to draw and hands it to the method for its kind. In plain mode that
// place is the caller's sink; in script mode it is a sprite of the element's own, put under the
// sprite of the sink given.
void SVGRenderer::iterateDisplayElement(const gfx::GfxPtr& sink, const std::shared_ptr<DisplayElement>& element,
                                        bool iterateChildren) {
  DisplayElement& e = rt::deref(element);
  gfx::GfxPtr own = sink;
  if (isScript) {
    if (auto existing = std::dynamic_pointer_cast<gfx::GfxScriptSprite>(e.iteratedWith)) {
      own = existing;
      // The old drawing is cleared, or the new one would be laid over it. The sprite is not added
      // again, so it keeps its place among its siblings.
      existing->sprite->get_graphics()->clear();
    } else {
      auto made = gfx::GfxScriptSprite::create(element);
      scripted(sink)->sprite->addChild(made->sprite);
      own = made;
    }
  }
  // The first cast that fits wins, so a class that derives from another one tested here has to
  // stand before it. An element of no listed kind draws nothing.
  if (auto svg = std::dynamic_pointer_cast<element::SvgGroup>(element)) {
    iterateSvgGroup(own, svg, iterateChildren);
  } else if (auto group = std::dynamic_pointer_cast<element::Group>(element)) {
    iterateGroup(own, group, iterateChildren);
  } else if (auto path = std::dynamic_pointer_cast<element::PathBase>(element)) {
    iteratePath(own, path);
  } else if (auto text = std::dynamic_pointer_cast<element::Text>(element)) {
    iterateText(own, text);
  } else if (auto image = std::dynamic_pointer_cast<element::Image>(element)) {
    iterateImage(own, image);
  } else if (auto use = std::dynamic_pointer_cast<element::Use>(element)) {
    iterateUse(own, use, iterateChildren);
  }
}

void SVGRenderer::iterateSvgGroup(const gfx::GfxPtr& sink, const std::shared_ptr<element::SvgGroup>& svg,
                                  bool iterateChildren) {
  element::SvgGroup& g = rt::deref(svg);
  const dom::DOMElement& node = rt::deref(g.get_dom());
  if (mIgnoreDot && startsWithDot(node.id)) return;
  if (plainHidden(g, true)) return;
  // Pushed only after both tests, so the returns above need no pop while the one for a hidden
  // sprite below does. If the walk throws, the id stays until the next render entry clears the
  // path.
  mGroupPath.push_back(node.id);
  if (isScript) {
    nme::display::Sprite& sprite = rt::deref(scripted(sink)->sprite);
    const nme::geom::Rectangle& box = rt::deref(g.viewBox);
    const double sx = getContentScaleX(), sy = getContentScaleY();
    // The viewBox origin after the aspect scale: an origin of 10 with an xAspectRatio of 2 gives
    // 20.
    const double vx = box.x * g.xAspectRatio, vy = box.y * g.yAspectRatio;
    Matrix m = rt::deref(mMatrix);
    double kx = sx, ky = sy;
    auto parent = node.get_parentNode();
    auto parentElement = parent ? std::dynamic_pointer_cast<DisplayElement>(parent->element) : nullptr;
    // A nested svg is placed under its parent's transform, whose a and d scale its offset. The
    // root has no parent element and only moves its viewBox origin to zero.
    if (parentElement) {
      m = rt::deref(parentElement->matrixTransform).then(m);
      kx = sx * m.a;
      ky = sy * m.d;
      sprite.set_x((g.x - vx) * kx);
      sprite.set_y((g.y - vy) * ky);
    } else {
      sprite.set_x(-vx * sx);
      sprite.set_y(-vy * sy);
    }
    if (!g.styles) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    auto overflow = styleText(g, "overflow");
    // An svg that says nothing about overflow is clipped as well, since a missing value differs
    // from both words.
    if (overflow != "auto" && overflow != "visible") {
      // A scroll rectangle shows its top left corner at the sprite's position, so sprite and
      // rectangle are shifted together and the content stays where it was. With vx * kx = 20 and
      // m.tx = 5, a root sprite goes from -20 to 5 and the rectangle starts at 25: a point at 20
      // still appears at 5 + 20 - 25 = 0.
      sprite.set_x(sprite.get_x() + m.tx + vx * kx);
      sprite.set_y(sprite.get_y() + m.ty + vy * ky);
      sprite.set_scrollRect(
          std::make_shared<nme::geom::Rectangle>(vx * kx + m.tx, vy * ky + m.ty, kx * g.width, ky * g.height));
    } else {
      // A reused sprite may still carry the rectangle of an earlier walk.
      sprite.set_scrollRect(nullptr);
    }
    sprite.set_x(snap(sprite.get_x()));
    sprite.set_y(snap(sprite.get_y()));
    if (!iterateSpriteVisible(sink, svg, true)) {
      mGroupPath.pop_back();
      return;
    }
  }
  // False when a refresh needs only the element itself: its sprite has its new place and clip by
  // now, and the children's sprites are not touched.
  if (iterateChildren) {
    if (isScript) {
      walkChildren(sink, svg);
    } else {
      // Without sprites the viewport's place and its viewBox origin move
      // the drawing of the subtree, as the sprite does in script mode.
      MatrixPtr outer = mMatrix;
      // The old matrix comes back when the subtree is done, or the siblings that follow would be
      // shifted too.
      auto restore = rt::onExit([&] { mMatrix = outer; });
      mMatrix = std::make_shared<Matrix>(*outer);
      const nme::geom::Rectangle& box = rt::deref(g.viewBox);
      const double vx = box.x * g.xAspectRatio, vy = box.y * g.yAspectRatio;
      auto parent = node.get_parentNode();
      auto parentElement = parent ? std::dynamic_pointer_cast<DisplayElement>(parent->element) : nullptr;
      if (parentElement) {
        const Matrix m = rt::deref(parentElement->matrixTransform).then(*outer);
        // translate adds to the matrix's result, so the offset has to be scaled here: x = 30, a
        // viewBox origin of 10 and m.a = 2 move the subtree by 40.
        mMatrix->translate((g.x - vx) * m.a, (g.y - vy) * m.d);
      } else {
        mMatrix->translate(-vx * outer->a, -vy * outer->d);
      }
      walkChildren(sink, svg);
    }
  }
  mGroupPath.pop_back();
  iterateEvents(sink, svg);
}

// Adds its id to the path its leaves are filtered by and walks them. It leaves mMatrix alone and
// does not move its sprite, so the leaves are placed by their own matrices.
void SVGRenderer::iterateGroup(const gfx::GfxPtr& sink, const std::shared_ptr<element::Group>& group,
                               bool iterateChildren) {
  element::Group& g = rt::deref(group);
  const dom::DOMElement& node = rt::deref(g.get_dom());
  if (mIgnoreDot && startsWithDot(node.id)) return;
  if (plainHidden(g, true)) return;
  mGroupPath.push_back(node.id);
  if (isScript && !iterateSpriteVisible(sink, group, true)) {
    mGroupPath.pop_back();
    return;
  }
  if (iterateChildren) walkChildren(sink, group);
  mGroupPath.pop_back();
  iterateEvents(sink, group);
}

// Draws the copy held in container, moved by the use's x and y. A use without href is left out at
// once; one without a container still gets its sprite shown and placed in script mode.
void SVGRenderer::iterateUse(const gfx::GfxPtr& sink, const std::shared_ptr<element::Use>& use, bool iterateChildren) {
  element::Use& u = rt::deref(use);
  if (!u.href) return;
  if (plainHidden(u, true)) return;
  if (isScript) {
    if (!iterateSpriteVisible(sink, use, true)) return;
    const Matrix m = rt::deref(elementMatrix(u));
    nme::display::Sprite& sprite = rt::deref(scripted(sink)->sprite);
    // Here the sprite alone carries x and y. mMatrix stays as it is, or the copy would be moved
    // twice.
    sprite.set_x(snap(u.x * m.a * getContentScaleX()));
    sprite.set_y(snap(u.y * m.d * getContentScaleY()));
  }
  if (!u.container) return;
  if (isScript) {
    // The use's own sink is passed on, so the container's styles and event handlers act on the
    // sprite of the use.
    iterateGroup(sink, u.container, iterateChildren);
    return;
  }
  // Without sprites the use's place moves the drawing of its copy, as its
  // sprite does in script mode.
  MatrixPtr outer = mMatrix;
  auto restore = rt::onExit([&] { mMatrix = outer; });
  // Read before the shift below, since elementMatrix builds on mMatrix.
  const Matrix m = rt::deref(elementMatrix(u));
  mMatrix = std::make_shared<Matrix>(*outer);
  mMatrix->translate(u.x * m.a, u.y * m.d);
  iterateGroup(sink, u.container, iterateChildren);
}

// Brings the sprite's visibility in line with the styles and tells the caller whether to go on. A
// hidden container keeps its graphics and its children's sprites, while a hidden leaf is emptied.
bool SVGRenderer::iterateSpriteVisible(const gfx::GfxPtr& sink, const std::shared_ptr<DisplayElement>& element,
                                       bool isContainer) {
  nme::display::Sprite& sprite = rt::deref(scripted(sink)->sprite);
  if (!hiddenByStyle(rt::deref(element), isContainer)) {
    sprite.set_visible(true);
    return true;
  }
  sprite.set_visible(false);
  if (!isContainer) sprite.get_graphics()->clear();
  return false;
}

void SVGRenderer::iteratePath(const gfx::GfxPtr& sink, const std::shared_ptr<element::PathBase>& path) {
  element::PathBase& p = rt::deref(path);
  // Tested before the sink is touched, so a shape that is filtered out, hidden or without segments
  // leaves no trace in the output.
  if (filtered(p) || plainHidden(p, false)) return;
  if (!p.segments || p.segments->empty()) return;
  if (isScript && !iterateSpriteVisible(sink, path, false)) return;
  gfx::Gfx& out = rt::deref(sink);
  MatrixPtr m = elementMatrix(p);
  RenderContext context(m, mScaleRect, mSvg->mOwnerWidth, mSvg->mOwnerHeight);
  const std::vector<PathSegmentPtr>& segments = *p.segments;
  if (!out.geometryOnly()) {
    // Sends the start of the path before the styles are set; the loop at the end sends this
    // segment again with the rest.
    rt::deref(segments[0]).toGfx(out, context);
    switch (p.fill.kind()) {
      case FillType::Kind::FillGrad: {
        element::Grad& grad = rt::deref(p.fill.grad());
        if (grad.boundingBoxUnits) {
          // A box without area has no gradient in it to draw.
          std::optional<nme::geom::Rectangle> box = userBox(segments, mSvg->mOwnerWidth, mSvg->mOwnerHeight);
          if (!box || box->width <= 0 || box->height <= 0) break;
          // The gradient object is shared, and its matrix is rewritten for each shape just before
          // use, so it holds only until the next shape that uses it.
          grad.updateMatrixInBox(m, *box);
        } else {
          grad.updateMatrix(m);
        }
        out.beginGradientFill(withOpacity(p.fill.grad(), p.fill_alpha * p.alpha));
        break;
      }
      case FillType::Kind::FillSolid:
        // The opacities multiply: a fill_alpha of 0.5 on a shape with an alpha of 0.5 gives 0.25.
        out.beginFill(p.fill.color(), p.fill_alpha * p.alpha);
        break;
      case FillType::Kind::BitmapFill: {
        BitmapFill& fill = rt::deref(p.fill.bitmapFill());
        fill.updateMatrix(m);
        fill.set_alpha(p.alpha);
        out.beginBitmapFill(p.fill.bitmapFill());
        break;
      }
      case FillType::Kind::FillNone:
        break;
    }
    if (p.fill.kind() != FillType::Kind::FillNone) out.fillRule(p.even_odd);
    // Without a stroke_colour no line style is sent, even if there is a stroke_grad.
    if (p.stroke_colour) {
      auto style = std::make_shared<gfx::LineStyle>();
      // The stroke grows with the area scale of the transform, so that a
      // skewed or rotated shape keeps the width a uniform scale would give.
      style->thickness = p.stroke_width * std::sqrt(std::fabs(m->a * m->d - m->b * m->c));
      // A line without thickness is made fully transparent; the same alpha later goes into the
      // stops of a stroke gradient.
      style->alpha = style->thickness > 0 ? p.stroke_alpha * p.alpha : 0;
      style->color = *p.stroke_colour;
      style->capsStyle = p.stroke_caps;
      style->jointStyle = p.joint_style;
      style->miterLimit = p.miter_limit;
      bool gradient = false;
      if (p.stroke_grad) {
        element::Grad& grad = *p.stroke_grad;
        if (!grad.boundingBoxUnits) {
          grad.updateMatrix(m);
          gradient = true;
        } else if (std::optional<nme::geom::Rectangle> box = userBox(segments, mSvg->mOwnerWidth, mSvg->mOwnerHeight);
                   box && box->width > 0 && box->height > 0) {
          grad.updateMatrixInBox(m, *box);
          gradient = true;
        } else {
          // A gradient over a box without area paints nothing.
          style->alpha = 0;
        }
      }
      // The line style goes first because it carries the thickness, caps and joints; the gradient
      // only replaces its colour.
      out.lineStyle(style);
      if (gradient) out.lineGradientStyle(withOpacity(p.stroke_grad, style->alpha));
    }
  }
  for (const PathSegmentPtr& segment : segments) rt::deref(segment).toGfx(out, context);
  out.endLineStyle();
  out.endFill();
  iterateEvents(sink, path);
}

// Draws the text into a bitmap at its final pixel size and sends that as an image. The scale of
// the matrix goes into the bitmap, so a and d of the image's matrix are set to 1, or the text
// would be scaled twice.
void SVGRenderer::iterateText(const gfx::GfxPtr& sink, const std::shared_ptr<element::Text>& text) {
  element::Text& t = rt::deref(text);
  if (filtered(t) || plainHidden(t, false)) return;
  if (isScript && !iterateSpriteVisible(sink, text, false)) return;
  // Drawn as an image; sinks that look for text are told of the element.
  rt::deref(sink).renderText(text);
  MatrixPtr m = elementMatrix(t);
  const double a = m->a, d = m->d;
  m->a = 1;
  m->d = 1;
  const double sx = getContentScaleX(), sy = getContentScaleY();
  auto field = std::make_shared<nme::text::TextField>();
  field->set_wordWrap(false);
  field->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  rt::deref(t.textFormat);
  field->set_defaultTextFormat(t.textFormat);
  field->set_text(t.text.value_or(""));
  const double textWidth = field->get_textWidth(), textHeight = field->get_textHeight();
  // The text size times matrix and content scale, with up to a pixel to spare: a width of 50.2 at
  // scale 2 is 100.4 and gives 101, and an exact 100 gives 101 too.
  const double bw = std::floor(textWidth * a * sx + 0.5 + 0.5), bh = std::floor(textHeight * d * sy + 0.5 + 0.5);
  // Text mirrored, scaled away or beyond the largest bitmap is not drawn;
  // the rest of the document still is.
  if (!(bw >= 1 && bh >= 1 && bw <= MAX_BITMAP_SIDE && bh <= MAX_BITMAP_SIDE)) return;
  // Both sizes lie in 1..MAX_BITMAP_SIDE by now, as a NaN fails the negated test above too, so the
  // casts are well defined.
  auto bitmap = std::make_shared<nme::display::BitmapData>(static_cast<int>(bw), static_cast<int>(bh), true, 255);
  // The field is larger than its text, and half the difference is taken off so that the text
  // starts at the bitmap's edge. A field 54 wide with a text of 50 gives -2.
  const double ox = (field->get_width() - textWidth) * -0.5, oy = (field->get_height() - textHeight) * -0.5;
  bitmap->draw(rt::Dynamic::fromObject(field), std::make_shared<Matrix>(sx * a, 0, 0, sy * d, ox, oy), nullptr,
               nme::display::BlendMode::NORMAL, nullptr, true);
  double x = t.x;
  // The anchor says which point of the text lies at x. In user units, x = 100 with a text 40 wide
  // starts at 60 for end and at 80 for middle.
  if (t.text_anchor == "end")
    x -= textWidth;
  else if (t.text_anchor == "middle")
    x -= textWidth * 0.5;
  m->tx = a * x + m->tx;
  // For text-before-edge y is the top of the text. Otherwise it is the baseline, one descent above
  // the bottom: y = 50, a height of 20 and a descent of 4 put the top at 34.
  if (t.alignment_baseline == "text-before-edge") {
    m->ty = d * t.y + m->ty;
  } else {
    auto metrics = field->getLineMetrics(0);
    m->ty = m->ty + d * (t.y - (textHeight - rt::deref(metrics).descent));
  }
  m->tx *= sx;
  m->ty *= sy;
  auto image = std::make_shared<gfx::Image>(m, false);
  image->bitmapData = bitmap;
  rt::deref(sink).renderImage(image);
  iterateEvents(sink, text);
}

void SVGRenderer::iterateImage(const gfx::GfxPtr& sink, const std::shared_ptr<element::Image>& image) {
  element::Image& i = rt::deref(image);
  if (filtered(i) || plainHidden(i, false)) return;
  if (isScript && !iterateSpriteVisible(sink, image, false)) return;
  // A picture without pixels is skipped, which also keeps the divisions below from a zero divisor.
  if (!i.bitmapData || i.bitmapData->get_width() <= 0 || i.bitmapData->get_height() <= 0) return;
  MatrixPtr m = elementMatrix(i);
  const double kx = getContentScaleX() * m->a, ky = getContentScaleY() * m->d;
  // From bitmap pixels to the size the element asks for: a bitmap 50 wide shown at 100 gives 2.
  // The offset below uses kx without fx, since x is in user units and not in bitmap pixels.
  const double fx = i.width / i.bitmapData->get_width(), fy = i.height / i.bitmapData->get_height();
  m->a = kx * fx;
  m->d = ky * fy;
  m->tx += kx * i.x;
  m->ty += ky * i.y;
  auto drawn = std::make_shared<gfx::Image>(m);
  drawn->bitmapData = i.bitmapData;
  rt::deref(sink).renderImage(drawn);
  iterateEvents(sink, image);
}

// Makes all listeners at first use and then returns the same function objects, so that removeEvent
// gets the one setEvent was given. The handlers stand in the order of the Listener values, which
// index the list, so a new one has to go to the same place in both. The renderer must be owned by
// a shared_ptr.
const rt::Dynamic& SVGRenderer::listener(Listener which) {
  if (listeners_.empty()) {
    // Held weakly because the renderer owns the listeners: a strong pointer in them would keep it
    // alive for good. Once it is gone, an event does nothing.
    std::weak_ptr<SVGRenderer> self = std::static_pointer_cast<SVGRenderer>(shared_from_this());
    using Handler = void (SVGRenderer::*)(const std::shared_ptr<nme::events::MouseEvent>&);
    const Handler handlers[LISTENER_COUNT] = {&SVGRenderer::mouseDownEvent, &SVGRenderer::mouseMoveEvent,
                                              &SVGRenderer::mouseWheelEvent, &SVGRenderer::mouseUpEvent,
                                              &SVGRenderer::setFocusFromMouseEvent};
    for (Handler h : handlers)
      listeners_.push_back(rt::makeFunction(
          [self, h](rt::DynamicArgs a) {
            auto renderer = self.lock();
            auto e = a.empty() ? nullptr : a[0].as<nme::events::MouseEvent>();
            if (renderer && e) (renderer.get()->*h)(e);
            return rt::Dynamic();
          },
          1));
  }
  return listeners_[which];
}

// Brings a sprite's listeners in line with the handlers its element has now. Unwanted ones are
// removed and not just left out, because the sprite is reused after the document changes. In plain
// mode it returns at once, so the iterate methods call it without asking.
void SVGRenderer::iterateEvents(const gfx::GfxPtr& sink, const std::shared_ptr<DisplayElement>& element) {
  if (!isScript) return;
  auto* e = dynamic_cast<element::DisplayEventElement*>(element.get());
  if (!e) throw rt::Error(rt::INVALID_CAST);
  gfx::GfxScriptSprite& own = *scripted(sink);
  ScriptSprite& sprite = rt::deref(own.sprite);
  auto wire = [&](bool wanted, const char* type, Listener which) {
    if (wanted)
      sprite.setEvent(type, listener(which));
    else
      sprite.removeEvent(type, listener(which));
  };
  using nme::events::MouseEvent;
  // One listener serves both handlers, since mouseUpEvent runs mouseup and then click.
  wire(e->hasEvent("click") || e->hasEvent("mouseup"), MouseEvent::MOUSE_UP, MOUSE_UP);
  wire(e->hasEvent("mousedown"), MouseEvent::MOUSE_DOWN, MOUSE_DOWN);
  const bool focusable = e->isFocusable();
  if (focusable) rt::deref(mSvg->getFocusManager()).set(std::static_pointer_cast<gfx::GfxScriptSprite>(sink));
  // MOUSE_DOWN is wired twice, for the mousedown handler and for the focus, each with a listener
  // of its own, so removal names the listener as well as the type.
  wire(focusable, MouseEvent::MOUSE_DOWN, FOCUS);
  wire(e->hasEvent("mousemove"), MouseEvent::MOUSE_MOVE, MOUSE_MOVE);
  wire(e->hasEvent("mousewheel"), MouseEvent::MOUSE_WHEEL, MOUSE_WHEEL);
}

namespace {

// Null for an object that is no ScriptSprite; mouseEvent takes that as an error for currentTarget
// but not for target.
dom::DOMElementPtr domOf(const rt::ObjectPtr& o) {
  auto sprite = std::dynamic_pointer_cast<ScriptSprite>(o);
  return sprite ? sprite->get_dom() : nullptr;
}

// The cast of a missing element gives null as well, so the element is tested first to keep the two
// errors apart.
element::DisplayEventElement& eventElementOf(const dom::DOMElementPtr& node) {
  auto* e = dynamic_cast<element::DisplayEventElement*>(rt::deref(node).element.get());
  if (!node->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  if (!e) throw rt::Error(rt::INVALID_CAST);
  return *e;
}

rt::Dynamic orNull(const dom::DOMElementPtr& node) { return node ? rt::Dynamic::fromObject(node) : rt::Dynamic(); }

}  // namespace

// Turns a platform mouse event into a record with DOM property names, runs the handler on the
// element whose sprite carries the listener, and then redraws what the handler changed. A target
// that has no DOM node is passed on as the platform object itself.
void SVGRenderer::mouseEvent(const std::shared_ptr<nme::events::MouseEvent>& event,
                             const std::function<void(element::DisplayEventElement&, const rt::Dynamic&)>& handler) {
  const nme::events::MouseEvent& e = rt::deref(event);
  dom::DOMElementPtr current = domOf(e.currentTarget);
  if (!current) throw rt::Error(rt::INVALID_CAST);
  dom::DOMElementPtr targetDom = domOf(e.target);
  rt::Dynamic target = targetDom ? rt::Dynamic::fromObject(targetDom) : rt::Dynamic::fromObject(e.target);
  std::string type = e.type;
  // DOM event names are in lower case, so mouseDown becomes mousedown. The cast to unsigned char
  // is needed because tolower is not defined for negative characters.
  for (char& ch : type) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto record = std::make_shared<rt::Record>();
  record->set("target", target);
  record->set("shiftKey", e.shiftKey);
  record->set("cancelable", e.cancelable);
  record->set("clientX", e.localX);
  record->set("clientY", e.localY);
  record->set("screenX", e.stageX);
  record->set("screenY", e.stageY);
  record->set("altKey", e.altKey);
  record->set("type", type);
  record->set("bubbles", e.bubbles);
  record->set("ctrlKey", e.ctrlKey);
  record->set("currentTarget", rt::Dynamic::fromObject(current));
  // Only the sign of the platform's delta is used: 3 gives 120 and -1 gives -120. An event without
  // a delta gets none of the wheel fields.
  if (e.delta != 0) {
    const int delta = e.delta > 0 ? 120 : -120;
    record->set("wheelDelta", delta);
    record->set("wheelDeltaX", 0);
    record->set("wheelDeltaY", delta);
  }
  handler(eventElementOf(current), rt::Dynamic::fromObject(record));
  refreshDOM();
}

void SVGRenderer::mouseDownEvent(const std::shared_ptr<nme::events::MouseEvent>& e) {
  mouseEvent(e, [](element::DisplayEventElement& el, const rt::Dynamic& r) { el.execEvent("mousedown", r); });
}

void SVGRenderer::mouseMoveEvent(const std::shared_ptr<nme::events::MouseEvent>& e) {
  mouseEvent(e, [](element::DisplayEventElement& el, const rt::Dynamic& r) { el.execEvent("mousemove", r); });
}

void SVGRenderer::mouseWheelEvent(const std::shared_ptr<nme::events::MouseEvent>& e) {
  mouseEvent(e, [](element::DisplayEventElement& el, const rt::Dynamic& r) { el.execEvent("mousewheel", r); });
}

// Both handlers are handed the same record, mouseup first.
void SVGRenderer::mouseUpEvent(const std::shared_ptr<nme::events::MouseEvent>& e) {
  mouseEvent(e, [](element::DisplayEventElement& el, const rt::Dynamic& r) {
    el.execEvent("mouseup", r);
    el.execEvent("click", r);
  });
}

void SVGRenderer::setFocusFromMouseEvent(const std::shared_ptr<nme::events::MouseEvent>& event) {
  const nme::events::MouseEvent& e = rt::deref(event);
  dom::DOMElementPtr current = domOf(e.currentTarget);
  auto target = std::dynamic_pointer_cast<ScriptSprite>(e.target);
  if (!target) return;
  FocusManager& focus = rt::deref(mSvg->getFocusManager());
  // Stored even if the focus does not change: globalMouseDown compares its own target with this to
  // tell a press on a focusable element from one elsewhere.
  focus.activeDOMElementMouseTarget = target->get_dom();
  if (focus.get_activeDOMElement() == current) return;
  // Set before the handlers run, so that they find the new element active. A press on the element
  // that is active already runs none.
  focus.set_activeDOMElement(current);
  setFocusEvent(current);
}

// Runs the focus handlers of a node that has just become active. Null, meaning that nothing is
// active now, does nothing.
void SVGRenderer::setFocusEvent(const dom::DOMElementPtr& node) {
  if (!node) return;
  element::DisplayEventElement& e = eventElementOf(node);
  auto record = [&](const char* type, bool bubbles) {
    auto r = std::make_shared<rt::Record>();
    r->set("target", rt::Dynamic::fromObject(node));
    r->set("cancelBubble", false);
    r->set("cancelable", false);
    r->set("type", type);
    r->set("bubbles", bubbles);
    r->set("currentTarget", rt::Dynamic());
    return rt::Dynamic::fromObject(r);
  };
  // The two differ in bubbling, as in the DOM: focus does not bubble and focusin does.
  if (e.hasEvent("focus")) e.execEvent("focus", record("focus", false));
  if (e.hasEvent("focusin")) e.execEvent("focusin", record("focusin", true));
  refreshDOM();
}

// Redraws the elements the document reports as changed. For each one the callback gets the element
// and a flag that says whether its children are walked too. The renderer is held weakly, as in
// listener, and isScript, the matrix and the filter are those of the last entry.
void SVGRenderer::refreshDOM() {
  std::weak_ptr<SVGRenderer> self = std::static_pointer_cast<SVGRenderer>(shared_from_this());
  rt::deref(mSvg).reloadChangedDOMElements(rt::makeFunction(
      [self](rt::DynamicArgs a) {
        auto renderer = self.lock();
        if (!renderer) return rt::Dynamic();
        auto element = rt::arg(a, 0).as<DisplayElement>();
        const bool reloaded = rt::arg(a, 1).asBool();
        dom::DOMElementPtr parent = rt::deref(rt::deref(element).get_dom()).get_parentNode();
        // The state the last walk left, with a group path of its own.
        renderer->mGroupPath.clear();
        if (!parent && element == renderer->mRoot->element) {
          // The root has no parent sprite: it is walked in its own.
          auto root = renderer->rootElement();
          renderer->iterateSvgGroup(root->iteratedWith, root, reloaded);
          return rt::Dynamic();
        }
        auto* parentElement = parent ? dynamic_cast<DisplayElement*>(parent->element.get()) : nullptr;
        // An element drawn before redraws in its own sprite (the copies of a
        // use, whose container has none, among them); one inside defs, or
        // under anything else not drawn, has nothing to draw into and is
        // skipped: its use copies, queued in the same batch, show the change.
        gfx::GfxPtr into = parentElement ? parentElement->iteratedWith : nullptr;
        if (!into) into = element->iteratedWith;
        if (!into) return rt::Dynamic();
        // In script mode the sink given matters only for an element without a sprite, whose new
        // sprite is added to it; the others draw into their own.
        renderer->iterateDisplayElement(into, element, reloaded);
        return rt::Dynamic();
      },
      2));
}

// Takes the focus away when a press lands elsewhere. A press on the listening object itself does
// so, and so does one on a ScriptSprite, unless its node is the one setFocusFromMouseEvent
// recorded; that listener must therefore run first for the same press. A press on any other object
// changes nothing.
void SVGRenderer::globalMouseDown(const std::shared_ptr<nme::events::MouseEvent>& event) {
  const nme::events::MouseEvent& e = rt::deref(event);
  FocusManager& focus = rt::deref(mSvg->getFocusManager());
  if (e.target != e.currentTarget) {
    auto target = std::dynamic_pointer_cast<ScriptSprite>(e.target);
    if (!target) return;
    if (focus.activeDOMElementMouseTarget == target->get_dom()) return;
  }
  focus.set_activeDOMElement(nullptr);
  focus.activeDOMElementMouseTarget = nullptr;
}

// The focused element comes first, then the root, which can hear keys whether or not something has
// the focus. The active node is read once, so the root's handler gets the original target even if
// the first handler moves the focus.
void SVGRenderer::keyEvents(const std::shared_ptr<nme::events::KeyboardEvent>& e, const std::string& type) {
  FocusManager& focus = rt::deref(mSvg->getFocusManager());
  dom::DOMElementPtr active = focus.get_activeDOMElement();
  if (active) triggerKeyEvent(e, active, active, type, eventElementOf(active));
  element::DisplayEventElement& root = eventElementOf(mRoot);
  if (root.hasEvent(type)) triggerKeyEvent(e, active ? active : mRoot, mRoot, type, root);
}

void SVGRenderer::globalKeyboardDownEvent(const std::shared_ptr<nme::events::KeyboardEvent>& e) {
  keyEvents(e, "keydown");
  // Key code 9 moves the focus, backwards with shift, after the key handlers have run; any other
  // key ends here.
  if (rt::deref(e).keyCode != 9) return;
  FocusManager& focus = rt::deref(mSvg->getFocusManager());
  // Read after the key handlers, so that a focus change made by one of them is not taken for a
  // move by this key.
  dom::DOMElementPtr before = focus.get_activeDOMElement();
  if (e->shiftKey)
    focus.previousFocus();
  else
    focus.nextFocus();
  if (focus.get_activeDOMElement() != before) setFocusEvent(focus.get_activeDOMElement());
}

void SVGRenderer::globalKeyboardUpEvent(const std::shared_ptr<nme::events::KeyboardEvent>& e) { keyEvents(e, "keyup"); }

// Does nothing for an element without a handler of this type, which is why keyEvents can pass the
// active element unchecked.
void SVGRenderer::triggerKeyEvent(const std::shared_ptr<nme::events::KeyboardEvent>& event,
                                  const dom::DOMElementPtr& target, const dom::DOMElementPtr& currentTarget,
                                  const std::string& type, element::DisplayEventElement& element) {
  if (!element.hasEvent(type)) return;
  const nme::events::KeyboardEvent& e = rt::deref(event);
  auto r = std::make_shared<rt::Record>();
  // target is the node the key was meant for and currentTarget the one whose handler runs: with a
  // focused element, the root's handler gets that element as target and the root as currentTarget.
  r->set("target", orNull(target));
  r->set("cancelBubble", false);
  r->set("shiftKey", e.shiftKey);
  r->set("keyCode", e.keyCode);
  r->set("charCode", e.charCode);
  r->set("cancelable", true);
  r->set("altKey", e.altKey);
  r->set("type", type);
  r->set("bubbles", true);
  r->set("ctrlKey", e.ctrlKey);
  r->set("currentTarget", orNull(currentTarget));
  element.execEvent(type, rt::Dynamic::fromObject(r));
  refreshDOM();
}

// The strings are the names under which scripts reach the members, so they have to stay when a C++
// member is renamed.
QN_REGISTER_CLASS(SVGRenderer, "format.svg.SVGRenderer", rt::Object) {
  c.ctor<SVGDataPtr>();
  c.field("width", &SVGRenderer::width);
  c.field("height", &SVGRenderer::height);
  c.field("minWidth", &SVGRenderer::minWidth);
  c.field("minHeight", &SVGRenderer::minHeight);
  c.field("mSvg", &SVGRenderer::mSvg);
  c.field("mRoot", &SVGRenderer::mRoot);
  c.field("mMatrix", &SVGRenderer::mMatrix);
  c.field("mScaleRect", &SVGRenderer::mScaleRect);
  c.field("mFilter", &SVGRenderer::mFilter);
  c.field("mIgnoreDot", &SVGRenderer::mIgnoreDot);
  c.field("isScript", &SVGRenderer::isScript);
  c.method("render", &SVGRenderer::render);
  c.method("iterate", &SVGRenderer::iterate);
  c.method("renderScript", &SVGRenderer::renderScript);
  c.method("iterateSvgGroup", &SVGRenderer::iterateSvgGroup);
  c.method("iterateGroup", &SVGRenderer::iterateGroup);
  c.method("iterateUse", &SVGRenderer::iterateUse);
  c.method("iterateDisplayElement", &SVGRenderer::iterateDisplayElement);
  c.method("iterateSpriteVisible", &SVGRenderer::iterateSpriteVisible);
  c.method("iteratePath", &SVGRenderer::iteratePath);
  c.method("iterateText", &SVGRenderer::iterateText);
  c.method("iterateImage", &SVGRenderer::iterateImage);
  c.method("iterateEvents", &SVGRenderer::iterateEvents);
  c.method("reRenderScript", &SVGRenderer::reRenderScript);
  c.method("refreshDOM", &SVGRenderer::refreshDOM);
  c.method("mouseDownEvent", &SVGRenderer::mouseDownEvent);
  c.method("mouseMoveEvent", &SVGRenderer::mouseMoveEvent);
  c.method("mouseWheelEvent", &SVGRenderer::mouseWheelEvent);
  c.method("mouseUpEvent", &SVGRenderer::mouseUpEvent);
  c.method("setFocusFromMouseEvent", &SVGRenderer::setFocusFromMouseEvent);
  c.method("setFocusEvent", &SVGRenderer::setFocusEvent);
  c.method("globalMouseDown", &SVGRenderer::globalMouseDown);
  c.method("globalKeyboardDownEvent", &SVGRenderer::globalKeyboardDownEvent);
  c.method("globalKeyboardUpEvent", &SVGRenderer::globalKeyboardUpEvent);
  c.method("getExtent", &SVGRenderer::getExtent);
  c.method("getMatchingRect", &SVGRenderer::getMatchingRect);
  c.method("findText", &SVGRenderer::findText);
  c.method("renderBitmap", &SVGRenderer::renderBitmap);
  c.method("renderObject", &SVGRenderer::renderObject);
  c.method("renderSprite", &SVGRenderer::renderSprite);
  c.method("createShape", &SVGRenderer::createShape);
  c.method("namedShape", &SVGRenderer::namedShape);
  c.staticMethod("toBytes", &SVGRenderer::toBytes);
  c.staticMethod("toSource", &SVGRenderer::toSource);
  c.method("getContentScaleX", &SVGRenderer::getContentScaleX);
  c.method("getContentScaleY", &SVGRenderer::getContentScaleY);
  // Registered through a getter alone, unlike the plain fields above, since the walk itself pushes
  // and pops the path.
  c.prop("mGroupPath", [](const SVGRenderer* o) -> const auto& { return o->mGroupPath; });
  // The event routing: a script's handler receives the element and the event.
  rt::bindMethod(c, "mouseEvent", [](SVGRenderer* r, const std::shared_ptr<nme::events::MouseEvent>& e, const rt::Dynamic& handler) {
    r->mouseEvent(e, [handler](element::DisplayEventElement& el, const rt::Dynamic& event) {
      // A value that is no function is ignored, though the record is still made and the refresh
      // still runs.
      if (handler.isFunction()) handler(rt::Conv<element::DisplayEventElement*>::to(&el), event);
    });
  });
  rt::bindMethod(c, "triggerKeyEvent", &SVGRenderer::triggerKeyEvent);
}

}  // namespace format::svg
