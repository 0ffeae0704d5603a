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
class GfxBytes;
class GfxScriptSprite;
}  // namespace format::gfx

namespace nme::display {
class BitmapData;
class Shape;
}  // namespace nme::display

namespace rt {
class EReg;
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

  // The largest side of a bitmap the platform makes.
  static constexpr double MAX_BITMAP_SIDE = 16384;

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
  // Script mode: builds or refreshes the sprite tree; returns the root's
  // sprite, which the caller places on its display list. The sprites' events
  // reach the handlers while the renderer lives: the document owns its
  // sprites, so they hold the renderer only weakly, and whoever shows the
  // sprite keeps the renderer.
  std::shared_ptr<nme::display::Sprite> renderScript(const nme::geom::MatrixPtr& matrix = nullptr,
                                                     const Filter& filter = nullptr,
                                                     const nme::geom::RectanglePtr& scaleRect = nullptr,
                                                     bool cacheAsBitmap = false);
  // The last script-mode walk again, with its matrix, filter and scale
  // rectangle (after the document was laid out for another size).
  void reRenderScript();
  // Plain mode into any sink, framed by size and eof.
  gfx::GfxPtr iterate(const gfx::GfxPtr& sink, const Filter& filter = nullptr);

  // Outputs of the plain-mode walk. getExtent answers null for a document
  // with nothing drawable; renderBitmap needs its rectangle.
  nme::geom::RectanglePtr getExtent(const nme::geom::MatrixPtr& matrix = nullptr, const Filter& filter = nullptr,
                                    std::optional<bool> ignoreDot = std::nullopt);
  // The extent of the top-level groups whose id the pattern matches.
  nme::geom::RectanglePtr getMatchingRect(const std::shared_ptr<rt::EReg>& pattern);
  std::shared_ptr<element::Text> findText(const Filter& filter = nullptr);
  std::shared_ptr<nme::display::BitmapData> renderBitmap(const nme::geom::RectanglePtr& rect, double scale = 1);
  // Draws as render does; the extent of the ".scale9" group is measured
  // too, for a nine-slice grid of the object.
  void renderObject(const rt::Dynamic& object, const nme::display::GraphicsPtr& graphics,
                    const nme::geom::MatrixPtr& matrix = nullptr, const Filter& filter = nullptr,
                    const nme::geom::RectanglePtr& scaleRect = nullptr);
  void renderSprite(const std::shared_ptr<nme::display::Sprite>& sprite, const nme::geom::MatrixPtr& matrix = nullptr,
                    const Filter& filter = nullptr, const nme::geom::RectanglePtr& scaleRect = nullptr);
  std::shared_ptr<nme::display::Shape> createShape(const nme::geom::MatrixPtr& matrix = nullptr,
                                                   const Filter& filter = nullptr,
                                                   const nme::geom::RectanglePtr& scaleRect = nullptr);
  // The elements whose id is the name, alone.
  std::shared_ptr<nme::display::Shape> namedShape(const std::optional<std::string>& name);
  // The drawing commands of an SVG text, recorded or written as source.
  static std::shared_ptr<gfx::GfxBytes> toBytes(const std::string& xml, const Filter& filter = nullptr);
  static std::vector<std::string> toSource(const std::string& xml, const Filter& filter = nullptr);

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
  // Nothing is drawn while the picture is not loaded.
  void iterateImage(const gfx::GfxPtr& sink, const std::shared_ptr<element::Image>& image);

  // Events of script mode. iterateEvents attaches to the element's sprite
  // the listeners its handlers need and takes off the others; it does
  // nothing in plain mode.
  void iterateEvents(const gfx::GfxPtr& sink, const std::shared_ptr<element::DisplayElement>& element);
  void mouseDownEvent(const std::shared_ptr<nme::events::MouseEvent>& e);
  void mouseMoveEvent(const std::shared_ptr<nme::events::MouseEvent>& e);
  void mouseWheelEvent(const std::shared_ptr<nme::events::MouseEvent>& e);
  void mouseUpEvent(const std::shared_ptr<nme::events::MouseEvent>& e);
  // Builds the DOM-style record of the event, runs the handler of the
  // listening element with it, then redraws what the handler changed.
  void mouseEvent(const std::shared_ptr<nme::events::MouseEvent>& e,
                  const std::function<void(element::DisplayEventElement&, const rt::Dynamic&)>& handler);
  void setFocusFromMouseEvent(const std::shared_ptr<nme::events::MouseEvent>& e);
  void setFocusEvent(const dom::DOMElementPtr& node);
  // Redraws the elements whose DOM changed, each into its own sprite.
  void refreshDOM();
  // Document-level handlers for whoever embeds a scripted document: focus
  // clearing on a mouse-down elsewhere, key delivery and Tab moves.
  void globalMouseDown(const std::shared_ptr<nme::events::MouseEvent>& e);
  void globalKeyboardDownEvent(const std::shared_ptr<nme::events::KeyboardEvent>& e);
  void globalKeyboardUpEvent(const std::shared_ptr<nme::events::KeyboardEvent>& e);
  void triggerKeyEvent(const std::shared_ptr<nme::events::KeyboardEvent>& e, const dom::DOMElementPtr& target,
                       const dom::DOMElementPtr& currentTarget, const std::string& type,
                       element::DisplayEventElement& element);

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
  void keyEvents(const std::shared_ptr<nme::events::KeyboardEvent>& e, const std::string& type);
  // The listener values of script mode, made once so that attaching one
  // again is recognised and taking it off finds it.
  enum Listener { MOUSE_DOWN, MOUSE_MOVE, MOUSE_WHEEL, MOUSE_UP, FOCUS, LISTENER_COUNT };
  const rt::Dynamic& listener(Listener which);
  std::vector<rt::Dynamic> listeners_;
};

using SVGRendererPtr = std::shared_ptr<SVGRenderer>;

}  // namespace format::svg
