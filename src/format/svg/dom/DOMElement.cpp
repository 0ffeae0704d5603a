/*
 * Implements the nodes scripts work on, keeping the DOM links, the XML tree and the listener
 * records in step. Attribute edits and appends change the data first and then send a notice on
 * _event, which orphans skip. Listener and handler changes take another path: they are stored in
 * _events or _staticEvents and reported straight to the SVGData of the element object. Geometry is
 * not stored here but asked of the element object on each read. The registration block at the end
 * maps all this to script properties and methods.
 */
#include "format/svg/dom/DOMElement.h"

#include <algorithm>

#include "format/svg/SVGEvent.h"
#include "format/svg/SVGData.h"
#include "format/svg/element/DisplayElement.h"
#include "format/svg/element/DisplayEventElement.h"
#include "format/svg/element/Text.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/StringTools.h"

namespace format::svg::dom {

namespace {
// The dispatcher of a DOM element's change notices: the document's handling
// runs inside the DOM operation, and its failure is that operation's
// failure.
class NoticeDispatcher : public nme::events::EventDispatcher {
 protected:
  void nmeReportListenerError(std::exception_ptr error) override { std::rethrow_exception(error); }
};
}  // namespace

// Links upward only. The parent's child list is filled by create, because no shared pointer to
// this element exists until construction is done. A root gets level 0, a child its parent's level
// plus one.
DOMElement::DOMElement(Key, const DOMElementPtr& parent, rt::Xml::Ptr node, bool orphan)
    : _event(std::make_shared<NoticeDispatcher>()),
      _events(std::make_shared<rt::Record>()),
      _staticEvents(std::make_shared<rt::Record>()),
      xml(std::move(node)),
      parentDOM(parent),
      children(std::make_shared<rt::Array>()),
      isOrphan(orphan),
      _level(parent ? parent->_level + 1 : 0) {}

DOMElementPtr DOMElement::create(const DOMElementPtr& parent, rt::Xml::Ptr xml, bool isOrphan) {
  // make_shared needs a public constructor; the Key argument marks it as meant for create.
  auto e = std::make_shared<DOMElement>(Key{}, parent, std::move(xml), isOrphan);
  if (parent) parent->children->push(rt::Dynamic::fromObject(e));
  return e;
}

// The null check for the XML node, run before the attribute operations use it. It returns a const
// reference, so writers go on to use xml itself.
const rt::Xml& DOMElement::node() const {
  if (!xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  return *xml;
}

std::string DOMElement::get_nodeName() const { return node().get_nodeName(); }

bool DOMElement::hasAttribute(const std::string& name) const { return node().exists(name); }

std::optional<std::string> DOMElement::getAttribute(const std::string& name) const { return node().get(name); }

void DOMElement::setAttribute(const std::string& name, const rt::Dynamic& value) {
  const rt::Xml& n = node();
  if (value.isNull())
    throw rt::Error("Invalid value for <" + n.get_nodeName() + "> attribute " + name + "=\"null\"");
  std::string text = value.toString();
  // Setting "10" over "10" ends here, with no write and no notice. A missing value never equals a
  // text, so an attribute for which get gives none is written even when the new text is empty.
  if (n.get(name) == text) return;
  xml->set(name, std::move(text));
  dispatchAttributeChangeEvent(name);
}

void DOMElement::setAttributeNS(const rt::Dynamic&, const std::string& name, const rt::Dynamic& value) {
  // The value is made text first, as a namespaced set hands on text; null
  // still fails as in setAttribute.
  setAttribute(name, value.isNull() ? value : rt::Dynamic(value.toString()));
}

void DOMElement::removeAttribute(const std::string& name) {
  // Called only for its null check.
  node();
  xml->remove(name);
  dispatchAttributeChangeEvent(name);
}

namespace {
// Renumbers a whole subtree after a move: an element put under a level 2 parent becomes 3, its
// children 4. The recursion has no end test of its own and relies on the elements forming a tree.
void setLevels(DOMElement& e, int level) {
  e._level = level;
  for (const rt::Dynamic& c : e.children->items)
    if (auto child = c.as<DOMElement>()) setLevels(*child, level + 1);
}
}  // namespace

// The elements stay a tree: neither an element nor an ancestor of it can
// become its child.
void DOMElement::refuseInside(DOMElementPtr parent, const DOMElement& child) {
  // Starts with the parent itself, then climbs to the root. With A above B above C, adding A to C
  // visits C, B and then A, where it raises. A null parent passes.
  for (; parent; parent = parent->get_parentNode())
    if (parent.get() == &child) throw rt::Error("Bad node: a node cannot be added inside itself");
}

void DOMElement::appendChild(const rt::Dynamic& value) {
  if (value.isNull()) return;
  DOMElementPtr child = value.as<DOMElement>();
  if (!child) throw rt::Error("Unknown child type");
  // Everything is checked before anything moves, so a refused append
  // leaves both trees as they were.
  refuseInside(std::static_pointer_cast<DOMElement>(shared_from_this()), *child);
  if (!child->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  node();
  if (xml->type() != rt::XmlType::Element && xml->type() != rt::XmlType::Document)
    throw rt::Error("Bad node type, expected Element or Document but found " + std::to_string(xml->get_nodeType()));

  // A moved element leaves its old parent: one node, one place in the tree.
  if (DOMElementPtr old = child->get_parentNode()) old->children->remove(value);
  child->parentDOM = std::static_pointer_cast<DOMElement>(shared_from_this());
  setLevels(*child, _level + 1);
  children->push(value);
  xml->addChild(child->xml);
  // Sent last, so that listeners see both trees already updated. This element's flag decides, not
  // the child's, and the child's flag is not changed here. If a listener fails, the error reaches
  // the caller with the move already made.
  if (!isOrphan) dispatchChange("added", value);
}

void DOMElement::addEventListener(const rt::Dynamic& type, const rt::Dynamic& listener, bool) {
  if (type.isNull() || listener.isNull()) return;
  // Types are folded to lower case, so "Click" and "click" share one list. Because a `use` copy
  // shares _events with its source, a listener added through one is seen by both.
  std::string key = rt::StringTools::toLowerCase(type.toString());
  rt::Dynamic list = _events->get(key);
  rt::Array* a = list.asArray();
  if (a) {
    // A listener already in the list for this type is neither added again nor reported.
    for (const rt::Dynamic& f : a->items)
      if (rt::Reflect::compareMethods(f, listener)) return;
  } else {
    list = rt::makeArray();
    a = list.asArray();
    // Stored before the push below; the record and the local pointer refer to the same array.
    _events->set(key, list);
  }
  a->push(listener);
  dispatchPropertyChange(key);
}

void DOMElement::removeEventListener(const rt::Dynamic& type, const rt::Dynamic& listener, bool) {
  if (type.isNull() || listener.isNull()) return;
  std::string key = rt::StringTools::toLowerCase(type.toString());
  // The raw pointer stays usable because _events still holds the array.
  rt::Array* a = _events->get(key).asArray();
  if (!a) return;
  auto it = std::find_if(a->items.begin(), a->items.end(),
                         [&](const rt::Dynamic& f) { return rt::Reflect::compareMethods(f, listener); });
  if (it == a->items.end()) return;
  // The array stays under its key even when it becomes empty, and a later addEventListener fills
  // it again.
  a->items.erase(it);
  dispatchPropertyChange(key);
}

namespace {
// A null element gives null here too, so callers treat a missing element object like one of
// another kind.
element::DisplayElement* displayElement(const std::shared_ptr<element::Element>& e) {
  return dynamic_cast<element::DisplayElement*>(e.get());
}
element::Text* textElement(const std::shared_ptr<element::Element>& e) {
  return dynamic_cast<element::Text*>(e.get());
}
}  // namespace

rt::Dynamic DOMElement::get_x() const {
  auto* d = displayElement(element);
  return d ? d->getDOMX() : rt::Dynamic();
}
rt::Dynamic DOMElement::get_y() const {
  auto* d = displayElement(element);
  return d ? d->getDOMY() : rt::Dynamic();
}
rt::Dynamic DOMElement::get_width() const {
  auto* d = displayElement(element);
  return d ? d->getDOMWidth() : rt::Dynamic();
}
rt::Dynamic DOMElement::get_height() const {
  auto* d = displayElement(element);
  return d ? d->getDOMHeight() : rt::Dynamic();
}
rt::Dynamic DOMElement::getBBox() const {
  auto* d = displayElement(element);
  return d ? d->getBBox() : rt::Dynamic();
}
int DOMElement::get_offsetWidth() const {
  auto* t = textElement(element);
  return t ? t->getDOMOffsetWidth() : 0;
}
int DOMElement::get_offsetHeight() const {
  auto* t = textElement(element);
  return t ? t->getDOMOffsetHeight() : 0;
}

rt::Dynamic DOMElement::getEvent(const std::string& name) const {
  // find tells a stored null from a missing key. After a script sets onclick to null, this returns
  // null and the handler from the element's attribute is not consulted.
  if (const rt::Dynamic* f = _staticEvents->find(name)) return *f;
  auto* e = dynamic_cast<element::DisplayEventElement*>(element.get());
  return e ? e->getEvent(name) : rt::Dynamic();
}

rt::Dynamic DOMElement::setStaticEvent(const std::string& name, const rt::Dynamic& handler) {
  // Stored before the notice, so that a getEvent call made while it is handled gives the new
  // handler. The name is used as given, without the lower-casing that listener types get.
  _staticEvents->set(name, handler);
  dispatchPropertyChange(name);
  return handler;
}

// Reports a listener or handler change to the SVG data. The name is either an event type such as
// "click" or a handler property such as "onclick", depending on the caller.
void DOMElement::dispatchPropertyChange(const std::string& name) {
  // Only event-handling elements react to listeners and handlers.
  auto* e = dynamic_cast<element::DisplayEventElement*>(element.get());
  // The change has already been recorded by then; it just goes unreported.
  if (!e) return;
  std::shared_ptr<SVGData> svg = e->getSVG();
  if (!svg) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  svg->propertyChange(std::static_pointer_cast<DOMElement>(shared_from_this()), name);
}

void DOMElement::dispatchAttributeChangeEvent(const std::string& name) {
  // Orphans are edited silently: the XML changes, but no notice goes out.
  if (isOrphan) return;
  dispatchChange("change", rt::Dynamic(name));
}

// The target depends on the type: the attribute's name for "change", the appended child for
// "added". The event also carries this element.
void DOMElement::dispatchChange(const std::string& type, const rt::Dynamic& target) {
  _event->dispatchEvent(std::make_shared<SVGEvent>(type, target, self()));
}

std::string DOMElement::toString() const {
  if (!id || id->empty()) return "DOMElement";
  return "DOMElement " + *id;
}

QN_REGISTER_CLASS(DOMElement, "format.svg.dom.DOMElement", rt::Object) {
  // Construction from scripts goes through create, so the new element also joins its parent's
  // children.
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr {
        return DOMElement::create(rt::arg(a, 0).as<DOMElement>(), rt::arg(a, 1).as<rt::Xml>(), rt::arg(a, 2).asBool());
      },
      3);
  c.field("id", &DOMElement::id);
  c.field("type", &DOMElement::type);
  // These three are dereferenced without a check throughout the class, so scripts may not set them
  // to null.
  c.field("_event", &DOMElement::_event, rt::notNull);
  c.field("_events", &DOMElement::_events, rt::notNull);
  c.field("_staticEvents", &DOMElement::_staticEvents, rt::notNull);
  c.field("xml", &DOMElement::xml);
  c.field("element", &DOMElement::element);
  c.field("referrers", &DOMElement::referrers);
  // Needs its own accessors because the link is weak: reading locks it and gives null once the
  // parent is gone.
  c.propFn(
      "parentDOM", [](rt::Object* o) { return rt::Dynamic::fromObject(static_cast<DOMElement*>(o)->parentDOM.lock()); },
      [](rt::Object* o, const rt::Dynamic& v) {
        // Keeps the parent chain free of loops, which the climb in refuseInside needs in order to
        // end.
        DOMElement::refuseInside(v.as<DOMElement>(), *static_cast<DOMElement*>(o));
        // Changes the upward link alone. Child lists, levels and the XML tree stay as they are;
        // appendChild is the call that moves all of them.
        static_cast<DOMElement*>(o)->parentDOM = v.as<DOMElement>();
        return rt::Dynamic::fromObject(v.as<DOMElement>());
      });
  c.field("children", &DOMElement::children);
  c.field("isOrphan", &DOMElement::isOrphan);
  // Read-only to scripts, as the level is derived from the position in the tree and kept by
  // setLevels.
  c.field("_level", &DOMElement::_level, rt::readOnly);
  c.prop("parentNode", &DOMElement::get_parentNode);
  c.prop("nodeName", &DOMElement::get_nodeName);
  c.prop("childNodes", &DOMElement::get_childNodes);
  c.prop("x", &DOMElement::get_x);
  c.prop("y", &DOMElement::get_y);
  c.prop("width", &DOMElement::get_width);
  c.prop("height", &DOMElement::get_height);
  c.prop("offsetWidth", &DOMElement::get_offsetWidth);
  c.prop("offsetHeight", &DOMElement::get_offsetHeight);
  c.method("get_xml", &DOMElement::get_xml);
  c.method("get_parentNode", &DOMElement::get_parentNode);
  c.method("get_nodeName", &DOMElement::get_nodeName);
  c.method("get_childNodes", &DOMElement::get_childNodes);
  c.method("hasAttribute", &DOMElement::hasAttribute);
  c.method("hasAttributeNS", &DOMElement::hasAttributeNS);
  c.method("removeAttribute", &DOMElement::removeAttribute);
  c.method("removeAttributeNS", &DOMElement::removeAttributeNS);
  c.method("setAttribute", &DOMElement::setAttribute);
  c.method("addEventListener", &DOMElement::addEventListener);
  c.method("removeEventListener", &DOMElement::removeEventListener);
  c.method("setAttributeNS", &DOMElement::setAttributeNS);
  c.method("getAttribute", &DOMElement::getAttribute);
  c.method("getAttributeNS", &DOMElement::getAttributeNS);
  c.method("appendChild", &DOMElement::appendChild);
  c.method("get_x", &DOMElement::get_x);
  c.method("get_y", &DOMElement::get_y);
  c.method("get_width", &DOMElement::get_width);
  c.method("get_height", &DOMElement::get_height);
  c.method("get_offsetWidth", &DOMElement::get_offsetWidth);
  c.method("get_offsetHeight", &DOMElement::get_offsetHeight);
  c.method("getBBox", &DOMElement::getBBox);
  c.method("getEvent", &DOMElement::getEvent);
  c.method("setStaticEvent", &DOMElement::setStaticEvent);
  // The twelve handler properties: reading one gives getEvent of its name,
  // writing one stores the handler (also null) under its name.
  for (const char* name : DOMElement::HANDLER_NAMES) {
    // Each lambda captures its own copy of the name, as they outlive this loop. For "onclick" the
    // loop makes the property onclick and the methods get_onclick, with no argument, and
    // set_onclick, with one.
    std::string n = name;
    c.propFn(
        n, [n](rt::Object* o) { return static_cast<DOMElement*>(o)->getEvent(n); },
        [n](rt::Object* o, const rt::Dynamic& h) { return static_cast<DOMElement*>(o)->setStaticEvent(n, h); });
    c.methodFn("get_" + n, 0, [n](rt::Object* o, rt::DynamicArgs) {
      return static_cast<DOMElement*>(o)->getEvent(n);
    });
    c.methodFn("set_" + n, 1, [n](rt::Object* o, rt::DynamicArgs a) {
      return static_cast<DOMElement*>(o)->setStaticEvent(n, rt::arg(a, 0));
    });
  }
  c.method("dispatchAttributeChangeEvent", &DOMElement::dispatchAttributeChangeEvent);
  c.method("dispatchPropertyChange", &DOMElement::dispatchPropertyChange);
  c.method("toString", &DOMElement::toString);
}

}  // namespace format::svg::dom
