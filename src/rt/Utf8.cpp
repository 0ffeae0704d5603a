/*
 * Converts between UTF-8 bytes and code points, and counts, cuts and compares text by character.
 * Reading goes through decodeAt, which reports how many bytes to move on, at least 1, so a walk
 * ends on ill-formed input too. Writing goes through appendCodePoint. The two are not exact
 * mirrors: a surrogate such as U+D800 is written as three bytes, which decodeAt reads back as
 * three U+FFFD.
 */
#include "rt/Utf8.h"

#include "rt/Bind.h"
#include "rt/OwnWork.h"
#include "rt/Error.h"

namespace rt {

Utf8::Utf8(int size) {
  // The test comes before the cast: a negative size would turn into a huge size_t.
  if (size > 0) buffer_.reserve(size_t(size));
}

void Utf8::addChar(int code) {
  if (!appendCodePoint(buffer_, code)) throw Error(std::string("Invalid char code"));
}

// Leaves out untouched when it returns false. Example: 0x20AC takes the three-byte branch and
// gives E2 82 AC.
bool Utf8::appendCodePoint(std::string& out, int64_t code) {
  if (code < 0 || code > MAX_CODE_POINT) return false;
  auto c = uint32_t(code);
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return true;
}

size_t Utf8::decodeAt(std::string_view text, size_t pos, uint32_t& code) {
  auto byte = [&](size_t i) { return uint8_t(text[i]); };
  uint8_t lead = byte(pos);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length;
  uint32_t value, minimum;
  // The lead ranges leave out C0 and C1, which could only start overlong forms, and F5 and up,
  // which lie past the last code point.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    code = REPLACEMENT;
    return 1;
  }
  // A sequence cut off by the end of the text counts byte by byte: a final E2 82 reads as two
  // U+FFFD.
  if (pos + length > text.size()) {
    code = REPLACEMENT;
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      code = REPLACEMENT;
      return 1;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 falls below its minimum, F4 90 80 80 is
  // past U+10FFFF.
  if (value < minimum || value > MAX_CODE_POINT || (value >= 0xD800 && value <= 0xDFFF)) {
    code = REPLACEMENT;
    return 1;
  }
  code = value;
  return length;
}

size_t Utf8::byteOffset(std::string_view text, size_t charIndex) {
  size_t pos = 0;
  uint32_t code;
  for (size_t n = 0; n < charIndex && pos < text.size(); ++n) pos += decodeAt(text, pos, code);
  return pos;
}

std::string Utf8::encode(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // Without the cast, a byte from 0x80 up could be negative where char is signed, and would be
  // refused. E9 becomes C3 A9.
  for (char c : latin1) appendCodePoint(out, uint8_t(c));
  return out;
}

std::string Utf8::decode(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // An ill-formed byte arrives as U+FFFD, so it becomes "?" too.
  iter(utf8, [&](int code) { out += code <= 0xFF ? char(code) : '?'; });
  return out;
}

void Utf8::iter(std::string_view text, const std::function<void(int)>& chars) {
  uint32_t code;
  for (size_t pos = 0; pos < text.size();) {
    pos += decodeAt(text, pos, code);
    chars(int(code));
  }
}

std::optional<int> Utf8::charCodeAt(std::string_view text, int index) {
  if (index < 0) return std::nullopt;
  size_t pos = byteOffset(text, size_t(index));
  if (pos >= text.size()) return std::nullopt;
  uint32_t code;
  decodeAt(text, pos, code);
  return int(code);
}

bool Utf8::validate(std::string_view text) {
  uint32_t code;
  for (size_t pos = 0; pos < text.size();) {
    size_t length = decodeAt(text, pos, code);
    // A literal U+FFFD is three bytes long; a one-byte result is a bad byte.
    if (code == REPLACEMENT && length == 1) return false;
    pos += length;
  }
  return true;
}

int Utf8::length(std::string_view text) {
  int count = 0;
  uint32_t code;
  for (size_t pos = 0; pos < text.size(); ++count) pos += decodeAt(text, pos, code);
  return count;
}

// Where one text is the start of the other, the shorter sorts first. Differing ill-formed bytes
// compare equal, both being U+FFFD.
int Utf8::compare(std::string_view a, std::string_view b) {
  uint32_t ca, cb;
  size_t pa = 0, pb = 0;
  while (pa < a.size() && pb < b.size()) {
    pa += decodeAt(a, pa, ca);
    pb += decodeAt(b, pb, cb);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (pa < a.size()) return 1;
  if (pb < b.size()) return -1;
  return 0;
}

std::string Utf8::sub(std::string_view text, int pos, int len) {
  if (len <= 0) return "";
  size_t begin = byteOffset(text, size_t(pos < 0 ? 0 : pos));
  // Counts on from begin, not from the start of the text: for "aéb", pos 1, len 1, begin is 1 and
  // end 3.
  size_t end = begin + byteOffset(text.substr(begin), size_t(len));
  return std::string(text.substr(begin, end - begin));
}

// The text operations run without the turn over a long text (rt/OwnWork.h).
QN_REGISTER_CLASS(Utf8, "Utf8", Object) {
  c.ctor<int>();
  c.method("addChar", &Utf8::addChar);
  c.method("toString", &Utf8::toString);
  c.staticMethod("encode", onOwnTexts<&Utf8::encode>);
  c.staticMethod("decode", onOwnTexts<&Utf8::decode>);
  c.staticMethod("iter", &Utf8::iter);
  c.staticMethod("charCodeAt", onOwnTexts<&Utf8::charCodeAt>);
  c.staticMethod("validate", onOwnTexts<&Utf8::validate>);
  c.staticMethod("length", onOwnTexts<&Utf8::length>);
  c.staticMethod("compare", onOwnTexts<&Utf8::compare>);
  c.staticMethod("sub", onOwnTexts<&Utf8::sub>);
}

}  // namespace rt
