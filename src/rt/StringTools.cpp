/*
 * Splits, searches, cuts, escapes and quotes text byte by byte, and binds a part of these
 * operations for scripts. The functions keep no state between calls: they read a view and return
 * new text, a number or a bool. Several build on each other: replace is split followed by join,
 * trim is rtrim followed by ltrim, and quoteUnixArg uses replace. Positions are checked or clamped
 * as signed numbers before they are turned into unsigned ones, because a negative value would
 * become a huge index.
 */
#include "rt/StringTools.h"

#include <algorithm>

#include "rt/Bind.h"
#include "rt/OwnWork.h"
#include "rt/Error.h"
#include "rt/Utf8.h"

namespace rt {

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";

// Returns -1 for anything that is no hexadecimal digit, which percentDecode uses to spot malformed
// escapes.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Positions are int throughout, so a text has to be shorter than 2^31 bytes.
int len(std::string_view text) { return int(text.size()); }

}  // namespace

std::vector<std::string> StringTools::split(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> parts;
  if (delimiter.empty()) {
    // Byte values decide the step: "é" starts with 0xC3, which is below 0xE0, so 2 bytes are
    // taken. An empty text gives no parts here, while with a delimiter it gives one empty part.
    for (size_t pos = 0; pos < text.size();) {
      auto lead = uint8_t(text[pos]);
      size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // A character cut off at the end of the text would otherwise move pos past the end.
      length = std::min(length, text.size() - pos);
      parts.emplace_back(text.substr(pos, length));
      pos += length;
    }
    return parts;
  }
  size_t begin = 0;
  // Neighbouring delimiters give empty parts: "a,,b" splits into "a", "" and "b". Nothing is
  // dropped, so join with the same delimiter restores the text.
  for (size_t found; (found = text.find(delimiter, begin)) != std::string_view::npos;
       begin = found + delimiter.size())
    parts.emplace_back(text.substr(begin, found - begin));
  parts.emplace_back(text.substr(begin));
  return parts;
}

std::string StringTools::join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

int StringTools::indexOf(std::string_view text, std::string_view searched, int start) {
  start = std::max(start, 0);
  // An empty search text is found at the start position itself, or at the end of the text when
  // start lies beyond it.
  if (searched.empty()) return std::min(start, len(text));
  size_t found = text.find(searched, size_t(start));
  return found == std::string_view::npos ? -1 : int(found);
}

int StringTools::lastIndexOf(std::string_view text, std::string_view searched, std::optional<int> start) {
  if (start && *start < 0) return -1;
  // Keeps the unsigned subtraction below from wrapping around.
  if (searched.size() > text.size()) return -1;
  size_t last = text.size() - searched.size();
  // start is the last position where a match may begin, not where it must end. For "aba" in
  // "ababa", last is 5 - 3 = 2; a start of 1 excludes the match at 2 and finds the one at 0.
  size_t from = start && size_t(*start) < last ? size_t(*start) : last;
  size_t found = text.rfind(searched, from);
  return found == std::string_view::npos ? -1 : int(found);
}

std::string StringTools::substr(std::string_view text, int start, std::optional<int> length) {
  int total = len(text);
  // With "hello", a start of -3 becomes 2; one of -9 would be -4 and is raised to 0.
  if (start < 0) start = std::max(start + total, 0);
  int count = length.value_or(total);
  if (count < 0) {
    count += total;
    if (count + start >= total) return "";
  }
  if (count <= 0 || start >= total) return "";
  // Limits the count to what is left after start, so that a large length means the rest of the
  // text.
  count = std::min(count, total - start);
  return std::string(text.substr(size_t(start), size_t(count)));
}

std::string StringTools::substring(std::string_view text, int start, std::optional<int> end) {
  int total = len(text);
  int a = std::clamp(start, 0, total);
  int b = std::clamp(end.value_or(total), 0, total);
  // Swapped positions name the same range: 4 and 1 on "hello" give "ell", just as 1 and 4 do.
  if (a > b) std::swap(a, b);
  return std::string(text.substr(size_t(a), size_t(b - a)));
}

std::string StringTools::charAt(std::string_view text, int pos) {
  if (pos < 0 || pos >= len(text)) return "";
  // This is one byte, so for a character outside ASCII it is only a piece of it.
  return std::string(1, text[size_t(pos)]);
}

std::optional<int> StringTools::charCodeAt(std::string_view text, int pos) {
  if (pos < 0 || pos >= len(text)) return std::nullopt;
  // The cast keeps bytes from 0x80 up in 128 to 255 where char is signed.
  return int(uint8_t(text[size_t(pos)]));
}

std::string StringTools::fromCharCode(int64_t code) {
  std::string out;
  if (!Utf8::appendCodePoint(out, code)) throw Error(std::string("Invalid char code"));
  return out;
}

std::string StringTools::toLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string StringTools::toUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Each byte is encoded by itself, so "é" becomes "%C3%A9". A blank becomes "%20" and "+" becomes
// "%2B", so urlDecode gives the same text back.
std::string StringTools::urlEncode(std::string_view text) {
  static constexpr std::string_view kept = "!'()*-._";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        kept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // Without the unsigned cast, a byte above 127 could give a negative index where char is
      // signed.
      out += HEX_DIGITS[uint8_t(c) >> 4];
      out += HEX_DIGITS[uint8_t(c) & 15];
    }
  }
  return out;
}

std::string StringTools::urlDecode(std::string_view text) { return percentDecode(text, true); }

std::string StringTools::percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusIsSpace) {
      // Both digits must lie inside the text, so "%4" at the end is copied unchanged. For "%41"
      // the byte is 4 * 16 + 1 = 65, the letter A.
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      // Skips the two digits. Decoded bytes are not looked at again, so "%2541" gives "%41".
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string StringTools::htmlEscape(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input: the "&" of an entity just written is never escaped a second time.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quotes ? "&quot;" : "\""; break;
      case '\'': out += quotes ? "&#039;" : "'"; break;
      default: out += c;
    }
  }
  return out;
}

std::string StringTools::htmlUnescape(std::string_view text) {
  static constexpr std::pair<std::string_view, char> entities[] = {
      {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}, {"&#039;", '\''}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (auto [entity, c] : entities) {
        // substr stops at the end of the text, so a cut-off entity simply does not match. Output
        // is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

bool StringTools::startsWith(std::string_view text, std::string_view start) { return text.starts_with(start); }

bool StringTools::endsWith(std::string_view text, std::string_view end) { return text.ends_with(end); }

bool StringTools::isSpace(std::string_view text, int pos) {
  return pos >= 0 && pos < len(text) && isSpaceByte(text[size_t(pos)]);
}

std::string StringTools::ltrim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && isSpaceByte(text[begin])) ++begin;
  return std::string(text.substr(begin));
}

std::string StringTools::rtrim(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && isSpaceByte(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

// The text from rtrim is a temporary that lives until the whole expression is done, so ltrim can
// read it through a view.
std::string StringTools::trim(std::string_view text) { return ltrim(rtrim(text)); }

std::string StringTools::lpad(std::string_view text, std::string_view pad, int length) {
  // An empty pad would never make out longer, and the loop below would not end.
  if (pad.empty()) return std::string(text);
  std::string out;
  while (len(out) < length - len(text)) out += pad;
  // Whole pads can overshoot the length: "7" padded with "ab" to 4 needs 3 bytes, gets "abab" and
  // ends up as "abab7".
  out += text;
  return out;
}

std::string StringTools::rpad(std::string_view text, std::string_view pad, int length) {
  std::string out(text);
  if (pad.empty()) return out;
  while (len(out) < length) out += pad;
  return out;
}

// An empty sub splits into characters, so by is put between them: "abc" with "-" gives "a-b-c".
std::string StringTools::replace(std::string_view text, std::string_view sub, std::string_view by) {
  return join(split(text, sub), by);
}

std::string StringTools::hex(int32_t value, int digits) {
  // Unsigned, so that the shift brings in zeros and the loop ends for negative values: -1 gives
  // "FFFFFFFF".
  auto bits = uint32_t(value);
  std::string out;
  // The body runs at least once, so 0 gives "0".
  do {
    out.insert(out.begin(), HEX_DIGITS[bits & 15]);
    bits >>= 4;
  } while (bits != 0);
  // Padding only adds: 255 with 4 digits gives "00FF", and with 1 digit it stays "FF".
  if (len(out) < digits) out.insert(0, size_t(digits - len(out)), '0');
  return out;
}

int StringTools::fastCodeAt(std::string_view text, int pos) { return charCodeAt(text, pos).value_or(0); }

std::string StringTools::quoteUnixArg(std::string_view argument) {
  // Without the quotes an empty argument would vanish from the command line.
  if (argument.empty()) return "''";
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
  };
  if (std::all_of(argument.begin(), argument.end(), plain)) return std::string(argument);
  // Within single quotes only the single quote itself is special. Each one closes the quoted part,
  // follows as a double-quoted character and opens a new part: it's becomes 'it'"'"'s'.
  return "'" + replace(argument, "'", "'\"'\"'") + "'";
}

const std::vector<int> StringTools::winMetaCharacters = {' ', '(', ')', '%', '!', '^', '"', '<',
                                                         '>', '&', '|', '\n', '\r', ',', ';'};

std::string StringTools::quoteWinArg(std::string_view argument, bool escapeMetaCharacters) {
  std::string word(argument);
  if (argument.empty() || argument.find_first_of(" \t\\\"") != std::string_view::npos) {
    // Backslashes are literal unless they precede a quote, where each one
    // must be doubled; the closing quote counts as such a quote.
    bool quote = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    word = quote ? "\"" : "";
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        // The pending backslashes are doubled and one more escapes the quote: a single backslash
        // before a quote gives 2 * 1 + 1 = 3.
        word.append(backslashes * 2 + 1, '\\');
      } else {
        word.append(backslashes, '\\');
      }
      word += c;
      backslashes = 0;
    }
    // Backslashes at the end are doubled only if a closing quote follows; otherwise they stand for
    // themselves.
    word.append(quote ? backslashes * 2 : backslashes, '\\');
    if (quote) word += '"';
  }
  if (!escapeMetaCharacters) return word;
  // Runs over the finished word, so the quotes added above get a "^" as well.
  std::string out;
  for (char c : word) {
    if (std::find(winMetaCharacters.begin(), winMetaCharacters.end(), uint8_t(c)) != winMetaCharacters.end())
      out += '^';
    out += c;
  }
  return out;
}

// The string tools as scripts reach them; the string type's own operations
// are bound where the Lua API builds its string table. Those that make a
// new text run without the turn over a long one (rt/OwnWork.h).
QN_REGISTER_CLASS(StringTools, "StringTools", Object) {
  c.threadRule(ThreadRule::Owned);
  // Tools that take and return text are wrapped in onOwnTexts; startsWith, endsWith, isSpace,
  // fastCodeAt and isEof return only a bool or an int and are bound directly.
  c.staticMethod("urlEncode", onOwnTexts<&StringTools::urlEncode>);
  c.staticMethod("urlDecode", onOwnTexts<&StringTools::urlDecode>);
  c.staticMethod("htmlEscape", onOwnTexts<&StringTools::htmlEscape>);
  c.staticMethod("htmlUnescape", onOwnTexts<&StringTools::htmlUnescape>);
  c.staticMethod("startsWith", &StringTools::startsWith);
  c.staticMethod("endsWith", &StringTools::endsWith);
  c.staticMethod("isSpace", &StringTools::isSpace);
  c.staticMethod("ltrim", onOwnTexts<&StringTools::ltrim>);
  c.staticMethod("rtrim", onOwnTexts<&StringTools::rtrim>);
  c.staticMethod("trim", onOwnTexts<&StringTools::trim>);
  c.staticMethod("lpad", onOwnTexts<&StringTools::lpad>);
  c.staticMethod("rpad", onOwnTexts<&StringTools::rpad>);
  c.staticMethod("replace", onOwnTexts<&StringTools::replace>);
  c.staticMethod("hex", &StringTools::hex);
  c.staticMethod("fastCodeAt", &StringTools::fastCodeAt);
  c.staticMethod("isEof", &StringTools::isEof);
  c.staticMethod("quoteUnixArg", onOwnTexts<&StringTools::quoteUnixArg>);
  c.staticField("winMetaCharacters", &StringTools::winMetaCharacters);
  c.staticMethod("quoteWinArg", onOwnTexts<&StringTools::quoteWinArg>);
}

}  // namespace rt
