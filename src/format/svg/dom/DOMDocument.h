#pragma once

#include <memory>
#include <optional>
#include <string>

#include "format/svg/dom/DOMElement.h"
#include "rt/Object.h"

namespace format::svg {
class SVGData;
}

namespace format::svg::dom {

// The entry object of a document's object model, the `document` scripts
// see: the root DOM element, lookup by id, and new detached elements and
// text nodes made from markup.
class DOMDocument : public rt::Object {
  QN_OBJECT(DOMDocument)
 public:
  // Takes the document's root; a null document is a null-object failure.
  explicit DOMDocument(const std::shared_ptr<SVGData>& document);

  DOMElementPtr root;

  DOMElementPtr get_documentElement() const { return root; }
  // Pre-order, the root first. Null ids match null ids.
  DOMElementPtr getElementById(const std::optional<std::string>& id) const;
  // The first descendant of `group` with the id; the group itself is not
  // compared, and nothing below a foreign object is searched.
  DOMElementPtr findChildInGroup(const DOMElementPtr& group, const std::optional<std::string>& id) const;

  // New detached elements: no parent, XML node without parent, orphan. The
  // tag name must be an XML name.
  DOMElementPtr createElement(const std::string& tagName) const;
  DOMElementPtr createElementNS(const rt::Dynamic& ns, const std::string& qualifiedName) const {
    return createElement(qualifiedName);
  }
  // Over the first node parsed from the text (none for the empty text).
  DOMElementPtr createTextNode(const std::string& text) const;
};

using DOMDocumentPtr = std::shared_ptr<DOMDocument>;

}  // namespace format::svg::dom
