#include "editor/Scan.h"

#include <algorithm>
#include <array>
#include <cctype>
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

// A long bracket or block comment whose body starts at from: up to and
// including the first closer, else to the end of the text, or to just
// before a line feed that ends the text.
std::size_t closeBlock(std::string_view text, std::size_t from, std::string_view closer) {
  std::size_t at = text.find(closer, from);
  if (at != std::string_view::npos) return at + closer.size();
  if (!text.empty() && text.back() == '\n' && text.size() - 1 >= from) return text.size() - 1;
  return text.size();
}

// The level of a Lua long bracket opening at pos ("[", any number of "=",
// "["), or -1 when none opens there.
int longBracketLevel(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return -1;
  std::size_t i = pos + 1;
  while (i < text.size() && text[i] == '=') ++i;
  return i < text.size() && text[i] == '[' ? int(i - pos - 1) : -1;
}

// A long bracket of the level opening at pos, taken whole.
std::size_t closeLongBracket(std::string_view text, std::size_t pos, int level) {
  std::string closer = "]";
  closer.append(std::size_t(level), '=');
  closer += ']';
  return closeBlock(text, pos + std::size_t(level) + 2, closer);
}

std::size_t lineEnd(std::string_view text, std::size_t from) {
  std::size_t at = text.find('\n', from);
  return at == std::string_view::npos ? text.size() : at;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A quoted string from its opening quote at pos, in both languages: a line
// feed ends it unless escaped; an escape takes the character after the
// backslash whatever it is. Lua's "\z" also skips the white space after it.
std::size_t closeString(std::string_view text, std::size_t pos, bool lua) {
  const char quote = text[pos];
  std::size_t i = pos + 1;
  const std::size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 >= n) break;
      if (lua && text[i + 1] == 'z') {
        i += 2;
        while (i < n && isAsciiSpace(text[i])) ++i;
        continue;
      }
      i += 1 + charLength(text, i + 1);
    } else if (c == quote || c == '\n') {
      break;
    } else {
      i += charLength(text, i);
    }
  }
  if (i < n && text[i] == quote) ++i;
  return i;
}

// A JavaScript regular-expression literal from its "/" at pos: the end
// after its flags, or npos when the line ends before its closing "/" (then
// the "/" is only an operator). A "/" inside a class "[...]" or escaped
// does not close it.
std::size_t closeRegex(std::string_view text, std::size_t pos) {
  bool inClass = false;
  const std::size_t n = text.size();
  for (std::size_t i = pos + 1; i < n;) {
    const char c = text[i];
    if (c == '\n') return std::string_view::npos;
    if (c == '\\') {
      if (i + 1 >= n || text[i + 1] == '\n') return std::string_view::npos;
      i += 1 + charLength(text, i + 1);
      continue;
    }
    if (c == '[') {
      inClass = true;
    } else if (c == ']') {
      inClass = false;
    } else if (c == '/' && !inClass) {
      ++i;
      while (i < n && (std::isalnum(std::uint8_t(text[i])) || text[i] == '_' || text[i] == '$')) ++i;
      return i;
    }
    i += charLength(text, i);
  }
  return std::string_view::npos;
}

// A piece of a template literal from from (just after its "`" or after the
// "}" that closes a substitution): its end, and whether it ends by opening
// a substitution ("${") rather than by the closing "`" or the end of text.
std::size_t closeTemplate(std::string_view text, std::size_t from, bool& opensSubstitution) {
  const std::size_t n = text.size();
  opensSubstitution = false;
  for (std::size_t i = from; i < n;) {
    const char c = text[i];
    if (c == '\\') {
      i += i + 1 < n ? 1 + charLength(text, i + 1) : 1;
    } else if (c == '`') {
      return i + 1;
    } else if (c == '$' && i + 1 < n && text[i + 1] == '{') {
      opensSubstitution = true;
      return i + 2;
    } else {
      i += charLength(text, i);
    }
  }
  return n;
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

// Words after which a "/" starts a regular-expression literal: those that
// end in an expression's place, not in a value's.
bool regexFollows(std::string_view w) {
  static constexpr std::string_view words[] = {"return", "typeof", "instanceof", "in",    "of",    "new",  "delete",
                                               "void",   "throw",  "case",       "do",    "else",  "yield", "await"};
  for (auto k : words)
    if (k == w) return true;
  return false;
}

// What one position of a code scan found: a token, nothing, or a character
// that belongs to the language and starts no token (the language has
// updated the state for it).
struct Found {
  enum What { NONE, TOKEN, SKIP } what = NONE;
  std::size_t end = 0;
  Kind kind = Kind::Operator;
  // Whether a "/" may start a regular expression after the token.
  bool regexAfter = true;
};

Found token(std::size_t end, Kind kind, bool regexAfter = true) { return {Found::TOKEN, end, kind, regexAfter}; }
Found skip() { return {Found::SKIP}; }

// The leftmost token: the language's own tokens first, then what both
// languages share (comparison and assignment operators, words). Any other
// character that is not space lets a regular expression follow.
template <class Own, class IsKeyword>
bool scanCode(std::string_view text, std::size_t from, Token& out, State& state, Own own, IsKeyword isKeyword) {
  Classes& cls = classes();
  for (std::size_t p = from; p < text.size();) {
    const char c = text[p];
    const char d = p + 1 < text.size() ? text[p + 1] : '\0';
    const bool regexBefore = state.regexAllowed, nestedBefore = state.nested();
    Found f = own(p, c, d);
    if (f.what == Found::NONE && (c == '<' || c == '>' || c == '=')) f = token(p + (d == '=' ? 2 : 1), Kind::Operator);
    if (f.what == Found::TOKEN) {
      out = Token{p, f.end, f.kind, regexBefore, nestedBefore};
      state.regexAllowed = f.regexAfter;
      return true;
    }
    if (f.what == Found::SKIP) {
      ++p;
      continue;
    }
    std::size_t len;
    const std::uint8_t k = cls.of(codeAt(text, p, len));
    if (!(k & WORD)) {
      if (!(k & SPACE)) state.regexAllowed = true;
      p += len;
      continue;
    }
    bool keyword;
    std::size_t end = scanWord(text, p, from, cls, isKeyword, keyword);
    state.regexAllowed = regexFollows(text.substr(p, end - p));
    if (keyword) {
      out = Token{p, end, Kind::Keyword, regexBefore, nestedBefore};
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
  return rt::Utf8::length(text.substr(begin, end - begin));
}

bool isWordChar(std::uint32_t code) { return classes().of(code) & WORD; }
bool isSpaceChar(std::uint32_t code) { return classes().of(code) & SPACE; }

bool nextLuaToken(std::string_view text, std::size_t from, Token& out, State& state) {
  return scanCode(
      text, from, out, state,
      [&](std::size_t p, char c, char d) -> Found {
        switch (c) {
          case '-': {
            if (d != '-') return token(p + 1, Kind::Operator);
            const int level = longBracketLevel(text, p + 2);
            if (level >= 0) return token(closeLongBracket(text, p + 2, level), Kind::Comment);
            return token(lineEnd(text, p), Kind::Comment);
          }
          case '\'':
          case '"':
            return token(closeString(text, p, true), Kind::String);
          case '[': {
            const int level = longBracketLevel(text, p);
            return level >= 0 ? token(closeLongBracket(text, p, level), Kind::String) : token(p + 1, Kind::Operator);
          }
          case '~':
            return d == '=' ? token(p + 2, Kind::Operator) : skip();
          default:
            return oneOf(c, "+*/^%;,.#]") ? token(p + 1, Kind::Operator) : Found{};
        }
      },
      isLuaKeyword);
}

bool nextJsToken(std::string_view text, std::size_t from, Token& out, State& state) {
  // The piece of a template literal that starts at p and goes on at from:
  // a substitution it opens is pushed.
  auto templatePiece = [&](std::size_t from) {
    bool opens;
    std::size_t end = closeTemplate(text, from, opens);
    if (opens) state.substitutions.push_back(0);
    return token(end, Kind::String, opens);
  };
  return scanCode(
      text, from, out, state,
      [&](std::size_t p, char c, char d) -> Found {
        switch (c) {
          case '/': {
            if (d == '/') return token(lineEnd(text, p), Kind::Comment, state.regexAllowed);
            if (d == '*') return token(closeBlock(text, p + 2, "*/"), Kind::Comment, state.regexAllowed);
            if (state.regexAllowed) {
              std::size_t end = closeRegex(text, p);
              if (end != std::string_view::npos) return token(end, Kind::String, false);
            }
            return token(p + 1, Kind::Operator);
          }
          case '\'':
          case '"':
            return token(closeString(text, p, false), Kind::String, false);
          case '`':
            return templatePiece(p + 1);
          case '{':
            if (state.nested()) ++state.substitutions.back();
            state.regexAllowed = true;
            return skip();
          case '}':
            if (state.nested()) {
              if (state.substitutions.back() == 0) {
                state.substitutions.pop_back();
                return templatePiece(p + 1);
              }
              --state.substitutions.back();
            }
            state.regexAllowed = true;
            return skip();
          case ')':
          case '$':
            state.regexAllowed = false;
            return skip();
          case ']':
            return token(p + 1, Kind::Operator, false);
          case '!':
            if (d == '=') return token(p + 2, Kind::Operator);
            state.regexAllowed = true;
            return skip();
          case '#':
            // A "#!" line that opens the file (a script's interpreter) is a
            // comment in the language's grammar.
            if (p == 0 && d == '!') return token(lineEnd(text, p), Kind::Comment, true);
            return Found{};
          default:
            return oneOf(c, "+-*^%;.[") ? token(p + 1, Kind::Operator) : Found{};
        }
      },
      isJsKeyword);
}

bool nextLuaToken(std::string_view text, std::size_t from, Token& out) {
  State state;
  return nextLuaToken(text, from, out, state);
}

bool nextJsToken(std::string_view text, std::size_t from, Token& out) {
  State state;
  return nextJsToken(text, from, out, state);
}

bool nextXmlTag(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) {
  Classes& cls = classes();
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (at + 1 >= text.size()) return false;
    std::size_t len;
    if (cls.of(codeAt(text, at + 1, len)) & SPACE) continue;
    const std::string_view rest = text.substr(at);
    if (rest.substr(0, 4) == "<!--" || rest.substr(0, 9) == "<![CDATA[") {
      const bool comment = rest[1] == '!' && rest[2] == '-';
      std::size_t close = text.find(comment ? "-->" : "]]>", at + (comment ? 4 : 9));
      begin = at;
      end = close == std::string_view::npos ? text.size() : close + 3;
      return true;
    }
    // A tag: its quoted values may hold a ">".
    for (std::size_t i = at + 1 + len;;) {
      const std::size_t stop = text.find_first_of(">\"'", i);
      if (stop != std::string_view::npos && text[stop] == '>') {
        begin = at;
        end = stop + 1;
        return true;
      }
      if (stop != std::string_view::npos) {
        const std::size_t close = text.find(text[stop], stop + 1);
        if (close != std::string_view::npos && text.find('<', stop + 1) > close) {
          i = close + 1;
          continue;
        }
      }
      // No ">" after the values, or a quote left open: quotes count for
      // nothing in this tag, which ends at its first ">".
      const std::size_t first = text.find('>', at + 1 + len);
      if (first != std::string_view::npos) {
        begin = at;
        end = first + 1;
        return true;
      }
      // Without a ">" after this "<", no later tag closes either: only an
      // unclosed comment or CDATA section may follow.
      const std::size_t next = std::min(text.find("<!--", at + 1), text.find("<![CDATA[", at + 1));
      if (next == std::string_view::npos) return false;
      begin = next;
      end = text.size();
      return true;
    }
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
