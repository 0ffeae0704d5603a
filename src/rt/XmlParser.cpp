/*
 * Builds a tree of Xml nodes from the callbacks expat makes while it reads a text held in memory.
 * run() registers the static handlers with the parser object as user data, then feeds the text in.
 * The handlers share a little state: open_ is the stack of open containers with the document at
 * its bottom, so a size of 1 means top level; text_ is the node that further character data joins;
 * topEnd_ marks where the last top-level item ended. Handlers park exceptions through guarded()
 * until expat has returned. When expat reports an error, fail() rereads the source around that
 * place to word a message, and throws.
 */
#include "rt/XmlParser.h"

// The library is built with DTD support; its declarations need this.
#define XML_DTD 1
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "rt/Error.h"
#include "rt/XmlTextPosition.h"

namespace rt {

namespace {

// Just the four characters XML counts as white space; std::isspace would also take vertical tab
// and form feed, and depends on the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Folds ASCII letters alone, whatever the locale, which is enough for encoding names: "utf-8"
// matches "UTF-8".
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Whether the first bytes announce a text whose byte offsets are not those
// of UTF-8 (UTF-16 with or without a byte order mark).
bool startsWide(std::string_view s) {
  if (s.size() < 2) return false;
  auto b0 = static_cast<unsigned char>(s[0]), b1 = static_cast<unsigned char>(s[1]);
  // Without a byte order mark, a '<' paired with a zero byte gives UTF-16 away: 3C 00 is
  // little-endian, 00 3C big-endian.
  return (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || (b0 == 0 && b1 == '<') ||
         (b0 == '<' && b1 == 0);
}

// How many bytes of one well-formed UTF-8 character start at s[0] (no
// overlong forms, surrogates or code points past U+10FFFF), or 0.
size_t utf8Length(std::string_view s) {
  // Reads s[0] unchecked, so s must not be empty; fail() tests that before it calls.
  auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  // Continuation bytes (80 to BF) and the lead bytes C0, C1 and F5 to FF get length 0. Starting at
  // C2 already rules out overlong two-byte forms, so the range test below covers three and four
  // bytes.
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || n > s.size()) return 0;
  // Keeps the payload bits of the lead byte: the mask is 1F for two bytes, 0F for three and 07 for
  // four.
  unsigned cp = c & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  // For example E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes
  // to D800, a surrogate.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::string latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // The shift binds tighter than the |, so E9 becomes C3 (C0 | 3) followed by A9 (80 | 29).
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Works on bytes: each one from 0x80 up counts as a name character, so a multi-byte character is
// taken whole without asking whether XML allows it in names. That is looser than expat, which
// decides what is accepted; these tests just help to word messages.
bool isNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Reads the tag that starts at s[lt] == '<' by the plain tag grammar and
// tells what is wrong with it first, or nothing: the parser only says where
// a tag went wrong, this says how.
std::string tagProblem(std::string_view s, size_t lt, bool atTopLevel, size_t& at) {
  size_t p = lt + 1;
  // Moves p past a name and returns it; where no name starts, p stays and the result is empty.
  auto name = [&] {
    size_t from = p;
    if (p < s.size() && isNameStart(s[p])) {
      ++p;
      while (p < s.size() && isNameChar(s[p])) ++p;
    }
    return std::string(s.substr(from, p - from));
  };
  auto skipSpace = [&] {
    while (p < s.size() && isSpace(s[p])) ++p;
  };
  if (p < s.size() && s[p] == '/') {
    ++p;
    std::string n = name();
    // The comma operator stores the place in the out parameter before the message is returned; the
    // same form is used below. Where no problem is found, at is left untouched.
    if (n.empty()) return at = p, std::string("expected a node name after </");
    skipSpace();
    if (p >= s.size() || s[p] != '>') return at = p, "expected > to end </" + n;
    if (atTopLevel) return at = lt, "unexpected end tag </" + n + ">";
    return {};
  }
  std::string element = name();
  if (element.empty()) return at = lt, std::string("expected a node name after <");
  for (;;) {
    skipSpace();
    // Text that ends inside the tag is reported at the tag's '<', not at the end of the text where
    // nothing can be seen.
    if (p >= s.size()) return at = lt, "unclosed tag <" + element;
    if (s[p] == '>' || s.compare(p, 2, "/>") == 0) return {};
    size_t attrAt = p;
    std::string n = name();
    if (n.empty()) return at = attrAt, "bad attribute in <" + element + ">";
    skipSpace();
    if (p >= s.size() || s[p] != '=') return at = p, "expected = after attribute " + n;
    ++p;
    skipSpace();
    if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return at = p, "expected a quoted value for attribute " + n;
    size_t q = s.find(s[p], p + 1);
    size_t lt2 = s.find('<', p + 1);
    // Must come before the test for a missing quote. npos is the largest value, so this also holds
    // when no closing quote exists but a '<' follows: in <a b="x<c> the '<' at index 7 is named
    // rather than an unclosed value.
    if (lt2 < q) return at = lt2, "'<' in the value of attribute " + n + " (write &lt;)";
    if (q == std::string_view::npos) return at = p, "unclosed value of attribute " + n;
    p = q + 1;
    // XML wants white space between attributes, so b="1"c="2" stops here at the c.
    if (p < s.size() && !isSpace(s[p]) && s[p] != '>' && s[p] != '/') return at = p, "expected a space after attribute " + n;
  }
}

}  // namespace

Xml::Ptr XmlParser::parse(std::string_view text) { return XmlParser(text).run(); }

// Content is read inside a root of its own, whose children then move to the
// document; positions are told in the content's own text.
Xml::Ptr XmlParser::parseFragment(std::string_view text) {
  std::string wrapped;
  wrapped.reserve(text.size() + 7);
  // The parser keeps a view of this local string, so it has to outlive run(); the nodes hold
  // copies of their own. The 7 reserved bytes are the three of the start tag and the four of the
  // end tag.
  wrapped.append("<_>").append(text).append("</_>");
  XmlParser x(wrapped);
  // Set before run() so that position() takes the wrapper's start tag off its offsets, in errors
  // too.
  x.fragment_ = text;
  Xml::Ptr wrapper = x.run();
  // The wrapped text ends with the root's end tag, so after a successful run the last child of the
  // document is that root.
  Xml::Ptr root = wrapper->children_.back();
  auto doc = Xml::createDocument();
  // The vector is moved directly instead of through addChild, so the parent pointers are
  // redirected by hand below; left alone they would point at the root, which goes away when this
  // returns.
  doc->children_ = std::move(root->children_);
  for (auto& c : doc->children_) c->parent_ = doc.get();
  return doc;
}

template <class F>
void XmlParser::guarded(F&& f) {
  // Expat may still deliver a few callbacks after it is told to stop, such as the end of an empty
  // element; they must not touch a half-updated tree or replace the first exception.
  if (thrown_) return;
  try {
    f();
  } catch (...) {
    // Expat is C code and must not be unwound through, so the exception waits here until run()
    // rethrows it after XML_Parse has returned.
    thrown_ = std::current_exception();
    XML_StopParser(p_, XML_FALSE);
  }
}

Xml::Ptr XmlParser::run() {
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  p_ = parser.get();
  utf8_ = !startsWide(s_);
  doc_ = Xml::createDocument();
  // The document is never popped: onEnd removes what onStart pushed, and expat pairs the two. So
  // open_.back() can be used by the handlers without a test for empty.
  open_.push_back({doc_.get(), 0});

  XML_SetUserData(p_, this);
  XML_SetXmlDeclHandler(p_, onXmlDecl);
  XML_SetDoctypeDeclHandler(p_, onStartDocType, onEndDocType);
  XML_SetElementHandler(p_, onStart, onEnd);
  XML_SetCharacterDataHandler(p_, onText);
  XML_SetCdataSectionHandler(p_, onStartCData, onEndCData);
  XML_SetCommentHandler(p_, onComment);
  XML_SetProcessingInstructionHandler(p_, onPI);
  XML_SetSkippedEntityHandler(p_, onSkipped);
  // The Expand variant matters: the plain default handler would turn off the expansion of internal
  // entities and pass their references through as text.
  XML_SetDefaultHandlerExpand(p_, onDefault);
  XML_SetBillionLaughsAttackProtectionActivationThreshold(p_, kExpansionFloor);
  XML_SetBillionLaughsAttackProtectionMaximumAmplification(p_, kExpansionFactor);

  // Fed in pieces that fit expat's int lengths.
  constexpr size_t piece = size_t(1) << 30;
  // A do loop, so that an empty text still makes one final call of length 0 and expat can report
  // the missing root element.
  size_t at = 0;
  do {
    size_t n = std::min(piece, s_.size() - at);
    bool last = at + n == s_.size();
    XML_Status status = XML_Parse(p_, s_.data() + at, static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
    // Checked before the status, since a stopped parser also returns an error; the other order
    // would hide the handler's exception behind expat's "aborted".
    if (thrown_) std::rethrow_exception(thrown_);
    if (status != XML_STATUS_OK) fail(XML_GetErrorCode(p_));
    at += n;
  } while (at < s_.size());
  // The tree is handed over and the handlers' state is not reset, so an XmlParser serves one run.
  return std::move(doc_);
}

Xml* XmlParser::add(XmlType type, std::string value) {
  auto node = std::make_shared<Xml>(type);
  node->name_ = std::move(value);
  Xml* parent = open_.back().first;
  // The parent owns the child through its shared_ptr, while the child points back with a raw
  // pointer.
  node->parent_ = parent;
  parent->children_.push_back(std::move(node));
  // Any new node ends the current run of text. Callers that want the new node to take text set
  // text_ again after this returns.
  text_ = nullptr;
  return parent->children_.back().get();
}

void XmlParser::appendText(const char* s, size_t len) {
  // Expat may split one stretch of text over several calls, for instance at line ends and
  // references; joining them here makes a&amp;b a single PCData node.
  if (!text_) {
    Xml* node = add(inCData_ ? XmlType::CData : XmlType::PCData, {});
    text_ = node;
  }
  text_->name_.append(s, len);
}

// Offset just past the current event, within the document itself (events
// inside an entity's replacement text report the reference's place).
size_t XmlParser::eventEnd() const {
  XML_Index at = XML_GetCurrentByteIndex(p_);
  int count = XML_GetCurrentByteCount(p_);
  // npos fails the callers' "end <= s_.size()" tests, so they fall back on the pieces expat passed
  // them, and fail() caps topEnd_ with std::min.
  if (at < 0) return std::string_view::npos;
  return static_cast<size_t>(at) + static_cast<size_t>(count > 0 ? count : 0);
}

void XmlParser::onXmlDecl(void* self, const char* version, const char* encoding, int standalone) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] {
    // US-ASCII counts as UTF-8 because its bytes are a subset of it. A missing encoding counts
    // too, which is why encoding is not null wherever utf8 is false below.
    bool utf8 = !encoding || equalsNoCase(encoding, "UTF-8") || equalsNoCase(encoding, "US-ASCII");
    size_t from = static_cast<size_t>(XML_GetCurrentByteIndex(x->p_));
    if (!utf8 && x->s_.substr(0, 3) == "\xEF\xBB\xBF") {
      throw Error("Xml parse error: the encoding declared, " + std::string(encoding) +
                  ", contradicts the UTF-8 byte order mark at " + x->position(from));
    }
    // The flag is cleared here and never set, so a UTF-16 text whose declaration names no encoding
    // keeps the false that run() gave it.
    if (!utf8) x->utf8_ = false;
    x->latin1_ = encoding && equalsNoCase(encoding, "ISO-8859-1") && !startsWide(x->s_);
    size_t end = x->eventEnd();
    std::string value;
    if (x->utf8_ && end <= x->s_.size() && end >= from + 4 && x->s_.compare(from, 5, "<?xml") == 0) {
      // Drops the "<?" and the "?>": the 21 characters of <?xml version="1.0"?> give the 17 of xml
      // version="1.0".
      value = std::string(x->s_.substr(from + 2, end - from - 4));
    } else {
      // The tree holds UTF-8 whatever the document's encoding was, and so
      // does its print: the declaration no longer names the encoding.
      value = std::string("xml version=\"") + (version ? version : "1.0") + "\"";
      // Expat passes -1 when the declaration does not mention standalone, and nothing is added
      // then.
      if (standalone >= 0) value += standalone ? " standalone=\"yes\"" : " standalone=\"no\"";
    }
    x->add(XmlType::ProcessingInstruction, std::move(value));
    x->topEnd_ = end;
  });
}

// Expat announces the declaration once its name and external ids are read;
// the node's text is taken from the document when it is complete.
void XmlParser::onStartDocType(void* self, const char* name, const char* sysid, const char* pubid, int) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] {
    // While this is set, the comment, processing instruction, skipped entity and default handlers
    // add nothing to the tree. The search below starts at topEnd_, so a "<!DOCTYPE" written inside
    // an earlier comment is not taken for the real one.
    x->inDocType_ = true;
    x->text_ = nullptr;
    // A one-byte text has the declaration's bytes where the parser counts them.
    x->docTypeFrom_ = x->utf8_ || x->latin1_ ? x->s_.find("<!DOCTYPE", x->topEnd_) : std::string_view::npos;
    // Kept as the fallback for texts whose bytes cannot be sliced by offset, such as UTF-16; a
    // node made from the name and ids has no internal subset.
    x->docTypeName_ = name ? name : "";
    x->docTypeIds_.clear();
    if (pubid) x->docTypeIds_ = std::string(" PUBLIC \"") + pubid + "\" \"" + (sysid ? sysid : "") + "\"";
    else if (sysid) x->docTypeIds_ = std::string(" SYSTEM \"") + sysid + "\"";
  });
}

void XmlParser::onEndDocType(void* self) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] {
    x->inDocType_ = false;
    size_t end = x->eventEnd();
    std::string value;
    // The raw span is used only if it really ends in '>' and reaches past the 9 bytes of
    // "<!DOCTYPE"; these tests also keep the indexing below in bounds.
    if (x->docTypeFrom_ != std::string_view::npos && end <= x->s_.size() && end > x->docTypeFrom_ + 9 &&
        x->s_[end - 1] == '>') {
      size_t from = x->docTypeFrom_ + 9;
      while (from < end - 1 && isSpace(x->s_[from])) ++from;
      value = std::string(x->s_.substr(from, end - 1 - from));
      // The slice was cut from the source bytes, whereas strings that come from expat are UTF-8
      // already.
      if (x->latin1_) value = latin1ToUtf8(value);
    } else {
      value = x->docTypeName_ + x->docTypeIds_;
    }
    x->add(XmlType::DocType, std::move(value));
    x->topEnd_ = end;
  });
}

void XmlParser::onStart(void* self, const char* name, const char** atts) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] {
    // The place of the start tag is kept on the stack so that fail() can point at an element that
    // was never closed.
    size_t at = static_cast<size_t>(XML_GetCurrentByteIndex(x->p_));
    Xml* el = x->add(XmlType::Element, name);
    size_t n = 0;
    while (atts[n]) n += 2;
    el->attrs_.reserve(n / 2);
    // atts alternates names and values up to a null. Defaults declared in the internal subset come
    // in the same list, so they become ordinary attributes of the node.
    for (size_t i = 0; i < n; i += 2) el->attrs_.emplace_back(atts[i], atts[i + 1]);
    // The raw pointer stays good while the parent's child vector grows, because the vector moves
    // shared_ptrs and not the nodes.
    x->open_.push_back({el, at});
  });
}

void XmlParser::onEnd(void* self, const char*) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] {
    // In <a>x<b>y</b>z</a> the z must start a node of its own under a; without this reset it would
    // be appended to the y inside b.
    x->text_ = nullptr;
    x->open_.pop_back();
    if (x->open_.size() == 1) x->topEnd_ = x->eventEnd();
  });
}

void XmlParser::onText(void* self, const char* s, int len) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] { x->appendText(s, static_cast<size_t>(len)); });
}

void XmlParser::onStartCData(void* self) {
  auto* x = static_cast<XmlParser*>(self);
  x->guarded([&] {
    x->add(XmlType::CData, {});
    // Set after add(), which clears it. Creating the node at the start of the section means an
    // empty section still yields a node, and two adjacent sections stay two nodes.
    x->text_ = x->open_.back().first->children_.back().get();
    x->inCData_ = true;
  });
}

void XmlParser::onEndCData(void* self) {
  auto* x = static_cast<XmlParser*>(self);
  // Nothing here can throw, so guarded() is not needed. Clearing both makes text after the section
  // start a new PCData node.
  x->inCData_ = false;
  x->text_ = nullptr;
}

void XmlParser::onComment(void* self, const char* data) {
  auto* x = static_cast<XmlParser*>(self);
  if (x->inDocType_) return;  // kept in the DocType's text
  x->guarded([&] {
    x->add(XmlType::Comment, data);
    if (x->open_.size() == 1) x->topEnd_ = x->eventEnd();
  });
}

void XmlParser::onPI(void* self, const char* target, const char* data) {
  auto* x = static_cast<XmlParser*>(self);
  if (x->inDocType_) return;
  x->guarded([&] {
    std::string value = target;
    // Target and data are joined by one space, however much white space stood between them; <?go?>
    // gives just "go".
    if (data && *data) value += ' ' + std::string(data);
    x->add(XmlType::ProcessingInstruction, std::move(value));
    if (x->open_.size() == 1) x->topEnd_ = x->eventEnd();
  });
}

// A reference to an entity declared in an external subset, which is never
// read: it stays in the text as written.
void XmlParser::onSkipped(void* self, const char* name, int parameter) {
  auto* x = static_cast<XmlParser*>(self);
  // Only references to general entities in element content are kept.
  if (parameter || x->inDocType_ || x->open_.size() == 1) return;
  x->guarded([&] {
    std::string ref = "&" + std::string(name) + ";";
    x->appendText(ref.data(), ref.size());
  });
}

// What no other handler takes: white space between top-level nodes, and a
// reference to an external parsed entity, which is not fetched.
void XmlParser::onDefault(void* self, const char* s, int len) {
  auto* x = static_cast<XmlParser*>(self);
  if (x->inDocType_ || len <= 0) return;
  x->guarded([&] {
    std::string_view piece(s, static_cast<size_t>(len));
    if (x->open_.size() == 1) {
      for (char c : piece) {
        // A top-level piece with anything but white space in it is dropped whole.
        if (!isSpace(c)) return;
      }
      // Line ends in top-level white space read as in text: CR LF and CR are LF.
      std::string normal;
      // The default handler is given the text as written, so line ends are converted here: CR LF
      // CR becomes two LFs.
      normal.reserve(piece.size());
      for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '\r') {
          normal += '\n';
          if (i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
        } else {
          normal += piece[i];
        }
      }
      x->appendText(normal.data(), normal.size());
      x->topEnd_ = x->eventEnd();
    } else if (piece.size() > 2 && piece.front() == '&' && piece.back() == ';') {
      x->appendText(piece.data(), piece.size());
    }
  });
}

namespace {

// "line L, column C" where, as in XML, CR LF and a lone CR end a line too.
std::string linePosition(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t lineStart = 0, line = 1;
  for (size_t i = 0; i < offset; ++i) {
    // The CR of a CR LF is passed over and its LF counts, so the pair is one line end. A break
    // that stands at offset itself still belongs to the line it ends.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  std::string_view rest = text.substr(lineStart, offset - lineStart);
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);  // the CR of a CR LF is not a column
  std::string pos = textPosition(rest, rest.size());
  // textPosition sees just the one line, so its own line number is dropped and what follows from
  // the comma is kept. Its result must contain a comma, or substr would throw.
  return "line " + std::to_string(line) + pos.substr(pos.find(','));
}

}  // namespace

std::string XmlParser::position(size_t offset) const {
  // Takes off the 3 bytes of the wrapper's start tag: offset 4 in the wrapped text is index 1 of
  // the content. Places in the closing wrapper are clamped to the content's end by linePosition.
  if (fragment_.data()) return linePosition(fragment_, offset < 3 ? 0 : offset - 3);
  if (utf8_ && offset <= s_.size()) return linePosition(s_, offset);
  // Offsets into other encodings cannot be counted as UTF-8, so expat's own counters are used; its
  // columns start at 0. This needs p_ alive, as it is during run().
  return "line " + std::to_string(XML_GetCurrentLineNumber(p_)) + ", column " +
         std::to_string(XML_GetCurrentColumnNumber(p_) + 1);
}

// The name (or reference) written at an offset, for messages.
std::string XmlParser::wordAt(size_t offset) const {
  if (!utf8_ || offset >= s_.size()) return {};
  size_t end = offset;
  while (end < s_.size() && end - offset < 200) {
    char c = s_[end];
    if (isSpace(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'') break;
    ++end;
    // The semicolon is included before stopping, so a reference comes out whole: &foo;bar gives
    // &foo;.
    if (c == ';') break;
  }
  return std::string(s_.substr(offset, end - offset));
}

void XmlParser::fail(int code) {
  XML_Index index = XML_GetCurrentByteIndex(p_);
  size_t at = index < 0 ? s_.size() : static_cast<size_t>(index);
  // The rest of this method indexes s_ by expat's offset, so a text that is not UTF-8 gets expat's
  // own wording.
  if (!utf8_ || at > s_.size()) {
    throw Error(std::string("Xml parse error: ") + XML_ErrorString(static_cast<XML_Error>(code)) + " at " + position(at));
  }
  std::string_view rest = s_.substr(at);
  auto startsWith = [&](std::string_view w) { return rest.substr(0, w.size()) == w; };
  bool top = open_.size() == 1;
  std::string what;
  // Inside a tag, the tag grammar tells what is wrong.
  if (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_SYNTAX ||
      code == XML_ERROR_PARTIAL_CHAR) {
    // The tag around the place, then one that starts there.
    for (size_t lt : {at > 0 ? s_.rfind('<', at - 1) : std::string_view::npos, startsWith("<") ? at : std::string_view::npos}) {
      // Comments, CDATA sections, declarations and processing instructions do not follow the tag
      // grammar.
      if (lt == std::string_view::npos || lt + 1 >= s_.size() || s_[lt + 1] == '!' || s_[lt + 1] == '?') continue;
      size_t where = at;
      what = tagProblem(s_, lt, top, where);
      // A problem found well past the place expat stopped is not the one it complained about, so
      // it is ignored. An unclosed token is the exception: expat reports where it starts, and the
      // cause may lie further on.
      if (!what.empty() && (where <= at + 1 || code == XML_ERROR_UNCLOSED_TOKEN)) {
        at = where;
        break;
      }
      what.clear();
    }
  }
  if (what.empty() && (code == XML_ERROR_INVALID_TOKEN || code == XML_ERROR_SYNTAX)) {
    if (top) {
      // Looks at what stands between the last top-level item and the error; if that begins with
      // something other than white space or '<', it is stray text and the error moves to its
      // start.
      size_t from = std::min(topEnd_, at);
      while (from < at && isSpace(s_[from])) ++from;
      if (from < at && s_[from] != '<') {
        at = from;
        what = "text outside the root element";
      }
    }
    size_t amp = at;
    while (amp > 0 && at - amp < 12 && (isNameChar(s_[amp - 1]) || s_[amp - 1] == '#')) --amp;
    // The loop above walked back over at most 12 name characters or '#'. In AT&T< with the error
    // at index 4 it stops at 3, finds the '&' at 2 and reports that.
    if (what.empty() && amp > 0 && s_[amp - 1] == '&') {
      at = amp - 1;
      what = "bad reference (a literal & is written &amp;)";
    } else if (what.empty() && at >= 2 && s_.compare(at - 2, 3, "]]>") == 0) {
      at -= 2;
      what = "\"]]>\" in text (write ]]&gt;)";
    } else if (what.empty() && at >= 2 && s_.compare(at - 2, 2, "--") == 0) {
      at -= 2;
      what = "\"--\" inside a comment";
    }
  }
  if (code == XML_ERROR_UNDEFINED_ENTITY && !startsWith("&")) {
    // In an attribute value the place is the tag's: name the reference.
    for (size_t amp = s_.find('&', at); amp != std::string_view::npos && amp < s_.find('>', at); amp = s_.find('&', amp + 1)) {
      std::string ref = wordAt(amp);
      if (ref.size() > 2 && ref[1] != '#' && ref != "&lt;" && ref != "&gt;" && ref != "&amp;" && ref != "&quot;" && ref != "&apos;") {
        at = amp;
        break;
      }
    }
  }
  if (what.empty()) {
    switch (code) {
      case XML_ERROR_NO_ELEMENTS:
        // Expat uses this one code whenever the text ends too early, so the cases go from the
        // innermost cause outwards: an open DOCTYPE, then the innermost open element, then no
        // element at all.
        if (inDocType_ && docTypeFrom_ != std::string_view::npos) {
          at = docTypeFrom_;
          what = "unclosed DOCTYPE";
        } else if (!top) {
          at = open_.back().second;
          what = "unclosed node <" + open_.back().first->name_ + ">";
        } else {
          what = "no root element";
        }
        break;
      case XML_ERROR_UNCLOSED_TOKEN:
      case XML_ERROR_PARTIAL_CHAR:
      case XML_ERROR_UNCLOSED_CDATA_SECTION:
        if (startsWith("<!--")) what = "unclosed comment";
        else if (startsWith("<![CDATA[") || code == XML_ERROR_UNCLOSED_CDATA_SECTION) {
          what = "unclosed CDATA section";
          // rfind gives npos when there is no such opening, and min then leaves at unchanged.
          if (!startsWith("<![CDATA[")) at = std::min(at, s_.rfind("<![CDATA[", at));
        }
        else if (startsWith("<?")) what = "unclosed processing instruction";
        else if (startsWith("<!DOCTYPE")) what = "unclosed DOCTYPE";
        else if (code == XML_ERROR_PARTIAL_CHAR) what = "incomplete UTF-8 character";
        else what = "unclosed markup";
        break;
      case XML_ERROR_TAG_MISMATCH:
        // Steps back from the name to its "</", so that at + 2 is the start of the name in the
        // messages below.
        if (at >= 2 && s_.compare(at - 2, 2, "</") == 0) at -= 2;
        // Only the document and the wrapper are open, so the content holds an end tag that nothing
        // in it opened.
        if (fragment_.data() && open_.size() == 2) {
          what = "unexpected end tag </" + wordAt(at + 2) + ">";
          break;
        }
        // The mismatch is at the wrapper's own 4-byte end tag, so an element of the content was
        // left open. For the content <b>x the wrapped text has 11 bytes, the tag is at 7, and <b>
        // is reported at its offset 3, the content's first byte.
        if (fragment_.data() && at + 4 == s_.size()) {
          at = open_.back().second;
          what = "unclosed node <" + open_.back().first->name_ + ">";
          break;
        }
        what = "expected </" + open_.back().first->name_ + "> but found </" + wordAt(at + 2) + ">";
        break;
      case XML_ERROR_DUPLICATE_ATTRIBUTE: what = "duplicate attribute " + wordAt(at); break;
      case XML_ERROR_UNDEFINED_ENTITY: what = "undeclared entity " + wordAt(at); break;
      case XML_ERROR_RECURSIVE_ENTITY_REF: what = "entity " + wordAt(at) + " refers to itself"; break;
      case XML_ERROR_BAD_CHAR_REF: what = "reference " + wordAt(at) + " to a character XML does not allow"; break;
      case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        what = startsWith("<") && rest.size() > 1 && isNameStart(rest[1]) ? "a second root element <" + wordAt(at + 1) + ">"
                                                                           : "text after the root element";
        break;
      case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        what = "entity expansion over the limit (more than " + std::to_string(kExpansionFloor >> 20) + " MB and " +
               std::to_string(static_cast<int>(kExpansionFactor)) + " times the document)";
        break;
      case XML_ERROR_SYNTAX:
      case XML_ERROR_INVALID_TOKEN:
        if (!rest.empty()) {
          auto c = static_cast<unsigned char>(rest[0]);
          if (c >= 0x80 && utf8Length(rest) == 0) {
            what = "invalid UTF-8";
          } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            // Room for "U+" with four digits and the terminator, 7 bytes; c is below 0x20 here, so
            // it never needs more digits.
            char hex[8];
            std::snprintf(hex, sizeof hex, "U+%04X", c);
            what = std::string("control character ") + hex + " not allowed";
          } else if (c == '&') {
            what = "bad reference (a literal & is written &amp;)";
          } else if (startsWith("<!--")) {
            what = "bad comment (\"--\" inside it)";
          } else if (top && !isSpace(rest[0]) && rest[0] != '<') {
            what = "text outside the root element";
          }
        }
        if (what.empty()) what = code == XML_ERROR_SYNTAX ? "syntax error" : "not well-formed";
        break;
      default: what = XML_ErrorString(static_cast<XML_Error>(code)); break;
    }
  }
  // at may have been moved above, so the position belongs to the cause named in the message and
  // not always to the place where expat stopped.
  throw Error("Xml parse error: " + what + " at " + position(at));
}

}  // namespace rt
