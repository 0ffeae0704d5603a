#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Hand-written scanners for the editors' highlighters, each following its
// language's own grammar: Lua long brackets of any level, JavaScript
// regular-expression literals (told from division by the token before
// them) and template literals with their substitutions, XML attribute
// values and CDATA sections that hold a ">". One pass over the text, no
// match limits, so that a long comment or string never ends highlighting
// early. On text without those constructs they find what the editors'
// token expressions find (leftmost match, the first alternative at one
// position).
//
// Positions are byte offsets into UTF-8 text. "Word" and "space" characters
// are those of the regular-expression library's Unicode tables (\w, \s). A
// byte that starts no well-formed sequence is an ordinary character of its
// own, neither word nor space.
namespace editor::scan {

enum class Kind : std::uint8_t { Comment, String, Keyword, Operator };

struct Token {
  std::size_t begin = 0;
  std::size_t end = 0;
  Kind kind = Kind::Operator;
  // The scan's state where the token begins (see State).
  bool regexAllowedBefore = true;
  bool nestedBefore = false;
};

// What a scan carries from one token to the next. The Lua scan needs
// nothing; the JavaScript scan knows whether a "/" would start a
// regular-expression literal (it does after an operator, an opening
// bracket or a keyword such as "return", not after a name, a number, a
// literal or a closing bracket) and which template substitutions ("${")
// are open, with the braces opened inside each.
struct State {
  bool regexAllowed = true;
  std::vector<int> substitutions;
  bool nested() const { return !substitutions.empty(); }
};

// The leftmost token at or after byte from, the state updated past it. The
// scan treats from as the start of its subject: a keyword there is not
// checked against the character before it.
bool nextLuaToken(std::string_view text, std::size_t from, Token& token, State& state);
bool nextJsToken(std::string_view text, std::size_t from, Token& token, State& state);
// The same from a fresh state (a scan from the start of the text).
bool nextLuaToken(std::string_view text, std::size_t from, Token& token);
bool nextJsToken(std::string_view text, std::size_t from, Token& token);

// The leftmost markup construct at or after from: "<" and one character
// that is not space, then a comment up to its "-->", a CDATA section up to
// its "]]>" (either to the end of the text when unclosed), or a tag up to
// the first ">" outside its quoted attribute values (a quote left open
// before the next "<" counts as an ordinary character). [begin, end)
// includes both brackets.
bool nextXmlTag(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end);

// An attribute `name = "value"` (or 'value') inside a tag, looked for in
// [from, limit): the name is [begin, nameEnd), the quoted value with its
// quotes [valueBegin, end).
struct Attribute {
  std::size_t begin = 0;
  std::size_t nameEnd = 0;
  std::size_t valueBegin = 0;
  std::size_t end = 0;
};
bool nextXmlAttribute(std::string_view text, std::size_t from, std::size_t limit, Attribute& attribute);

bool isWordChar(std::uint32_t code);
bool isSpaceChar(std::uint32_t code);

// Byte length of the character at pos (pos < text.size()); 1 for an
// ill-formed byte.
std::size_t charLength(std::string_view text, std::size_t pos);
// Characters in the bytes [begin, end), counted as charLength steps.
int countChars(std::string_view text, std::size_t begin, std::size_t end);

}  // namespace editor::scan
