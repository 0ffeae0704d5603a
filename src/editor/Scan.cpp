#include "editor/Scan.h"

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

#include "rt/EReg.h"
#include "rt/Utf8.h"

namespace editor::scan {

namespace {

constexpr std::uint8_t WORD = 1;
constexpr std::uint8_t SPACE = 2;

// Character classes asked of the regular-expression library once per code
// point and thread (an EReg serves one thread at a time), so that the
// scanners agree with its Unicode tables.
class Classes {
 public:
  Classes() {
    for (std::uint32_t c = 0; c < ascii_.size(); ++c) ascii_[c] = ask(c);
  }
  std::uint8_t of(std::uint32_t code) {
    if (code < ascii_.size()) return ascii_[code];
    auto it = other_.find(code);
    if (it != other_.end()) return it->second;
    return other_[code] = ask(code);
  }

 private:
  std::uint8_t ask(std::uint32_t code) {
    std::string one;
    if (!rt::Utf8::appendCodePoint(one, code)) return 0;
    return std::uint8_t((word_.match(one) ? WORD : 0) | (space_.match(one) ? SPACE : 0));
  }

  rt::EReg word_{"\\w"};
  rt::EReg space_{"\\s"};
  std::array<std::uint8_t, 128> ascii_{};
  std::unordered_map<std::uint32_t, std::uint8_t> other_;
};

Classes& classes() {
  thread_local Classes c;
  return c;
}

std::uint32_t codeAt(std::string_view text, std::size_t pos, std::size_t& length) {
  auto lead = std::uint8_t(text[pos]);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  std::uint32_t code;
  length = rt::Utf8::decodeAt(text, pos, code);
  return code;
}

bool startsWith(std::string_view text, std::size_t pos, std::string_view what) {
  return text.size() - pos >= what.size() && text.compare(pos, what.size(), what) == 0;
}

// A long bracket or block comment whose body starts at from: up to and
// including the first closer, else to the end of the text, or to just
// before a line feed that ends the text.
std::size_t closeBlock(std::string_view text, std::size_t from, std::string_view closer) {
  std::size_t at = text.find(closer, from);
  if (at != std::string_view::npos) return at + closer.size();
  if (!text.empty() && text.back() == '\n' && text.size() - 1 >= from) return text.size() - 1;
  return text.size();
}

std::size_t lineEnd(std::string_view text, std::size_t from) {
  std::size_t at = text.find('\n', from);
  return at == std::string_view::npos ? text.size() : at;
}

// A quoted string from its opening quote at pos. Lua strings end at a line
// feed and an escape may not take one; JavaScript strings run across lines.
std::size_t closeString(std::string_view text, std::size_t pos, bool multiLine) {
  const char quote = text[pos];
  std::size_t i = pos + 1;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 >= n || (!multiLine && text[i + 1] == '\n')) break;
      i += 1 + charLength(text, i + 1);
    } else if (c == quote || (!multiLine && c == '\n')) {
      break;
    } else {
      i += charLength(text, i);
    }
  }
  if (i < n && text[i] == quote) ++i;
  return i;
}

// The word that starts at pos, which must be a word character; a keyword
// when it is one of the set and no word character stands before it.
template <class IsKeyword>
std::size_t scanWord(std::string_view text, std::size_t pos, std::size_t from, Classes& cls, IsKeyword isKeyword,
                     bool& keyword) {
  std::size_t end = pos, len;
  while (end < text.size() && (cls.of(codeAt(text, end, len)) & WORD)) end += len;
  keyword = false;
  if (pos > from) {
    // The start of a word: the character before is not a word character,
    // unless the caller started inside a word.
    std::size_t back = pos - 1;
    while (back > from && (std::uint8_t(text[back]) & 0xC0) == 0x80) --back;
    std::size_t l;
    if (cls.of(codeAt(text, back, l)) & WORD) return end;
  }
  keyword = isKeyword(text.substr(pos, end - pos));
  return end;
}

bool isLuaKeyword(std::string_view w) {
  static constexpr std::string_view words[] = {
      "and",   "break", "do",  "end", "elseif", "else",   "false", "for",  "function", "if",    "in",
      "local", "nil",   "not", "or",  "repeat", "return", "then",  "true", "until",    "while", "goto"};
  if (w.size() < 2 || w.size() > 8 || w[0] < 'a' || w[0] > 'z') return false;
  for (auto k : words)
    if (k == w) return true;
  return false;
}

bool isJsKeyword(std::string_view w) {
  static constexpr std::string_view words[] = {
      "abstract",   "boolean",      "break",    "byte",       "case",   "catch",     "char",     "class",  "const",
      "continue",   "debugger",     "default",  "delete",     "do",     "double",    "else",     "enum",   "export",
      "extends",    "false",        "final",    "finally",    "float",  "for",       "function", "goto",   "if",
      "implements", "import",       "in",       "instanceof", "int",    "interface", "long",     "native", "new",
      "null",       "package",      "private",  "protected",  "public", "return",    "short",    "static", "super",
      "switch",     "synchronized", "this",     "throw",      "throws", "transient", "true",     "try",    "typeof",
      "var",        "void",         "volatile", "while",      "with"};
  if (w.size() < 2 || w.size() > 12 || w[0] < 'a' || w[0] > 'z') return false;
  for (auto k : words)
    if (k == w) return true;
  return false;
}

// What one position of a code scan found: a token, nothing, or a character
// that belongs to the language and starts no token.
struct Found {
  enum What { NONE, TOKEN, SKIP } what = NONE;
  std::size_t end = 0;
  Kind kind = Kind::Operator;
};

Found token(std::size_t end, Kind kind) { return {Found::TOKEN, end, kind}; }

// The leftmost token: the language's own tokens first, then what both
// languages share (comparison and assignment operators, words).
template <class Own, class IsKeyword>
bool scanCode(std::string_view text, std::size_t from, Token& out, Own own, IsKeyword isKeyword) {
  Classes& cls = classes();
  for (std::size_t p = from; p < text.size();) {
    const char c = text[p];
    const char d = p + 1 < text.size() ? text[p + 1] : '\0';
    Found f = own(p, c, d);
    if (f.what == Found::NONE && (c == '<' || c == '>' || c == '=')) f = token(p + (d == '=' ? 2 : 1), Kind::Operator);
    if (f.what == Found::TOKEN) {
      out = Token{p, f.end, f.kind};
      return true;
    }
    if (f.what == Found::SKIP) {
      ++p;
      continue;
    }
    std::size_t len;
    if (!(cls.of(codeAt(text, p, len)) & WORD)) {
      p += len;
      continue;
    }
    bool keyword;
    std::size_t end = scanWord(text, p, from, cls, isKeyword, keyword);
    if (keyword) {
      out = Token{p, end, Kind::Keyword};
      return true;
    }
    p = end;
  }
  return false;
}

bool oneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

}  // namespace

std::size_t charLength(std::string_view text, std::size_t pos) {
  if (std::uint8_t(text[pos]) < 0x80) return 1;
  std::uint32_t code;
  return rt::Utf8::decodeAt(text, pos, code);
}

int countChars(std::string_view text, std::size_t begin, std::size_t end) {
  int n = 0;
  for (std::size_t i = begin; i < end; ++n) i += charLength(text, i);
  return n;
}

std::size_t byteOfChar(std::string_view text, int charIndex) {
  std::size_t pos = 0;
  for (int n = 0; n < charIndex && pos < text.size(); ++n) pos += charLength(text, pos);
  return pos;
}

bool isWordChar(std::uint32_t code) { return classes().of(code) & WORD; }
bool isSpaceChar(std::uint32_t code) { return classes().of(code) & SPACE; }

bool nextLuaToken(std::string_view text, std::size_t from, Token& out) {
  return scanCode(
      text, from, out,
      [&](std::size_t p, char c, char d) -> Found {
        switch (c) {
          case '-':
            if (d != '-') return token(p + 1, Kind::Operator);
            if (startsWith(text, p + 2, "[[")) return token(closeBlock(text, p + 4, "]]"), Kind::Comment);
            return token(lineEnd(text, p), Kind::Comment);
          case '\'':
          case '"':
            return token(closeString(text, p, false), Kind::String);
          case '[':
            return d == '[' ? token(closeBlock(text, p + 2, "]]"), Kind::String) : token(p + 1, Kind::Operator);
          case '~':
            return d == '=' ? token(p + 2, Kind::Operator) : Found{Found::SKIP};
          default:
            return oneOf(c, "+*/^%;,.#]") ? token(p + 1, Kind::Operator) : Found{};
        }
      },
      isLuaKeyword);
}

bool nextJsToken(std::string_view text, std::size_t from, Token& out) {
  return scanCode(
      text, from, out,
      [&](std::size_t p, char c, char d) -> Found {
        switch (c) {
          case '/':
            if (d == '/') return token(lineEnd(text, p), Kind::Comment);
            if (d == '*') return token(closeBlock(text, p + 2, "*/"), Kind::Comment);
            return token(p + 1, Kind::Operator);
          case '\'':
          case '"':
            return token(closeString(text, p, true), Kind::String);
          case '!':
            return d == '=' ? token(p + 2, Kind::Operator) : Found{Found::SKIP};
          default:
            return oneOf(c, "+-*^%;.[]") ? token(p + 1, Kind::Operator) : Found{};
        }
      },
      isJsKeyword);
}

bool nextXmlTag(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) {
  Classes& cls = classes();
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 >= text.size()) return false;
    std::size_t len;
    if (cls.of(codeAt(text, at + 1, len)) & SPACE) continue;
    std::size_t close = text.find('>', at + 1 + len);
    // Without a ">" after this "<", no later "<" has one either.
    if (close == std::string_view::npos) return false;
    begin = at;
    end = close + 1;
    return true;
  }
  return false;
}

bool nextXmlAttribute(std::string_view text, std::size_t from, std::size_t limit, Attribute& attribute) {
  Classes& cls = classes();
  std::string_view sub = text.substr(0, limit);
  auto skipSpace = [&](std::size_t i) {
    std::size_t len;
    while (i < sub.size() && (cls.of(codeAt(sub, i, len)) & SPACE)) i += len;
    return i;
  };
  std::size_t pos = from;
  while (pos < sub.size()) {
    std::size_t len;
    if (!(cls.of(codeAt(sub, pos, len)) & WORD)) {
      pos += len;
      continue;
    }
    // A match starting anywhere inside this word ends the name where the
    // word ends, so one try serves the whole word.
    std::size_t nameEnd = pos;
    while (nameEnd < sub.size() && (cls.of(codeAt(sub, nameEnd, len)) & WORD)) nameEnd += len;
    std::size_t i = skipSpace(nameEnd);
    if (i < sub.size() && sub[i] == '=') {
      i = skipSpace(i + 1);
      if (i < sub.size() && (sub[i] == '"' || sub[i] == '\'')) {
        std::size_t close = sub.find(sub[i], i + 1);
        if (close != std::string_view::npos) {
          attribute = Attribute{pos, nameEnd, i, close + 1};
          return true;
        }
      }
    }
    pos = nameEnd;
  }
  return false;
}

}  // namespace editor::scan
