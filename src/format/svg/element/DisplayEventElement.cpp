/*
 * Connects an element's on... attributes, its DOM property handlers and its script listeners to
 * event dispatch, and holds the loading helpers shared by elements placed by a box. Loading or
 * changing an attribute stores a closure in _attributeEvents, and execEvent later picks the
 * handlers and calls them with the event record. The closures pass the attribute's text to the
 * document, which is reached through a weak link and may be gone. Handler keys carry the "on"
 * prefix, whereas listener lists are keyed by the bare event name.
 */
#include "format/svg/element/DisplayEventElement.h"

#include "format/gfx/GfxScriptSprite.h"
#include "format/svg/SVGData.h"
#include "format/svg/dom/DOMElement.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"

namespace format::svg::element {

DisplayEventElement::DisplayEventElement(const std::shared_ptr<SVGData>& svg, const std::shared_ptr<dom::DOMElement>& dom)
    : DisplayElement(dom), _attributeEvents(std::make_shared<rt::Record>()), svg_(svg) {}

AttributeReader& DisplayEventElement::reader() const {
  std::shared_ptr<SVGData> svg = getSVG();
  if (!svg || !svg->getAttrReader()) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return *svg->getAttrReader();
}

dom::DOMElement& DisplayEventElement::domElement() const {
  dom::DOMElementPtr d = get_dom();
  if (!d) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return *d;
}

rt::Xml& DisplayEventElement::node() const {
  dom::DOMElement& d = domElement();
  if (!d.xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return *d.xml;
}

bool DisplayEventElement::readWhenAttached(const std::string& name, double& member) {
  dom::DOMElementPtr d = get_dom();
  // A detached element leaves the member untouched and reports false, which lets the caller treat
  // the name as not handled.
  if (!d || !d->get_parentNode()) return false;
  member = reader().getFloat(d, name, 0);
  return true;
}

void DisplayEventElement::loadPlacement(Box box) {
  // Fetched first so that an element without a document throws before its matrix is replaced.
  AttributeReader& r = reader();
  matrixTransform = parentMatrixOr(std::make_shared<nme::geom::Matrix>());
  // The matrix is by now a copy of the parent's or a new one, so applying the element's own
  // transform cannot alter the parent.
  if (std::optional<std::string> t = node().get("transform")) r.applyTransform(matrixTransform, *t);
  box.x = r.getFloat(get_dom(), "x", 0);
  box.y = r.getFloat(get_dom(), "y", 0);
  box.width = r.getFloat(get_dom(), "width", 0);
  box.height = r.getFloat(get_dom(), "height", 0);
}

bool DisplayEventElement::reloadPlacement(const std::string& name, Box box) {
  // For a detached element this is false even though the name is known; width and height are read
  // in either case and report true.
  if (name == "x") return readWhenAttached("x", box.x);
  if (name == "y") return readWhenAttached("y", box.y);
  if (name != "width" && name != "height") return false;
  (name == "width" ? box.width : box.height) = reader().getFloat(get_dom(), name, 0);
  return true;
}

void DisplayEventElement::takeLabelOrId() {
  rt::Xml& x = node();
  // The test is for presence, so a label hides the id whatever its text.
  if (std::optional<std::string> label = x.get("inkscape:label")) {
    domElement().id = *label;
  } else if (std::optional<std::string> id = x.get("id")) {
    domElement().id = *id;
  }
}

void DisplayEventElement::load() {
  for (const char* a : EVENT_ATTRIBUTES) setEvent(a);
}

void DisplayEventElement::setEvent(const std::string& attribute) {
  dom::DOMElementPtr d = get_dom();
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Also the path for a removed attribute: its old handler is dropped here, and getEvent then
  // returns null for it.
  if (!d->xml->exists(attribute)) {
    _attributeEvents->remove(attribute);
    return;
  }
  // The closure holds the element weakly (the element holds the closure)
  // and reads the attribute's text each time it runs.
  std::weak_ptr<DisplayEventElement> self = std::static_pointer_cast<DisplayEventElement>(shared_from_this());
  _attributeEvents->set(attribute, rt::makeFunction(
                                       [self, attribute](rt::DynamicArgs args) {
                                         auto e = self.lock();
                                         // The closure can outlive its element, for instance when
                                         // a script kept the result of getEvent; it then does
                                         // nothing.
                                         if (!e) return rt::Dynamic();
                                         std::shared_ptr<SVGData> svg = e->getSVG();
                                         if (!svg) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
                                         std::shared_ptr<hlua::LuaLib> lua = svg->getLua();
                                         if (!lua) return rt::Dynamic();
                                         // Set before the text runs, so that the Lua code finds
                                         // the event record as "evt".
                                         lua->setVars(rt::makeRecord({{"evt", rt::arg(args, 0)}}));
                                         dom::DOMElementPtr d = e->get_dom();
                                         std::optional<std::string> text =
                                             d && d->xml ? d->xml->get(attribute) : std::nullopt;
                                         // The text is empty when the attribute has been removed
                                         // since the closure was made.
                                         svg->executeEvent(attribute, text);
                                         return rt::Dynamic();
                                       },
                                       1));
}

void DisplayEventElement::setAttribute(const std::string& name) {
  // Any name with this prefix is accepted, not just those in EVENT_ATTRIBUTES.
  if (!rt::StringTools::startsWith(name, "on")) return;
  setEvent(name);
  // execEvent prefers the property handler, so one left in place would keep hiding the attribute
  // that has just changed.
  if (dom::DOMElementPtr d = get_dom()) d->_staticEvents->remove(name);
}

bool DisplayEventElement::hasEvent(const std::string& event) const {
  // For "click" the two handler records are searched under "onclick", the listener lists under
  // "click".
  const std::string key = "on" + event;
  if (_attributeEvents->has(key)) return true;
  dom::DOMElementPtr d = get_dom();
  if (!d) return false;
  if (const rt::Dynamic* f = d->_staticEvents->find(key); f && !f->isNull()) return true;
  if (const rt::Dynamic* list = d->_events->find(event))
    if (rt::Array* a = list->asArray(); a && a->length() > 0) return true;
  return false;
}

bool DisplayEventElement::isFocusable() const {
  return hasEvent("focus") || hasEvent("focusin") || hasEvent("focusout");
}

bool DisplayEventElement::isVisible() const {
  // Without a sprite sink, as before the element is first drawn, the answer is false.
  auto* sink = dynamic_cast<gfx::GfxScriptSprite*>(iteratedWith.get());
  return sink && sink->getSprite() && sink->getSprite()->isVisible();
}

rt::Dynamic DisplayEventElement::getEvent(const std::string& attribute) const {
  const rt::Dynamic* f = _attributeEvents->find(attribute);
  return f ? *f : rt::Dynamic();
}

void DisplayEventElement::execEvent(const std::string& event, const rt::Dynamic& record) {
  // This check and the ones for the document and the DOM element stand outside the try block, so
  // their errors do reach the caller.
  if (record.isNull()) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Happens before the Lua check, so the record gets its type even when no handler can run.
  rt::Reflect::setField(record, "type", rt::Dynamic(event));
  std::shared_ptr<SVGData> svg = getSVG();
  if (!svg) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::shared_ptr<hlua::LuaLib> lua = svg->getLua();
  if (!lua) return;
  dom::DOMElementPtr d = get_dom();
  if (!d) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  lua->setVars(rt::makeRecord({{"this", d->self()}}));
  const std::string key = "on" + event;
  try {
    // An entry that exists but is null still takes this branch, so the attribute handler does not
    // run in its place.
    if (const rt::Dynamic* handler = d->_staticEvents->find(key)) {
      if (!handler->isNull()) (*handler)(record);
    } else if (const rt::Dynamic* handler = _attributeEvents->find(key); handler && !handler->isNull()) {
      (*handler)(record);
    }
    // Looked up after the property or attribute handler has run, so listeners which that handler
    // registered take part in this same dispatch.
    rt::Dynamic list = d->_events->get(event);
    if (rt::Array* a = list.asArray()) {
      // The live list: a listener may add or remove listeners as it runs.
      for (std::size_t i = 0; i < a->items.size(); ++i) {
        // The local copy keeps the function alive if the listener changes the list during its own
        // call. The size is read again on each pass, so a listener appended meanwhile runs too.
        rt::Dynamic f = a->items[i];
        f(record);
      }
    }
  } catch (const std::exception& e) {
    rt::trace(rt::Dynamic(std::string(e.what())),
              rt::PosInfos{"format.svg.element.DisplayEventElement", "execEvent", __LINE__, "DisplayEventElement"});
  }
}

QN_REGISTER_CLASS(DisplayEventElement, "format.svg.element.DisplayEventElement", DisplayElement) {
  c.ctorFn(DisplayEventElement::createByName<DisplayEventElement>, 2);
  c.prop("mSVG", &DisplayEventElement::getSVG, &DisplayEventElement::set_mSVG);
  // The methods above dereference this record without a check, hence notNull.
  c.field("_attributeEvents", &DisplayEventElement::_attributeEvents, rt::notNull);
  c.method("setAttribute", &DisplayEventElement::setAttribute);
  c.method("setEvent", &DisplayEventElement::setEvent);
  c.method("load", &DisplayEventElement::load);
  c.method("isFocusable", &DisplayEventElement::isFocusable);
  c.method("hasEvent", &DisplayEventElement::hasEvent);
  c.method("isVisible", &DisplayEventElement::isVisible);
  c.method("getEvent", &DisplayEventElement::getEvent);
  c.method("execEvent", &DisplayEventElement::execEvent);
  c.method("getSVG", &DisplayEventElement::getSVG);
}

}  // namespace format::svg::element
