#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class ClassInfo;

// Text operations with the rules of the system's string type: positions and
// lengths count bytes of the UTF-8 form, starting at 0. Out-of-range positions
// give the results stated here, never an error.
class StringTools {
 public:
  static const ClassInfo& staticClass();

  // --- The string type's own operations.

  // An empty delimiter splits into UTF-8 characters, judged by the lead byte.
  static std::vector<std::string> split(std::string_view text, std::string_view delimiter);
  static std::string join(const std::vector<std::string>& parts, std::string_view separator);
  static int indexOf(std::string_view text, std::string_view searched, int start = 0);
  // No start searches from the last possible position.
  static int lastIndexOf(std::string_view text, std::string_view searched,
                         std::optional<int> start = std::nullopt);
  // A negative start or length counts from the end; no length is the rest.
  static std::string substr(std::string_view text, int start, std::optional<int> length = std::nullopt);
  // The bytes between the two positions, clamped and ordered; no end is the length.
  static std::string substring(std::string_view text, int start, std::optional<int> end = std::nullopt);
  static std::string charAt(std::string_view text, int pos);
  static std::optional<int> charCodeAt(std::string_view text, int pos);
  // Codes above 127 give their UTF-8 bytes; outside 0..0x10FFFF: "Invalid char code".
  static std::string fromCharCode(int64_t code);
  // ASCII letters only; every other byte stays.
  static std::string toLowerCase(std::string_view text);
  static std::string toUpperCase(std::string_view text);

  // --- The string tools.

  // Keeps letters, digits and ! ' ( ) * - . _; every other byte becomes %XX.
  static std::string urlEncode(std::string_view text);
  // %XX becomes its byte and "+" a blank; a malformed escape stays as it is.
  static std::string urlDecode(std::string_view text);
  // The same, with "+" kept as it is unless plusIsSpace (paths keep it).
  static std::string percentDecode(std::string_view text, bool plusIsSpace);
  static std::string htmlEscape(std::string_view text, bool quotes = false);
  static std::string htmlUnescape(std::string_view text);
  static bool startsWith(std::string_view text, std::string_view start);
  static bool endsWith(std::string_view text, std::string_view end);
  // Bytes 9 to 13 and 32.
  static bool isSpace(std::string_view text, int pos);
  static std::string ltrim(std::string_view text);
  static std::string rtrim(std::string_view text);
  static std::string trim(std::string_view text);
  // Whole copies of pad go before (lpad) or after (rpad) the text while it is
  // shorter than length; an empty pad leaves the text as it is.
  static std::string lpad(std::string_view text, std::string_view pad, int length);
  static std::string rpad(std::string_view text, std::string_view pad, int length);
  static std::string replace(std::string_view text, std::string_view sub, std::string_view by);
  // Upper-case hexadecimal of the 32-bit pattern, zero-padded to digits.
  static std::string hex(int32_t value, int digits = 0);
  // The byte at pos, 0 outside the text (see isEof).
  static int fastCodeAt(std::string_view text, int pos);
  static bool isEof(int code) { return code == 0; }
  // One shell word that a POSIX shell reads back as the argument.
  static std::string quoteUnixArg(std::string_view argument);
  static const std::vector<int> winMetaCharacters;
  // One word that the Windows command-line rules read back as the argument;
  // with escapeMetaCharacters, the shell's meta characters get a "^" too.
  static std::string quoteWinArg(std::string_view argument, bool escapeMetaCharacters);
};

}  // namespace rt
