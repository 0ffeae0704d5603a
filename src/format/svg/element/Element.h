#pragma once

#include <memory>

#include "format/svg/ElementType.h"
#include "rt/Object.h"

namespace format::svg::dom {
class DOMElement;
}

namespace format::svg::element {

// Base of every element object of an SVG document: binds the object to its
// DOM element and knows the "svg" element that owns it. The DOM element
// holds its element object; the links back are weak.
class Element : public rt::Object {
  QN_OBJECT(Element)
 public:
  // `dom` is null only for a gradient record that belongs to no document.
  // A parent that is not an "svg" element must have its element object
  // already: parents are built before their children.
  explicit Element(const std::shared_ptr<dom::DOMElement>& dom = nullptr);

  // Makes an element object and binds it as its DOM element's `element`.
  // Every element object is made this way (a constructor cannot hand out
  // the shared pointer to itself).
  template <class T, class... A>
  static std::shared_ptr<T> create(A&&... args) {
    auto e = std::make_shared<T>(std::forward<A>(args)...);
    e->bindToDom();
    return e;
  }

  bool isLoaded = false;
  bool isDirty = false;

  std::shared_ptr<dom::DOMElement> get_dom() const { return dom_.lock(); }
  std::shared_ptr<dom::DOMElement> get_ownerSVG() const { return ownerSVG_.lock(); }
  void set_dom(const std::shared_ptr<dom::DOMElement>& d) { dom_ = d; }
  void set_ownerSVG(const std::shared_ptr<dom::DOMElement>& d) { ownerSVG_ = d; }

  // Called when the attribute `name` of the DOM element was set or
  // removed; the base keeps nothing to re-read.
  virtual void setAttribute(const std::string& name);

 protected:
  // For an element class's constructor: stores the element's kind on the
  // DOM element before the base constructors run (the elements below find
  // their owner svg element by it). A null DOM element is refused.
  static const std::shared_ptr<dom::DOMElement>& markedAs(const std::shared_ptr<dom::DOMElement>& dom,
                                                          ElementType kind);

 private:
  void bindToDom();

  std::weak_ptr<dom::DOMElement> dom_;
  std::weak_ptr<dom::DOMElement> ownerSVG_;
};

using ElementPtr = std::shared_ptr<Element>;

}  // namespace format::svg::element
