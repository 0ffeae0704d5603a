/*
 * Gives scripts their way into a document: it takes the root element from the SVG data, searches
 * the tree below it by id, and makes new elements that belong to no tree yet. New elements start
 * as orphans, so they send no change notices of their own while that flag is set. They enter the
 * tree through DOMElement::appendChild.
 */
#include "format/svg/dom/DOMDocument.h"

#include <cctype>

#include "format/svg/SVGData.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace format::svg::dom {

DOMDocument::DOMDocument(const std::shared_ptr<SVGData>& document) {
  if (!document) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  root = document->getRoot();
}

DOMElementPtr DOMDocument::getElementById(const std::optional<std::string>& id) const {
  if (root && root->id == id) return root;
  // A null root also ends up here, and findChildInGroup raises the null-object error for it.
  return findChildInGroup(root, id);
}

DOMElementPtr DOMDocument::findChildInGroup(const DOMElementPtr& group, const std::optional<std::string>& id) const {
  if (!group) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  for (const rt::Dynamic& entry : group->children->items) {
    DOMElementPtr child = entry.as<DOMElement>();
    if (!child) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    if (child->id == id) return child;
    // The child was compared above, so a foreign object can itself be found; only its subtree is
    // skipped. A child with no type set is searched like the others.
    if (child->type != ElementType::elmForeignObject)
      if (DOMElementPtr found = findChildInGroup(child, id)) return found;
  }
  return nullptr;
}

namespace {
// An XML name (ASCII letters, digits and "_:.-", or any byte of a non-ASCII
// character; not starting with a digit, "." or "-").
bool isXmlName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Made unsigned because isalpha and isdigit are undefined for negative values, and so that
    // bytes of non-ASCII characters compare as 0x80 or more.
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool start = std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
    // "a-1" passes, while "1a" and "-a" fail at index 0.
    if (i == 0 ? !start : !(start || std::isdigit(c) || c == '.' || c == '-')) return false;
  }
  return true;
}
}  // namespace

DOMElementPtr DOMDocument::createElement(const std::string& tagName) const {
  // The name is a name: markup in it (attributes, handlers) is refused
  // rather than parsed into the new element.
  if (!isXmlName(tagName)) throw rt::Error("Invalid element name: " + tagName);
  return DOMElement::create(nullptr, rt::Xml::createElement(tagName), true);
}

DOMElementPtr DOMDocument::createTextNode(const std::string& text) const {
  rt::Xml::Ptr doc = rt::Xml::parseFragment(text);
  rt::Xml::Ptr node = doc->firstChild();
  // Taken out of the parsed fragment so that the node has no XML parent. Without a node, the
  // element is still made, but its attribute calls raise.
  if (node) doc->removeChild(node);
  return DOMElement::create(nullptr, node, true);
}

QN_REGISTER_CLASS(DOMDocument, "format.svg.dom.DOMDocument", rt::Object) {
  c.ctor<std::shared_ptr<SVGData>>();
  c.field("root", &DOMDocument::root);
  c.prop("documentElement", &DOMDocument::get_documentElement);
  c.method("get_documentElement", &DOMDocument::get_documentElement);
  c.method("findChildInGroup", &DOMDocument::findChildInGroup);
  c.method("getElementById", &DOMDocument::getElementById);
  c.method("createElement", &DOMDocument::createElement);
  c.method("createElementNS", &DOMDocument::createElementNS);
  c.method("createTextNode", &DOMDocument::createTextNode);
}

}  // namespace format::svg::dom
