/*
 * Turns bytes into Base64 text and back, and offers both to scripts. Encoding makes four
 * characters of every three bytes; decoding looks each character up in a table built from CHARS at
 * compile time and gathers six bits at a time until a byte is full.
 */
#include "rt/Base64.h"

#include <array>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"

namespace rt {

namespace {

// The inverse of CHARS: character code to 0..63, and -1 for everything else, "=" included.
constexpr std::array<int8_t, 256> decodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (size_t i = 0; i < Base64::CHARS.size(); ++i) table[uint8_t(Base64::CHARS[i])] = int8_t(i);
  return table;
}

constexpr auto DECODE = decodeTable();

}  // namespace

std::string Base64::encode(std::span<const uint8_t> bytes, bool complement) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t block = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += CHARS[(block >> shift) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing low bytes count as zero. The one byte 0x4D gives "TQ" and then "==" if asked for;
    // two bytes give three characters and one "=".
    uint32_t block = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    out += CHARS[(block >> 18) & 63];
    out += CHARS[(block >> 12) & 63];
    if (rest == 2) out += CHARS[(block >> 6) & 63];
    if (complement) out.append(3 - rest, '=');
  }
  return out;
}

std::string Base64::encode(std::string_view bytes, bool complement) {
  return encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), complement);
}

std::vector<uint8_t> Base64::decode(std::string_view text) {
  size_t end = text.size();
  for (int n = 0; n < 2 && end > 0 && text[end - 1] == '='; ++n) --end;
  // A single leftover character has only 6 bits, too few for a byte. Once "=" is present the full
  // length must be a multiple of 4: "TQ" and "TQ==" pass, "TQ=" does not.
  if (end % 4 == 1 || (end < text.size() && text.size() % 4 != 0))
    throw Error(std::string("Invalid Base64 length"));
  std::vector<uint8_t> out;
  out.reserve(end / 4 * 3 + 2);
  uint32_t block = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    int8_t v = DECODE[uint8_t(text[i])];
    if (v < 0) throw Error("Invalid Base64 character at position " + std::to_string(i));
    block = block << 6 | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // The cast drops higher bits already written. For "TQ", 12 bits give 0x4D and the last 4 go
      // unused.
      out.push_back(uint8_t(block >> bits));
    }
  }
  return out;
}

QN_REGISTER_CLASS(Base64, "Base64", Object) {
  c.threadRule(ThreadRule::Owned);
  // Both code without the turn (rt/OwnWork.h): bytes are copied, a text
  // argument is the call's own.
  c.staticFn("encode", 2, [](DynamicArgs a) {
    const Bytes& bytes = deref(argAt<std::shared_ptr<Bytes>>(a, 0));
    bool complement = argAt<std::optional<bool>>(a, 1).value_or(true);
    return Dynamic(withoutTurn(OwnBytes(bytes.data),
                               [complement](std::span<const uint8_t> in) { return Base64::encode(in, complement); }));
  });
  // The second argument (whether "=" closes the text) is accepted for
  // callers that pass it; decoding reads both forms.
  c.staticFn("decode", 2, [](DynamicArgs a) {
    auto given = argAt<const std::string&>(a, 0);
    const std::string& text = given;
    return Dynamic::fromObject(
        std::make_shared<Bytes>(withoutTurn(text.size(), [&text] { return Base64::decode(text); })));
  });
  c.staticProp("CHARS", +[] { return std::string(Base64::CHARS); });
  c.staticProp("BYTES", +[] { return Bytes::ofString(Base64::CHARS); });
}

}  // namespace rt
