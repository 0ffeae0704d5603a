#pragma once

#include <memory>
#include <string>

#include "format/svg/element/DisplayElement.h"
#include "rt/Record.h"
#include "rt/Xml.h"

namespace format::svg {
class AttributeReader;
class SVGData;
}

namespace format::svg::element {

// Base of every element object that reacts to user events: shapes, "svg",
// "g", "text", "image", "use" and "foreignObject". Turns the element's
// on... attributes into handlers that run their Lua text, and dispatches
// one event: the DOM property handler or else the attribute handler, then
// the DOM element's script listeners.
class DisplayEventElement : public DisplayElement {
  QN_OBJECT(DisplayEventElement)
 public:
  // The attributes `load` turns into handlers, in order; "svg" elements add
  // "onload" and "onresize".
  static constexpr const char* EVENT_ATTRIBUTES[] = {"onclick",   "onmousedown", "onmouseup", "onmousemove",
                                                     "onmousewheel", "onfocus",  "onfocusin", "onfocusout",
                                                     "onkeydown", "onkeyup"};

  DisplayEventElement(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom);

  // The constructor by name of an element class: (document, DOM element).
  template <class T, class Document = SVGData>
  static rt::ObjectPtr createByName(rt::DynamicArgs a) {
    return Element::create<T>(rt::arg(a, 0).template as<Document>(), rt::arg(a, 1).as<dom::DOMElement>());
  }

  // Attribute name ("onclick") to a closure that runs the attribute's text
  // as it is when the closure runs.
  std::shared_ptr<rt::Record> _attributeEvents;

  std::shared_ptr<SVGData> getSVG() const { return svg_.lock(); }
  void set_mSVG(const std::shared_ptr<SVGData>& svg) { svg_ = svg; }

  virtual void load();
  void setEvent(const std::string& attribute);
  void setAttribute(const std::string& name) override;
  bool hasEvent(const std::string& event) const;
  bool isFocusable() const;
  bool isVisible() const;
  rt::Dynamic getEvent(const std::string& attribute) const;
  // Runs the handlers of `event` with `record` (its `type` is set first).
  // Nothing runs without a Lua engine; a failing handler is traced and ends
  // the dispatch, never reaching the caller.
  void execEvent(const std::string& event, const rt::Dynamic& record);

 protected:
  // The document's attribute reader; an element without document fails.
  AttributeReader& reader() const;
  // The DOM element and its XML node, which a loading element must have.
  dom::DOMElement& domElement() const;
  rt::Xml& node() const;
  // For geometry attributes that are only re-read on an attached element:
  // true (and `member` updated) when the DOM element has a parent.
  bool readWhenAttached(const std::string& name, double& member);
  // For the elements placed by a box (image, use, foreignObject): the
  // parent's transform with the element's own "transform" applied, and the
  // four box attributes, absent ones 0.
  struct Box {
    double& x;
    double& y;
    double& width;
    double& height;
  };
  void loadPlacement(Box box);
  // Re-reads a changed box attribute (x and y only on an attached element);
  // false for any other name.
  bool reloadPlacement(const std::string& name, Box box);
  // "inkscape:label", else "id", else the DOM id as it was.
  void takeLabelOrId();

 private:
  // The document owns its elements; the link back is weak.
  std::weak_ptr<SVGData> svg_;
};

using DisplayEventElementPtr = std::shared_ptr<DisplayEventElement>;

}  // namespace format::svg::element
