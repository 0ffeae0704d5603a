/*
 * Keeps an XML tree, edits it and writes it back as text; reading text is left to XmlParser. A
 * node owns its children through shared pointers and refers to its parent by a plain pointer, so
 * insertChild, removeChild and the destructor have to keep both ends in step. One string, name_,
 * holds an element's name or another node's value, and the require methods check the node type
 * before a member is used. toString first settles from the XML declaration how characters past
 * ASCII are written, then walks the tree with a stack of its own. The registration at the end
 * offers all this to scripts.
 */
#include "rt/Xml.h"

#include <algorithm>
#include <cctype>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"
#include "rt/XmlParser.h"

namespace rt {

namespace {

// Ends the message with the type's number: a Document where an element is needed gives "Bad node
// type, expected Element but found 6".
[[noreturn]] void badType(const char* expected, XmlType found) {
  throw Error(std::string("Bad node type, ") + expected + std::to_string(static_cast<int>(found)));
}

// Writes s escaped; with asciiOnly, each character past ASCII as a
// character reference, for a declared encoding that cannot hold it.
// The code point of the UTF-8 character at s[0] and its length n, or n = 0.
unsigned decodeUtf8(std::string_view s, size_t& n) {
  auto c = static_cast<unsigned char>(s[0]);
  n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  // Sets n and returns 0 in one step; callers must look at n, since 0 is also a code point.
  if (n == 0 || n > s.size()) return n = 0;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives 3, then 3 << 6 | 0x29 = 233.
  unsigned cp = c & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return n = 0;
    cp = cp << 6 | (b & 0x3F);
  }
  return cp;
}

// Copies unchanged text in runs: start marks the first byte not yet written, and each replacement
// first flushes the bytes from start to i. A text with nothing to escape is thus one append at the
// end.
void escapeInto(std::string& out, std::string_view s, bool attribute, bool asciiOnly) {
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (asciiOnly && static_cast<unsigned char>(s[i]) >= 0x80) {
      size_t n = 0;
      unsigned cp = decodeUtf8(s.substr(i), n);
      if (n == 0) continue;  // not UTF-8: copied as it is
      out.append(s.data() + start, i - start);
      out += "&#" + std::to_string(cp) + ";";
      // Steps to the character's last byte, as the loop adds one more. "é" at 4 takes bytes 4 and
      // 5: i becomes 5, start 6, and "&#233;" is written.
      i += n - 1;
      start = i + 1;
      continue;
    }
    const char* rep = nullptr;
    switch (s[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = attribute ? "&quot;" : nullptr; break;
      // A parser turns these into a space in attribute values, and a CR
      // into LF in text: a reference keeps them.
      case '\t': rep = attribute ? "&#9;" : nullptr; break;
      case '\n': rep = attribute ? "&#10;" : nullptr; break;
      case '\r': rep = "&#13;"; break;
      default: break;
    }
    if (rep) {
      out.append(s.data() + start, i - start);
      out += rep;
      start = i + 1;
    }
  }
  out.append(s.data() + start, s.size() - start);
}

bool hasWide(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether a character past ASCII stands where no reference can write it:
// in a name, comment, CDATA section, processing instruction or DocType.
bool wideInMarkup(const Xml& root) {
  // An explicit stack keeps a deep tree from using up the call stack. The order of the visits does
  // not matter, as one hit settles the answer.
  std::vector<const Xml*> stack{&root};
  while (!stack.empty()) {
    const Xml* n = stack.back();
    stack.pop_back();
    switch (n->type()) {
      case XmlType::Element:
        if (hasWide(n->get_nodeName())) return true;
        // Only attribute names are looked at: their values can carry references.
        for (const std::string& a : n->attributes()) {
          if (hasWide(a)) return true;
        }
        break;
      // Text can carry references, and a document has no value to ask for: get_nodeValue would
      // throw on it.
      case XmlType::PCData:
      case XmlType::Document: break;
      default:
        if (hasWide(n->get_nodeValue())) return true;
        break;
    }
    if (n->type() == XmlType::Element || n->type() == XmlType::Document) {
      for (const auto& c : n->children()) stack.push_back(c.get());
    }
  }
  return false;
}

// The place of the encoding pseudo-attribute in an XML declaration's text
// (from the space before it to its closing quote) and its value.
struct EncodingDecl {
  size_t from = std::string::npos, to = 0;
  std::string name;
};

// On a declaration without a complete encoding="..." part, from stays npos, which is how the
// caller tells. For xml version="1.0" encoding="UTF-16" it gives from 17, to 35 and the name
// UTF-16.
EncodingDecl findEncoding(std::string_view decl) {
  EncodingDecl e;
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return e;
  // 8 is the length of "encoding".
  size_t p = at + 8;
  auto skip = [&] {
    while (p < decl.size() && (decl[p] == ' ' || decl[p] == '\t' || decl[p] == '\n' || decl[p] == '\r')) ++p;
  };
  skip();
  if (p >= decl.size() || decl[p] != '=') return e;
  ++p;
  skip();
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return e;
  // The closing quote has to be the same kind as the opening one.
  size_t close = decl.find(decl[p], p + 1);
  if (close == std::string_view::npos) return e;
  e.name = std::string(decl.substr(p + 1, close - p - 1));
  e.to = close + 1;
  // Moves back over the white space in front, so that cutting from..to out leaves no gap: the
  // example above becomes xml version="1.0".
  e.from = at;
  while (e.from > 0 && (decl[e.from - 1] == ' ' || decl[e.from - 1] == '\t' || decl[e.from - 1] == '\n' || decl[e.from - 1] == '\r')) --e.from;
  return e;
}

bool sameNameNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts are needed since toupper is undefined for negative values other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool isXmlDeclaration(const Xml& n) {
  if (n.type() != XmlType::ProcessingInstruction) return false;
  const std::string& v = n.get_nodeValue();
  // White space must follow "xml"; otherwise an instruction such as xml-stylesheet would pass for
  // a declaration.
  return v.size() > 3 && v.compare(0, 3, "xml") == 0 && (v[3] == ' ' || v[3] == '\t' || v[3] == '\n' || v[3] == '\r');
}

}  // namespace

Xml::Ptr Xml::parse(std::string_view text) { return XmlParser::parse(text); }
Xml::Ptr Xml::parseFragment(std::string_view text) { return XmlParser::parseFragment(text); }

namespace {
// The type decides which setter gets the value, as each setter throws for the wrong type. A
// document takes neither, so its value is dropped.
Xml::Ptr make(XmlType type, std::string value) {
  auto x = std::make_shared<Xml>(type);
  if (type == XmlType::Element) x->set_nodeName(std::move(value));
  else if (type != XmlType::Document) x->set_nodeValue(std::move(value));
  return x;
}
}  // namespace

Xml::Ptr Xml::createElement(std::string name) { return make(XmlType::Element, std::move(name)); }
Xml::Ptr Xml::createPCData(std::string text) { return make(XmlType::PCData, std::move(text)); }
Xml::Ptr Xml::createCData(std::string text) { return make(XmlType::CData, std::move(text)); }
Xml::Ptr Xml::createComment(std::string text) { return make(XmlType::Comment, std::move(text)); }
Xml::Ptr Xml::createDocType(std::string text) { return make(XmlType::DocType, std::move(text)); }
Xml::Ptr Xml::createProcessingInstruction(std::string text) {
  return make(XmlType::ProcessingInstruction, std::move(text));
}
Xml::Ptr Xml::createDocument() { return make(XmlType::Document, {}); }

// Releases the subtree without recursion, so that dropping a very deep tree
// cannot overflow the stack.
Xml::~Xml() {
  std::vector<Ptr> pending = std::move(children_);
  // Children that someone else still holds live on as roots, so their pointer to this dying node
  // must be cleared first.
  for (auto& c : pending) c->parent_ = nullptr;
  while (!pending.empty()) {
    Ptr c = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means that only c holds the node and it dies at the end of this round. Its
    // children move to pending first, so its own destructor finds none and goes no deeper. A node
    // held elsewhere keeps its subtree whole.
    if (c.use_count() == 1) {
      for (auto& g : c->children_) {
        g->parent_ = nullptr;
        pending.push_back(std::move(g));
      }
      c->children_.clear();
    }
  }
}

void Xml::requireElement() const {
  if (type_ != XmlType::Element) badType("expected Element but found ", type_);
}

void Xml::requireContainer() const {
  if (type_ != XmlType::Element && type_ != XmlType::Document) {
    badType("expected Element or Document but found ", type_);
  }
}

void Xml::requireValue() const {
  // Elements and documents hold their text in their children.
  if (type_ == XmlType::Element)
    throw Error(std::string("Bad node type, an Element (0) has no nodeValue: its text is in its children"));
  if (type_ == XmlType::Document)
    throw Error(std::string("Bad node type, a Document (6) has no nodeValue: its text is in its children"));
}

const std::string& Xml::get_nodeName() const {
  requireElement();
  return name_;
}

// Returns the name that was set, so an assignment through the property has a value.
std::string Xml::set_nodeName(std::string name) {
  requireElement();
  name_ = name;
  return name;
}

const std::string& Xml::get_nodeValue() const {
  requireValue();
  return name_;
}

std::string Xml::set_nodeValue(std::string value) {
  requireValue();
  name_ = value;
  return value;
}

Xml::Ptr Xml::get_parent() const {
  // Makes an owning pointer from the plain one. This needs the parent itself to be owned by a
  // shared pointer, as the nodes from the create functions are.
  return parent_ ? std::static_pointer_cast<Xml>(parent_->shared_from_this()) : nullptr;
}

// Compares names exactly, case included, and searches in the order the attributes were added,
// which is also the order toString writes them in.
std::vector<std::pair<std::string, std::string>>::const_iterator Xml::findAttr(std::string_view name) const {
  return std::find_if(attrs_.begin(), attrs_.end(), [&](const auto& a) { return a.first == name; });
}

// An absent attribute gives an empty optional, which differs from an attribute set to "".
std::optional<std::string> Xml::get(std::string_view name) const {
  requireElement();
  auto it = findAttr(name);
  if (it == attrs_.end()) return std::nullopt;
  return it->second;
}

void Xml::set(std::string_view name, std::string value) {
  requireElement();
  auto it = findAttr(name);
  if (it == attrs_.end()) attrs_.emplace_back(std::string(name), std::move(value));
  else attrs_[it - attrs_.begin()].second = std::move(value);
}

bool Xml::exists(std::string_view name) const {
  requireElement();
  return findAttr(name) != attrs_.end();
}

void Xml::remove(std::string_view name) {
  requireElement();
  auto it = findAttr(name);
  if (it != attrs_.end()) attrs_.erase(it);
}

std::vector<std::string> Xml::attributes() const {
  requireElement();
  std::vector<std::string> names;
  names.reserve(attrs_.size());
  for (auto& a : attrs_) names.push_back(a.first);
  return names;
}

// Whether node is top or lies under it. The walk goes up from node and
// down through top's subtree by turns, so it costs the shorter of the two:
// a chain built one addChild at a time, from either end, stays linear.
bool Xml::holds(const Xml& top, const Xml& node) {
  if (&top == &node) return true;
  // A leaf holds nothing but itself, so adding a fresh node without children never walks the tree.
  if (top.children_.empty()) return false;
  const Xml* up = node.parent_;
  std::vector<std::pair<const Xml*, size_t>> down{{&top, 0}};
  for (;;) {
    // The way up ended at the root without meeting top, so node lies outside it.
    if (!up) return false;
    if (up == &top) return true;
    up = up->parent_;
    // The whole subtree was seen without meeting node.
    if (down.empty()) return false;
    auto& [n, next] = down.back();
    if (next == n->children_.size()) {
      down.pop_back();
      continue;
    }
    // next moves on before the push, so that this level resumes at the following sibling once the
    // child's subtree is done.
    const Xml* c = n->children_[next++].get();
    if (c == &node) return true;
    if (!c->children_.empty()) down.push_back({c, 0});  // invalidates n/next
  }
}

// If child is already the last parent's own, the size taken here is one too high after its
// removal; insertChild clamps it back to the end.
void Xml::addChild(const Ptr& child) { insertChild(child, static_cast<int>(children_.size())); }

// Moves child here from wherever it was. The checks all come before it is detached, so a refused
// call leaves both trees as they were.
void Xml::insertChild(const Ptr& child, int pos) {
  requireContainer();
  if (!child) throwNullReference();
  if (holds(*child, *this)) throw Error("Bad node: a node cannot be added inside itself");
  Ptr keep = child;  // the old parent may hold the only reference
  if (child->parent_) child->parent_->removeChild(child);
  // Clamped only now, since the removal may have shortened this very list. pos therefore counts
  // without child: moving a to 2 in a, b, c gives b, c, a. A negative pos means the front.
  size_t at = std::clamp<long>(pos, 0, static_cast<long>(children_.size()));
  children_.insert(children_.begin() + at, child);
  child->parent_ = this;
}

bool Xml::removeChild(const Ptr& child) {
  requireContainer();
  // Looks for this very node, not for one with equal content, and only among direct children.
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return false;
  (*it)->parent_ = nullptr;
  // Comes after the parent pointer is cleared, as erasing may drop the last reference to the node.
  children_.erase(it);
  return true;
}

// Returns the live list, not a copy: adding or removing children while walking it invalidates the
// caller's iterators.
const std::vector<Xml::Ptr>& Xml::children() const {
  requireContainer();
  return children_;
}

Xml::Ptr Xml::firstChild() const {
  requireContainer();
  return children_.empty() ? nullptr : children_.front();
}

// Passes over text, comments and other nodes that firstChild would return, such as the white space
// before an indented element.
Xml::Ptr Xml::firstElement() const {
  requireContainer();
  for (auto& c : children_) {
    if (c->type_ == XmlType::Element) return c;
  }
  return nullptr;
}

std::vector<Xml::Ptr> Xml::elements() const {
  requireContainer();
  std::vector<Ptr> out;
  for (auto& c : children_) {
    if (c->type_ == XmlType::Element) out.push_back(c);
  }
  return out;
}

std::vector<Xml::Ptr> Xml::elementsNamed(std::string_view name) const {
  requireContainer();
  std::vector<Ptr> out;
  for (auto& c : children_) {
    // Direct children only, with the name compared exactly.
    if (c->type_ == XmlType::Element && c->name_ == name) out.push_back(c);
  }
  return out;
}

std::string Xml::toString() const {
  std::string out;
  // What is written is UTF-8. A document declaring an encoding that holds
  // only part of it (US-ASCII, ISO-8859-1) is written in ASCII, the other
  // characters as references, so that it reads back as declared; where one
  // stands in markup no reference can write, or the encoding is not one
  // that ASCII text belongs to, the declaration names no encoding instead.
  bool asciiOnly = false;
  const Xml* declaration = nullptr;
  std::string declared;
  // Only a declaration that is the document's first child counts. Writing a single element out of
  // such a document leaves characters past ASCII as UTF-8.
  if (type_ == XmlType::Document && !children_.empty() && isXmlDeclaration(*children_.front())) {
    const std::string& text = children_.front()->name_;
    EncodingDecl e = findEncoding(text);
    if (e.from != std::string::npos && !sameNameNoCase(e.name, "UTF-8")) {
      // In both encodings the bytes below 0x80 mean the same as in ASCII, so pure ASCII output is
      // right for either.
      bool narrow = sameNameNoCase(e.name, "US-ASCII") || sameNameNoCase(e.name, "ISO-8859-1");
      if (narrow && !wideInMarkup(*this)) {
        asciiOnly = true;
      } else {
        declaration = children_.front().get();
        // The tree itself stays as it is: the shortened text is used for this output alone.
        declared = text.substr(0, e.from) + text.substr(e.to);
      }
    }
  }
  // (node, index of the next child to print); iterative for deep trees.
  std::vector<std::pair<const Xml*, size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    // True only on the first visit to a node, as next is raised before a child is pushed. This is
    // what writes the opening part once, however often the loop comes back.
    if (next == 0) {
      switch (node->type_) {
        case XmlType::Element:
          out += '<';
          out += node->name_;
          for (auto& [k, v] : node->attrs_) {
            out += ' ';
            out += k;
            out += "=\"";
            escapeInto(out, v, true, asciiOnly);
            out += '"';
          }
          if (node->children_.empty()) {
            out += "/>";
            // Popped here so that the end tag below is not written as well.
            stack.pop_back();
            continue;
          }
          out += '>';
          break;
        case XmlType::PCData: escapeInto(out, node->name_, false, asciiOnly); break;
        case XmlType::CData: out += "<![CDATA[" + node->name_ + "]]>"; break;
        case XmlType::Comment: out += "<!--" + node->name_ + "-->"; break;
        case XmlType::DocType: out += "<!DOCTYPE " + node->name_ + ">"; break;
        case XmlType::ProcessingInstruction:
          out += "<?" + (node == declaration ? declared : node->name_) + "?>";
          break;
        case XmlType::Document: break;
      }
    }
    // One child per round: for <a><b/>x</a>, a is on top with next 0, 1 and 2, and the last of
    // these finds no child left and closes it.
    if (next < node->children_.size()) {
      const Xml* child = node->children_[next].get();
      ++next;
      stack.push_back({child, 0});  // invalidates node/next; the loop re-reads
      continue;
    }
    // Only an element with children gets this far, as an empty one was finished with "/>".
    if (node->type_ == XmlType::Element) {
      out += "</";
      out += node->name_;
      out += '>';
    }
    stack.pop_back();
  }
  return out;
}

namespace {
// The cast checks nothing, so o has to be an Xml.
Xml* node(Object* o) { return static_cast<Xml*>(o); }
// A missing argument reads as an empty string, so a script's set with only a name stores "".
std::string text(DynamicArgs args, size_t i) { return i < args.size() ? Conv<std::string>::from(args[i]) : std::string(); }
}  // namespace

QN_REGISTER_CLASS(Xml, "Xml", Object) {
  c.staticField("Element", &Xml::Element)
      .staticField("PCData", &Xml::PCData)
      .staticField("CData", &Xml::CData)
      .staticField("Comment", &Xml::Comment)
      .staticField("DocType", &Xml::DocType)
      .staticField("ProcessingInstruction", &Xml::ProcessingInstruction)
      .staticField("Document", &Xml::Document)
      // The text is the call's own, and the tree the parse makes no other
      // thread reaches before it is returned: it parses without the turn.
      .staticFn("parse", 1,
                [](DynamicArgs a) {
                  // given stays in this frame until the parse has returned, which keeps source
                  // valid while the turn is let go of.
                  auto given = argAt<const std::string&>(a, 0);
                  const std::string& source = given;
                  return Dynamic(withoutTurn(source.size(), [&source] { return Xml::parse(source); }));
                })
      .staticMethod("createElement", &Xml::createElement)
      .staticMethod("createPCData", &Xml::createPCData)
      .staticMethod("createCData", &Xml::createCData)
      .staticMethod("createComment", &Xml::createComment)
      .staticMethod("createDocType", &Xml::createDocType)
      .staticMethod("createProcessingInstruction", &Xml::createProcessingInstruction)
      .staticMethod("createDocument", &Xml::createDocument)
      .prop("nodeType", &Xml::get_nodeType)
      .prop("nodeName", &Xml::get_nodeName, &Xml::set_nodeName)
      .prop("nodeValue", &Xml::get_nodeValue, &Xml::set_nodeValue)
      .prop("parent", &Xml::get_parent)
      .methodFn("get", 1, [](Object* o, DynamicArgs a) { return Conv<std::optional<std::string>>::to(node(o)->get(text(a, 0))); })
      .methodFn("set", 2, [](Object* o, DynamicArgs a) {
        node(o)->set(text(a, 0), text(a, 1));
        return Dynamic();
      })
      .methodFn("exists", 1, [](Object* o, DynamicArgs a) { return Dynamic(node(o)->exists(text(a, 0))); })
      .methodFn("remove", 1, [](Object* o, DynamicArgs a) {
        node(o)->remove(text(a, 0));
        return Dynamic();
      })
      .method("attributes", &Xml::attributes)
      .method("addChild", &Xml::addChild)
      .method("insertChild", &Xml::insertChild)
      .method("removeChild", &Xml::removeChild)
      .methodFn("children", 0, [](Object* o, DynamicArgs) { return Conv<std::vector<Xml::Ptr>>::to(node(o)->children()); })
      .method("firstChild", &Xml::firstChild)
      .method("firstElement", &Xml::firstElement)
      .method("elements", &Xml::elements)
      .methodFn("elementsNamed", 1, [](Object* o, DynamicArgs a) {
        return Conv<std::vector<Xml::Ptr>>::to(node(o)->elementsNamed(text(a, 0)));
      })
      .method("toString", &Xml::toString);
}

}  // namespace rt
