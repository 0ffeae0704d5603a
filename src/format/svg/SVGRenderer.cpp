#include "format/svg/SVGRenderer.h"

#include <cmath>

#include "format/gfx/GfxGraphics.h"
#include "format/gfx/GfxScriptSprite.h"
#include "format/gfx/Image.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/BitmapFill.h"
#include "format/svg/RenderContext.h"
#include "format/svg/element/Grad.h"
#include "format/svg/element/Group.h"
#include "format/svg/element/PathBase.h"
#include "format/svg/element/SvgGroup.h"
#include "format/svg/element/Text.h"
#include "format/svg/element/Use.h"
#include "nme/display/BitmapData.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"

namespace format::svg {

using element::DisplayElement;
using nme::geom::Matrix;
using nme::geom::MatrixPtr;

namespace {

// The style's value when it is a text.
std::optional<std::string> styleText(const DisplayElement& e, const char* name) {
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

bool startsWithDot(const std::optional<std::string>& id) { return id && !id->empty() && (*id)[0] == '.'; }

double snap(double v) { return std::floor(v + 0.5); }

gfx::GfxScriptSprite* scripted(const gfx::GfxPtr& sink) {
  auto* s = dynamic_cast<gfx::GfxScriptSprite*>(sink.get());
  if (!s) throw rt::Error(rt::INVALID_CAST);
  return s;
}

}  // namespace

SVGRenderer::SVGRenderer(const SVGDataPtr& svg) : mSvg(svg) {
  const SVGData& d = rt::deref(svg);
  width = d.width;
  height = d.height;
  mRoot = d.getRoot();
}

std::shared_ptr<element::SvgGroup> SVGRenderer::rootElement() const {
  const dom::DOMElement& root = rt::deref(mRoot);
  if (!root.element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto svg = std::dynamic_pointer_cast<element::SvgGroup>(root.element);
  if (!svg) throw rt::Error(rt::INVALID_CAST);
  return svg;
}

void SVGRenderer::walkPlain(const gfx::GfxPtr& sink) {
  const bool wasScript = isScript;
  isScript = false;
  auto restore = rt::onExit([&] { isScript = wasScript; });
  iterateSvgGroup(sink, rootElement(), true);
}

void SVGRenderer::render(const nme::display::GraphicsPtr& graphics, const MatrixPtr& matrix, const Filter& filter,
                         const nme::geom::RectanglePtr& scaleRect) {
  mMatrix = matrix ? matrix->clone() : std::make_shared<Matrix>();
  mScaleRect = scaleRect;
  mFilter = filter;
  mIgnoreDot = !filter;
  mGroupPath.clear();
  walkPlain(std::make_shared<gfx::GfxGraphics>((rt::deref(graphics), graphics)));
}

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

double SVGRenderer::getContentScaleX() const { return mScaleRect ? mSvg->mOwnerWidth / mScaleRect->width : 1; }
double SVGRenderer::getContentScaleY() const { return mScaleRect ? mSvg->mOwnerHeight / mScaleRect->height : 1; }

MatrixPtr SVGRenderer::elementMatrix(const DisplayElement& e) const {
  return std::make_shared<Matrix>(rt::deref(e.matrixTransform).then(rt::deref(mMatrix)));
}

bool SVGRenderer::plainHidden(const DisplayElement& e, bool isContainer) const {
  return !isScript && hiddenByStyle(e, isContainer);
}

bool SVGRenderer::filtered(const DisplayElement& e) const {
  return mFilter && !mFilter(rt::deref(e.get_dom()).id, mGroupPath);
}

void SVGRenderer::walkChildren(const gfx::GfxPtr& sink, const std::shared_ptr<DisplayElement>& container) {
  const rt::Array& children = rt::deref(rt::deref(container->get_dom()).children);
  const std::size_t count = children.items.size();
  for (std::size_t i = 0; i < count && i < children.items.size(); ++i) {
    auto node = children.items[i].as<dom::DOMElement>();
    if (!node) throw rt::Error(rt::INVALID_CAST);
    if (auto child = std::dynamic_pointer_cast<DisplayElement>(node->element)) iterateDisplayElement(sink, child, true);
  }
}

void SVGRenderer::iterateDisplayElement(const gfx::GfxPtr& sink, const std::shared_ptr<DisplayElement>& element,
                                        bool iterateChildren) {
  DisplayElement& e = rt::deref(element);
  gfx::GfxPtr own = sink;
  if (isScript) {
    if (auto existing = std::dynamic_pointer_cast<gfx::GfxScriptSprite>(e.iteratedWith)) {
      own = existing;
      existing->sprite->get_graphics()->clear();
    } else {
      auto made = gfx::GfxScriptSprite::create(element);
      scripted(sink)->sprite->addChild(made->sprite);
      own = made;
    }
  }
  if (auto svg = std::dynamic_pointer_cast<element::SvgGroup>(element)) {
    iterateSvgGroup(own, svg, iterateChildren);
  } else if (auto group = std::dynamic_pointer_cast<element::Group>(element)) {
    iterateGroup(own, group, iterateChildren);
  } else if (auto path = std::dynamic_pointer_cast<element::PathBase>(element)) {
    iteratePath(own, path);
  } else if (auto text = std::dynamic_pointer_cast<element::Text>(element)) {
    iterateText(own, text);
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
  mGroupPath.push_back(node.id);
  if (isScript) {
    nme::display::Sprite& sprite = rt::deref(scripted(sink)->sprite);
    const nme::geom::Rectangle& box = rt::deref(g.viewBox);
    const double sx = getContentScaleX(), sy = getContentScaleY();
    const double vx = box.x * g.xAspectRatio, vy = box.y * g.yAspectRatio;
    Matrix m = rt::deref(mMatrix);
    double kx = sx, ky = sy;
    auto parent = node.get_parentNode();
    auto parentElement = parent ? std::dynamic_pointer_cast<DisplayElement>(parent->element) : nullptr;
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
    if (overflow != "auto" && overflow != "visible") {
      sprite.set_x(sprite.get_x() + m.tx + vx * kx);
      sprite.set_y(sprite.get_y() + m.ty + vy * ky);
      sprite.set_scrollRect(
          std::make_shared<nme::geom::Rectangle>(vx * kx + m.tx, vy * ky + m.ty, kx * g.width, ky * g.height));
    } else {
      sprite.set_scrollRect(nullptr);
    }
    sprite.set_x(snap(sprite.get_x()));
    sprite.set_y(snap(sprite.get_y()));
    if (!iterateSpriteVisible(sink, svg, true)) {
      mGroupPath.pop_back();
      return;
    }
  }
  if (iterateChildren) {
    if (isScript) {
      walkChildren(sink, svg);
    } else {
      // Without sprites the viewport's place and its viewBox origin move
      // the drawing of the subtree, as the sprite does in script mode.
      MatrixPtr outer = mMatrix;
      auto restore = rt::onExit([&] { mMatrix = outer; });
      mMatrix = std::make_shared<Matrix>(*outer);
      const nme::geom::Rectangle& box = rt::deref(g.viewBox);
      const double vx = box.x * g.xAspectRatio, vy = box.y * g.yAspectRatio;
      auto parent = node.get_parentNode();
      auto parentElement = parent ? std::dynamic_pointer_cast<DisplayElement>(parent->element) : nullptr;
      if (parentElement) {
        const Matrix m = rt::deref(parentElement->matrixTransform).then(*outer);
        mMatrix->translate((g.x - vx) * m.a, (g.y - vy) * m.d);
      } else {
        mMatrix->translate(-vx * outer->a, -vy * outer->d);
      }
      walkChildren(sink, svg);
    }
  }
  mGroupPath.pop_back();
}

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
}

void SVGRenderer::iterateUse(const gfx::GfxPtr& sink, const std::shared_ptr<element::Use>& use,
                             bool iterateChildren) {
  element::Use& u = rt::deref(use);
  if (!u.href) return;
  if (plainHidden(u, true)) return;
  if (isScript) {
    if (!iterateSpriteVisible(sink, use, true)) return;
    const Matrix m = rt::deref(elementMatrix(u));
    nme::display::Sprite& sprite = rt::deref(scripted(sink)->sprite);
    sprite.set_x(snap(u.x * m.a * getContentScaleX()));
    sprite.set_y(snap(u.y * m.d * getContentScaleY()));
  }
  if (u.container) iterateGroup(sink, u.container, iterateChildren);
}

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
  if (filtered(p) || plainHidden(p, false)) return;
  if (!p.segments || p.segments->empty()) return;
  if (isScript && !iterateSpriteVisible(sink, path, false)) return;
  gfx::Gfx& out = rt::deref(sink);
  MatrixPtr m = elementMatrix(p);
  RenderContext context(m, mScaleRect, mSvg->mOwnerWidth, mSvg->mOwnerHeight);
  const std::vector<PathSegmentPtr>& segments = *p.segments;
  if (!out.geometryOnly()) {
    rt::deref(segments[0]).toGfx(out, context);
    switch (p.fill.kind()) {
      case FillType::Kind::FillGrad: {
        element::Grad& grad = rt::deref(p.fill.grad());
        grad.updateMatrix(m);
        out.beginGradientFill(p.fill.grad());
        break;
      }
      case FillType::Kind::FillSolid:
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
    if (p.stroke_colour) {
      auto style = std::make_shared<gfx::LineStyle>();
      // The stroke grows with the area scale of the transform, so that a
      // skewed or rotated shape keeps the width a uniform scale would give.
      style->thickness = p.stroke_width * std::sqrt(std::fabs(m->a * m->d - m->b * m->c));
      style->alpha = style->thickness > 0 ? p.stroke_alpha * p.alpha : 0;
      style->color = *p.stroke_colour;
      style->capsStyle = p.stroke_caps;
      style->jointStyle = p.joint_style;
      style->miterLimit = p.miter_limit;
      out.lineStyle(style);
    }
  }
  for (const PathSegmentPtr& segment : segments) rt::deref(segment).toGfx(out, context);
  out.endLineStyle();
  out.endFill();
}

void SVGRenderer::iterateText(const gfx::GfxPtr& sink, const std::shared_ptr<element::Text>& text) {
  element::Text& t = rt::deref(text);
  if (filtered(t) || plainHidden(t, false)) return;
  if (isScript && !iterateSpriteVisible(sink, text, false)) return;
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
  const int bw = static_cast<int>(std::floor(textWidth * a * sx + 0.5 + 0.5));
  const int bh = static_cast<int>(std::floor(textHeight * d * sy + 0.5 + 0.5));
  if (bw <= 0 || bh <= 0) return;
  auto bitmap = std::make_shared<nme::display::BitmapData>(bw, bh, true, 255);
  const double ox = (field->get_width() - textWidth) * -0.5, oy = (field->get_height() - textHeight) * -0.5;
  bitmap->draw(rt::Dynamic::fromObject(field), std::make_shared<Matrix>(sx * a, 0, 0, sy * d, ox, oy), nullptr,
               nme::display::BlendMode::NORMAL, nullptr, true);
  double x = t.x;
  if (t.text_anchor == "end") x -= textWidth;
  else if (t.text_anchor == "middle") x -= textWidth * 0.5;
  m->tx = a * x + m->tx;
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
}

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
  c.method("getContentScaleX", &SVGRenderer::getContentScaleX);
  c.method("getContentScaleY", &SVGRenderer::getContentScaleY);
}

}  // namespace format::svg
