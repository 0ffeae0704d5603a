#include "rt/Xml.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Utf8.h"
#include "rt/XmlTextPosition.h"

namespace rt {

namespace {

[[noreturn]] void badType(const char* expected, XmlType found) {
  throw Error(std::string("Bad node type, ") + expected + std::to_string(static_cast<int>(found)));
}

bool isNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Decodes one reference at s[0] == '&'; returns the bytes consumed, or 0 when
// the reference is not one the parser decodes (it then stays as written).
size_t decodeReference(std::string_view s, std::string& out) {
  size_t semi = s.find(';', 1);
  if (semi == std::string_view::npos || semi > 12) return 0;
  std::string_view ref = s.substr(1, semi - 1);
  static constexpr std::pair<std::string_view, char> named[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (auto& [n, c] : named) {
    if (ref == n) {
      out += c;
      return semi + 1;
    }
  }
  if (ref.size() < 2 || ref[0] != '#') return 0;
  bool hex = ref[1] == 'x' || ref[1] == 'X';
  std::string_view digits = ref.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  unsigned long cp = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    cp = cp * (hex ? 16 : 10) + d;
    if (cp > 0x10FFFF) return 0;
  }
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  Utf8::appendCodePoint(out, static_cast<int64_t>(cp));
  return semi + 1;
}

std::string decodeText(std::string_view s) {
  size_t amp = s.find('&');
  if (amp == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (amp != std::string_view::npos) {
    out.append(s.data() + i, amp - i);
    size_t used = decodeReference(s.substr(amp), out);
    if (used == 0) {
      out += '&';
      used = 1;
    }
    i = amp + used;
    amp = s.find('&', i);
  }
  out.append(s.data() + i, s.size() - i);
  return out;
}

void escapeInto(std::string& out, std::string_view s, bool attribute) {
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char* rep = nullptr;
    switch (s[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = attribute ? "&quot;" : nullptr; break;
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

bool startsWithNoCase(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = s[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

// Builds the tree with an explicit stack of open elements, so nesting depth is
// bounded by memory, not by the call stack.
class XmlParser {
 public:
  explicit XmlParser(std::string_view text) : s_(text) {}

  Xml::Ptr run() {
    auto doc = Xml::createDocument();
    open_.push_back({doc.get(), 0});
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    while (p_ < s_.size()) {
      if (s_[p_] != '<') {
        size_t end = s_.find('<', p_);
        if (end == std::string_view::npos) end = s_.size();
        add(XmlType::PCData, decodeText(s_.substr(p_, end - p_)));
        p_ = end;
      } else if (s_.compare(p_, 4, "<!--") == 0) {
        addDelimited(XmlType::Comment, 4, "-->", "unclosed comment");
      } else if (s_.compare(p_, 9, "<![CDATA[") == 0) {
        addDelimited(XmlType::CData, 9, "]]>", "unclosed CDATA section");
      } else if (s_.compare(p_, 2, "<!") == 0 && startsWithNoCase(s_, p_ + 2, "DOCTYPE")) {
        docType();
      } else if (s_.compare(p_, 2, "<?") == 0) {
        addDelimited(XmlType::ProcessingInstruction, 2, "?>", "unclosed processing instruction");
      } else if (s_.compare(p_, 2, "</") == 0) {
        endTag();
      } else {
        startTag();
      }
    }
    if (open_.size() > 1) fail(open_.back().second, "unclosed node <" + open_.back().first->name_ + ">");
    return doc;
  }

 private:
  [[noreturn]] void fail(size_t at, const std::string& what) const {
    throw Error("Xml parse error: " + what + " at " + textPosition(s_, at));
  }

  Xml* add(XmlType type, std::string value) {
    auto node = std::make_shared<Xml>(type);
    node->name_ = std::move(value);
    Xml* parent = open_.back().first;
    node->parent_ = parent;
    parent->children_.push_back(node);
    return node.get();
  }

  void addDelimited(XmlType type, size_t openLen, std::string_view close, const char* what) {
    size_t end = s_.find(close, p_ + openLen);
    if (end == std::string_view::npos) fail(p_, what);
    add(type, std::string(s_.substr(p_ + openLen, end - p_ - openLen)));
    p_ = end + close.size();
  }

  // The declaration is kept as written: the internal subset may declare
  // entities, and quoted values or comments in it may hold '>' or ']'.
  void docType() {
    size_t start = p_;
    size_t i = p_ + 9;
    while (i < s_.size() && isSpace(s_[i])) ++i;
    size_t valueStart = i;
    int brackets = 0;
    while (i < s_.size()) {
      char c = s_[i];
      if (c == '"' || c == '\'') {
        size_t q = s_.find(c, i + 1);
        if (q == std::string_view::npos) fail(i, "unclosed quoted text in DOCTYPE");
        i = q + 1;
        continue;
      }
      if (brackets > 0 && s_.compare(i, 4, "<!--") == 0) {
        size_t q = s_.find("-->", i + 4);
        if (q == std::string_view::npos) fail(i, "unclosed comment in DOCTYPE");
        i = q + 3;
        continue;
      }
      if (c == '[') ++brackets;
      else if (c == ']' && brackets > 0) --brackets;
      else if (c == '>' && brackets == 0) break;
      ++i;
    }
    if (i >= s_.size()) fail(start, "unclosed DOCTYPE");
    add(XmlType::DocType, std::string(s_.substr(valueStart, i - valueStart)));
    p_ = i + 1;
  }

  std::string_view name() {
    size_t start = p_;
    if (p_ < s_.size() && isNameStart(s_[p_])) {
      ++p_;
      while (p_ < s_.size() && isNameChar(s_[p_])) ++p_;
    }
    return s_.substr(start, p_ - start);
  }

  void skipSpace() {
    while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
  }

  void endTag() {
    size_t start = p_;
    p_ += 2;
    std::string_view n = name();
    if (n.empty()) fail(p_, "expected a node name after </");
    skipSpace();
    if (p_ >= s_.size() || s_[p_] != '>') fail(p_, "expected > to end </" + std::string(n));
    ++p_;
    if (open_.size() == 1) fail(start, "unexpected end tag </" + std::string(n) + ">");
    Xml* top = open_.back().first;
    if (top->name_ != n) {
      fail(start, "expected </" + top->name_ + "> but found </" + std::string(n) + ">");
    }
    open_.pop_back();
  }

  void startTag() {
    size_t start = p_;
    ++p_;
    std::string_view n = name();
    if (n.empty()) fail(start, "expected a node name after <");
    Xml* el = add(XmlType::Element, std::string(n));
    names_.clear();
    if (!seen_.empty()) seen_ = {};
    for (;;) {
      skipSpace();
      if (p_ >= s_.size()) fail(start, "unclosed tag <" + el->name_);
      if (s_[p_] == '>') {
        ++p_;
        open_.push_back({el, start});
        return;
      }
      if (s_.compare(p_, 2, "/>") == 0) {
        p_ += 2;
        return;
      }
      attribute(el);
    }
  }

  void attribute(Xml* el) {
    size_t at = p_;
    std::string_view n = name();
    if (n.empty()) fail(at, "bad attribute in <" + el->name_ + ">");
    skipSpace();
    if (p_ >= s_.size() || s_[p_] != '=') fail(p_, "expected = after attribute " + std::string(n));
    ++p_;
    skipSpace();
    if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) {
      fail(p_, "expected a quoted value for attribute " + std::string(n));
    }
    size_t q = s_.find(s_[p_], p_ + 1);
    if (q == std::string_view::npos) fail(p_, "unclosed value of attribute " + std::string(n));
    if (duplicate(n)) fail(at, "duplicate attribute " + std::string(n));
    el->attrs_.emplace_back(std::string(n), decodeText(s_.substr(p_ + 1, q - p_ - 1)));
    p_ = q + 1;
  }

  // Elements with many attributes get a hashed look-up, so that parsing
  // stays linear however many there are. The names are views of the text.
  bool duplicate(std::string_view n) {
    if (names_.size() < 16) {
      for (std::string_view m : names_) {
        if (m == n) return true;
      }
      names_.push_back(n);
      if (names_.size() == 16) seen_.insert(names_.begin(), names_.end());
      return false;
    }
    return !seen_.insert(n).second;
  }

  std::string_view s_;
  size_t p_ = 0;
  std::vector<std::pair<Xml*, size_t>> open_;  // open nodes and where they began
  std::vector<std::string_view> names_;  // attribute names of the element being read
  std::unordered_set<std::string_view> seen_;
};

Xml::Ptr Xml::parse(std::string_view text) { return XmlParser(text).run(); }

namespace {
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
  for (auto& c : pending) c->parent_ = nullptr;
  while (!pending.empty()) {
    Ptr c = std::move(pending.back());
    pending.pop_back();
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
  if (type_ == XmlType::Element || type_ == XmlType::Document) badType("unexpected ", type_);
}

const std::string& Xml::get_nodeName() const {
  requireElement();
  return name_;
}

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
  return parent_ ? std::static_pointer_cast<Xml>(parent_->shared_from_this()) : nullptr;
}

std::vector<std::pair<std::string, std::string>>::const_iterator Xml::findAttr(std::string_view name) const {
  return std::find_if(attrs_.begin(), attrs_.end(), [&](const auto& a) { return a.first == name; });
}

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

void Xml::addChild(const Ptr& child) { insertChild(child, static_cast<int>(children_.size())); }

void Xml::insertChild(const Ptr& child, int pos) {
  requireContainer();
  if (!child) throwNullReference();
  for (const Xml* a = this; a; a = a->parent_) {
    if (a == child.get()) throw Error("Bad node: a node cannot be added inside itself");
  }
  Ptr keep = child;  // the old parent may hold the only reference
  if (child->parent_) child->parent_->removeChild(child);
  size_t at = std::clamp<long>(pos, 0, static_cast<long>(children_.size()));
  children_.insert(children_.begin() + at, child);
  child->parent_ = this;
}

bool Xml::removeChild(const Ptr& child) {
  requireContainer();
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return false;
  (*it)->parent_ = nullptr;
  children_.erase(it);
  return true;
}

const std::vector<Xml::Ptr>& Xml::children() const {
  requireContainer();
  return children_;
}

Xml::Ptr Xml::firstChild() const {
  requireContainer();
  return children_.empty() ? nullptr : children_.front();
}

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
    if (c->type_ == XmlType::Element && c->name_ == name) out.push_back(c);
  }
  return out;
}

std::string Xml::toString() const {
  std::string out;
  // (node, index of the next child to print); iterative for deep trees.
  std::vector<std::pair<const Xml*, size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == 0) {
      switch (node->type_) {
        case XmlType::Element:
          out += '<';
          out += node->name_;
          for (auto& [k, v] : node->attrs_) {
            out += ' ';
            out += k;
            out += "=\"";
            escapeInto(out, v, true);
            out += '"';
          }
          if (node->children_.empty()) {
            out += "/>";
            stack.pop_back();
            continue;
          }
          out += '>';
          break;
        case XmlType::PCData: escapeInto(out, node->name_, false); break;
        case XmlType::CData: out += "<![CDATA[" + node->name_ + "]]>"; break;
        case XmlType::Comment: out += "<!--" + node->name_ + "-->"; break;
        case XmlType::DocType: out += "<!DOCTYPE " + node->name_ + ">"; break;
        case XmlType::ProcessingInstruction: out += "<?" + node->name_ + "?>"; break;
        case XmlType::Document: break;
      }
    }
    if (next < node->children_.size()) {
      const Xml* child = node->children_[next].get();
      ++next;
      stack.push_back({child, 0});  // invalidates node/next; the loop re-reads
      continue;
    }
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
Xml* node(Object* o) { return static_cast<Xml*>(o); }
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
      .staticFn("parse", 1, [](DynamicArgs a) { return Dynamic(Xml::parse(text(a, 0))); })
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
