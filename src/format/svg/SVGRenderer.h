#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/gfx/Gfx.h"
#include "format/svg/SVGData.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Object.h"

namespace format::svg::element {
class DisplayElement;
class DisplayEventElement;
class SvgGroup;
class Group;
class Use;
class PathBase;
class Text;
class Image;
}  // namespace format::svg::element

namespace nme::events {
class MouseEvent;
class KeyboardEvent;
}  // namespace nme::events

namespace format::gfx {
class GfxScriptSprite;
}

namespace format::svg {

// Turns a loaded document into drawing. Plain mode walks the whole element
// tree into one sink; script mode gives every displayed element a sprite of
// its own that carries the element's listeners, so that a change of the
// document redraws only what changed.
class SVGRenderer : public rt::Object {
  QN_OBJECT(SVGRenderer)
 public:
  using GroupPath = std::vector<std::optional<std::string>>;
  // (element id, ids of the enclosing groups, outermost first) → draw it.
  using Filter = std::function<bool(const std::optional<std::string>&, const GroupPath&)>;

  explicit SVGRenderer(const SVGDataPtr& svg);

  double width = 0;
  double height = 0;
  double minWidth = 0;
  double minHeight = 0;
  SVGDataPtr mSvg;
  dom::DOMElementPtr mRoot;
  // The walk state: set by each entry point, kept afterwards for redraws.
  nme::geom::MatrixPtr mMatrix = std::make_shared<nme::geom::Matrix>();
  nme::geom::RectanglePtr mScaleRect;
  Filter mFilter;
  GroupPath mGroupPath;
  bool mIgnoreDot = false;
  bool isScript = false;

  // Plain mode into a graphics.
  void render(const nme::display::GraphicsPtr& graphics, const nme::geom::MatrixPtr& matrix = nullptr,
              const Filter& filter = nullptr, const nme::geom::RectanglePtr& scaleRect = nullptr);
  // Plain mode into any sink, framed by size and eof.
  gfx::GfxPtr iterate(const gfx::GfxPtr& sink, const Filter& filter = nullptr);

  double getContentScaleX() const;
  double getContentScaleY() const;

  // The walk.
  void iterateSvgGroup(const gfx::GfxPtr& sink, const std::shared_ptr<element::SvgGroup>& svg, bool iterateChildren);
  void iterateGroup(const gfx::GfxPtr& sink, const std::shared_ptr<element::Group>& group, bool iterateChildren);
  void iterateUse(const gfx::GfxPtr& sink, const std::shared_ptr<element::Use>& use, bool iterateChildren);
  void iterateDisplayElement(const gfx::GfxPtr& sink, const std::shared_ptr<element::DisplayElement>& element,
                             bool iterateChildren);
  bool iterateSpriteVisible(const gfx::GfxPtr& sink, const std::shared_ptr<element::DisplayElement>& element,
                            bool isContainer);

  // The leaves.
  void iteratePath(const gfx::GfxPtr& sink, const std::shared_ptr<element::PathBase>& path);
  void iterateText(const gfx::GfxPtr& sink, const std::shared_ptr<element::Text>& text);

 private:
  std::shared_ptr<element::SvgGroup> rootElement() const;
  // A plain-mode walk from the root into the sink; a renderer that has
  // shown its document in script mode walks plainly here all the same.
  void walkPlain(const gfx::GfxPtr& sink);
  void walkChildren(const gfx::GfxPtr& sink, const std::shared_ptr<element::DisplayElement>& container);
  // The element's transform followed by the walk's.
  nme::geom::MatrixPtr elementMatrix(const element::DisplayElement& element) const;
  bool filtered(const element::DisplayElement& element) const;
  // Outside script mode an element hidden by its style is not drawn, nor
  // is anything inside it; script mode hides its sprite instead.
  bool plainHidden(const element::DisplayElement& element, bool isContainer) const;
};

using SVGRendererPtr = std::shared_ptr<SVGRenderer>;

}  // namespace format::svg
