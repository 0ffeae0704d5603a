#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Object.h"

namespace rt {

// Node kinds; the numbers are part of the scripting API.
enum class XmlType : int {
  Element = 0,
  PCData = 1,
  CData = 2,
  Comment = 3,
  DocType = 4,
  ProcessingInstruction = 5,
  Document = 6,
};

// One node of an XML tree. Elements and documents hold children; a node has
// at most one parent, and adding it elsewhere moves it.
//
// Text model: parsing follows XML 1.0 for a non-validating processor
// (references decoded, the internal subset's entities expanded, attribute
// values and line ends normalised); the DocType node keeps its declaration
// as written, so that its entity declarations can still be read. The printer
// escapes what needs it, so parse(print(x)) gives back the same tree.
class Xml : public Object {
  QN_OBJECT(Xml)
 public:
  using Ptr = std::shared_ptr<Xml>;

  static constexpr int Element = 0;
  static constexpr int PCData = 1;
  static constexpr int CData = 2;
  static constexpr int Comment = 3;
  static constexpr int DocType = 4;
  static constexpr int ProcessingInstruction = 5;
  static constexpr int Document = 6;

  // A document holding every top-level node of the text: the root element
  // and the declarations, comments, processing instructions and white space
  // around it. Text that is not well-formed XML throws an rt::Error naming
  // the line and column.
  static Ptr parse(std::string_view text);
  // A document holding the nodes of a piece of content (what may stand
  // between a start and an end tag: text, elements, comments, CDATA and
  // processing instructions, any number at the top, or nothing), read by
  // the same rules; for markup made from a tag name or an entity's text.
  static Ptr parseFragment(std::string_view text);

  static Ptr createElement(std::string name);
  static Ptr createPCData(std::string text);
  static Ptr createCData(std::string text);
  static Ptr createComment(std::string text);
  static Ptr createDocType(std::string text);
  static Ptr createProcessingInstruction(std::string text);
  static Ptr createDocument();

  explicit Xml(XmlType type) : type_(type) {}
  ~Xml() override;
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;

  XmlType type() const { return type_; }
  int get_nodeType() const { return static_cast<int>(type_); }

  // Element name; other kinds fail with "Bad node type, expected Element ...".
  const std::string& get_nodeName() const;
  std::string set_nodeName(std::string name);
  // Content of the other kinds; elements and documents fail.
  const std::string& get_nodeValue() const;
  std::string set_nodeValue(std::string value);

  Ptr get_parent() const;

  // Attributes of an element, in document order.
  std::optional<std::string> get(std::string_view name) const;
  void set(std::string_view name, std::string value);
  bool exists(std::string_view name) const;
  void remove(std::string_view name);
  std::vector<std::string> attributes() const;

  // Children of an element or document. Adding or inserting a node detaches
  // it from its previous parent first.
  void addChild(const Ptr& child);
  void insertChild(const Ptr& child, int pos);
  bool removeChild(const Ptr& child);
  const std::vector<Ptr>& children() const;
  Ptr firstChild() const;
  Ptr firstElement() const;
  std::vector<Ptr> elements() const;
  std::vector<Ptr> elementsNamed(std::string_view name) const;

  // Compact print: nothing added between nodes, attributes in their order.
  // A document's print is UTF-8, or ASCII with character references where
  // its declaration names US-ASCII or ISO-8859-1; a declaration naming what
  // the print cannot be written in loses its encoding.
  std::string toString() const override;

 private:
  void requireElement() const;
  void requireContainer() const;
  void requireValue() const;
  static bool holds(const Xml& top, const Xml& node);
  std::vector<std::pair<std::string, std::string>>::const_iterator findAttr(std::string_view name) const;

  XmlType type_;
  std::string name_;  // element name, or the content of the other kinds
  std::vector<std::pair<std::string, std::string>> attrs_;
  std::vector<Ptr> children_;
  Xml* parent_ = nullptr;  // cleared when the parent lets go

  friend class XmlParser;
};

}  // namespace rt
