#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Hand-written scanners for the editors' highlighters. Each finds exactly
// what the highlighters' token expressions would find (leftmost match, the
// first alternative at one position), in one pass over the text and without
// the match limits of a regular-expression library, so that a long comment
// or string never ends highlighting early.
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
};

// The leftmost token at or after byte from. The scan treats from as the
// start of its subject: a keyword there is not checked against the
// character before it.
bool nextLuaToken(std::string_view text, std::size_t from, Token& token);
bool nextJsToken(std::string_view text, std::size_t from, Token& token);

// The leftmost tag at or after from: "<", one character that is not space,
// anything but ">", then ">". [begin, end) includes both brackets.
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
// Byte offset of a character index, clamped to the text.
std::size_t byteOfChar(std::string_view text, int charIndex);

}  // namespace editor::scan
