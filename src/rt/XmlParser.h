#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Xml.h"

struct XML_ParserStruct;

namespace rt {

// Reads a document into the Xml tree as a conforming non-validating XML 1.0
// processor: malformed text is refused with its line and column; references,
// attribute values and line ends come out as XML defines them; entities of
// the internal subset are expanded, external ones are never fetched.
//
// What the tree keeps beyond the XML information set: the DocType node holds
// its declaration as written (name, external ids and internal subset), the
// XML declaration becomes a ProcessingInstruction node, white space between
// top-level nodes stays as PCData, and a reference to an entity that lies in
// an external subset (not read) stays in the text as written.
class XmlParser {
 public:
  static Xml::Ptr parse(std::string_view text);
  static Xml::Ptr parseFragment(std::string_view text);

  // Entity expansion is refused once the text it produces passes this many
  // bytes and this many times the size of the document itself.
  static constexpr unsigned long long kExpansionFloor = 8ull << 20;
  static constexpr float kExpansionFactor = 100.0f;

 private:
  explicit XmlParser(std::string_view text) : s_(text) {}
  Xml::Ptr run();

  static void onXmlDecl(void* self, const char* version, const char* encoding, int standalone);
  static void onStartDocType(void* self, const char* name, const char* sysid, const char* pubid, int subset);
  static void onEndDocType(void* self);
  static void onStart(void* self, const char* name, const char** atts);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* s, int len);
  static void onStartCData(void* self);
  static void onEndCData(void* self);
  static void onComment(void* self, const char* data);
  static void onPI(void* self, const char* target, const char* data);
  static void onSkipped(void* self, const char* name, int parameter);
  static void onDefault(void* self, const char* s, int len);

  template <class F>
  void guarded(F&& f);
  Xml* add(XmlType type, std::string value);
  void appendText(const char* s, size_t len);
  size_t eventEnd() const;
  [[noreturn]] void fail(int code);
  std::string position(size_t offset) const;
  std::string wordAt(size_t offset) const;

  std::string_view s_;
  std::string_view fragment_;  // the content read, when s_ wraps it in a root
  XML_ParserStruct* p_ = nullptr;
  Xml::Ptr doc_;
  std::vector<std::pair<Xml*, size_t>> open_;  // open nodes and where they began
  Xml* text_ = nullptr;                         // the text node that takes character data
  bool inCData_ = false;
  bool inDocType_ = false;
  bool utf8_ = true;  // byte offsets index UTF-8 text, so positions and raw spans come from s_
  bool latin1_ = false;  // declared ISO-8859-1: one byte a character
  size_t topEnd_ = 0;  // end of the last top-level event
  size_t docTypeFrom_ = std::string_view::npos;
  std::string docTypeName_, docTypeIds_;
  std::exception_ptr thrown_;
};

}  // namespace rt
