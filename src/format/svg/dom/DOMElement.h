#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/ElementType.h"
#include "nme/events/EventDispatcher.h"
#include "rt/Array.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/Xml.h"

namespace format::svg::element {
class Element;
}

namespace format::svg::dom {

class DOMElement;
using DOMElementPtr = std::shared_ptr<DOMElement>;

// One node of a document's object model: wraps an XML node, links to the
// element object made from it and to its DOM parent and children, and
// carries the node's event state. Attribute operations edit the XML at once
// and announce each real change on `_event`; the document listens there and
// brings element objects and the screen up to date in its next batch.
//
// Ownership: a parent holds its children; the parent link and the element
// object's link back are weak, so a tree goes with its document.
class DOMElement : public rt::Object {
  QN_OBJECT(DOMElement)
 public:
  // The handler properties, by the key they take in `_staticEvents`.
  static constexpr const char* HANDLER_NAMES[] = {"onclick",   "onmouseup",  "onmousedown", "onmousemove",
                                                  "onmousewheel", "onfocus", "onfocusin",   "onfocusout",
                                                  "onkeydown", "onkeyup",    "onload",      "onresize"};

  // A new DOM element, appended to the end of the parent's children. The
  // XML tree is not touched: the node is expected to sit under the
  // parent's node already.
  static DOMElementPtr create(const DOMElementPtr& parent, rt::Xml::Ptr xml, bool isOrphan = false);

 private:
  struct Key {};

 public:
  DOMElement(Key, const DOMElementPtr& parent, rt::Xml::Ptr xml, bool isOrphan);

  std::optional<std::string> id;
  std::optional<ElementType> type;
  std::shared_ptr<nme::events::EventDispatcher> _event;
  // Listener lists by lower-case event type (each an array of functions),
  // and handler functions by handler property name. A `use` copy shares
  // both objects with its source.
  std::shared_ptr<rt::Record> _events;
  std::shared_ptr<rt::Record> _staticEvents;
  rt::Xml::Ptr xml;
  std::shared_ptr<element::Element> element;
  // DOM elements of the copies `use` elements made of this one; null until
  // the first copy.
  std::shared_ptr<rt::Array> referrers;
  std::weak_ptr<DOMElement> parentDOM;
  // The live child list: scripts see the same array.
  std::shared_ptr<rt::Array> children;
  bool isOrphan;
  int _level;

  rt::Xml::Ptr get_xml() const { return xml; }
  DOMElementPtr get_parentNode() const { return parentDOM.lock(); }
  std::string get_nodeName() const;
  std::shared_ptr<rt::Array> get_childNodes() const { return children; }

  bool hasAttribute(const std::string& name) const;
  bool hasAttributeNS(const rt::Dynamic& ns, const std::string& name) const { return hasAttribute(name); }
  void removeAttribute(const std::string& name);
  void removeAttributeNS(const rt::Dynamic& ns, const std::string& name) { removeAttribute(name); }
  void setAttribute(const std::string& name, const rt::Dynamic& value);
  void setAttributeNS(const rt::Dynamic& ns, const std::string& name, const rt::Dynamic& value);
  std::optional<std::string> getAttribute(const std::string& name) const;
  std::optional<std::string> getAttributeNS(const rt::Dynamic& ns, const std::string& name) const {
    return getAttribute(name);
  }

  void addEventListener(const rt::Dynamic& type, const rt::Dynamic& listener, bool useCapture = false);
  void removeEventListener(const rt::Dynamic& type, const rt::Dynamic& listener, bool useCapture = false);

  // Moves the child (with its XML node) to the end of this element's
  // children. A null child does nothing; anything but a DOM element, and
  // this element or one of its ancestors, is refused.
  void appendChild(const rt::Dynamic& child);
  // Raises when `child` is `parent` or an ancestor of it.
  static void refuseInside(DOMElementPtr parent, const DOMElement& child);

  // Geometry, as the element object computes it; null (or 0) when the
  // element object is not of the kind that knows it.
  rt::Dynamic get_x() const;
  rt::Dynamic get_y() const;
  rt::Dynamic get_width() const;
  rt::Dynamic get_height() const;
  int get_offsetWidth() const;
  int get_offsetHeight() const;
  rt::Dynamic getBBox() const;

  // The handler for `name` ("onclick" ...): what a script stored, even null,
  // before the one the element's attribute defines.
  rt::Dynamic getEvent(const std::string& name) const;
  rt::Dynamic setStaticEvent(const std::string& name, const rt::Dynamic& handler);

  void dispatchAttributeChangeEvent(const std::string& name);
  void dispatchPropertyChange(const std::string& name);

  std::string toString() const override;

 private:
  const rt::Xml& node() const;
  void dispatchChange(const std::string& type, const rt::Dynamic& target);
};

}  // namespace format::svg::dom
