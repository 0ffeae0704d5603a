/*
 * Computes MD5, SHA-1, SHA-224, SHA-256 and HMAC-SHA1 through mbedTLS and registers the four
 * digest classes for scripts. Plain digests run through Digest::make, and encode is that result
 * passed to toHex. The script functions are templates over the digest class, so the registrations
 * differ mainly in byte order and in which block helpers they add. No state is kept between calls.
 */
#include "rt/Digest.h"

#include <mbedtls/md.h>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"

namespace rt {

namespace {

// mbedTLS returns null for a digest left out of its build, so such an algorithm fails here, before
// its size is asked for.
const mbedtls_md_info_t* info(Digest::Algorithm algorithm) {
  mbedtls_md_type_t type = MBEDTLS_MD_NONE;
  switch (algorithm) {
    case Digest::Algorithm::MD5: type = MBEDTLS_MD_MD5; break;
    case Digest::Algorithm::SHA1: type = MBEDTLS_MD_SHA1; break;
    case Digest::Algorithm::SHA224: type = MBEDTLS_MD_SHA224; break;
    case Digest::Algorithm::SHA256: type = MBEDTLS_MD_SHA256; break;
  }
  const mbedtls_md_info_t* md = mbedtls_md_info_from_type(type);
  if (md == nullptr) throw Error(std::string("Digest not available"));
  return md;
}

const unsigned char* data(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// encode of a text and make of a byte buffer, as scripts reach them.
// Both hash without the turn (rt/OwnWork.h): a text argument is the call's
// own, bytes are copied.
template <class D>
std::string encodeOwn(std::string_view text) {
  return withoutTurn(text.size(), [text] { return D::encode(text); });
}

template <class D>
void describeDigest(ClassBuilder<D>& c) {
  c.staticMethod("encode", &encodeOwn<D>);
  c.staticFn("make", 1, [](DynamicArgs a) {
    const Bytes& bytes = deref(argAt<std::shared_ptr<Bytes>>(a, 0));
    return Dynamic::fromObject(std::make_shared<Bytes>(
        withoutTurn(OwnBytes(bytes.data), [](std::span<const uint8_t> in) { return D::make(in); })));
  });
}

// The message padded to whole 64-byte blocks as the digest reads it (a 0x80
// byte, zeros, the length in bits), as 32-bit words: little-endian words
// and length for MD5, big-endian for the SHA family.
Dynamic blocksOf(std::span<const uint8_t> bytes, bool bigEndian) {
  std::vector<uint8_t> m(bytes.begin(), bytes.end());
  uint64_t bits = uint64_t(bytes.size()) * 8;
  // The 0x80 byte is added even when the message already fills a block. "abc" grows to 4 bytes,
  // gets zeros up to 56 and ends at 64; a 56-byte message grows to 57, so its zeros run on to 120
  // and it takes two blocks.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  // For "abc" the length is 24 bits: big-endian puts 0x18 in the last of the eight bytes,
  // little-endian in the first.
  for (int i = 0; i < 8; ++i) m.push_back(uint8_t(bits >> (bigEndian ? 56 - 8 * i : 8 * i)));
  std::vector<int> words;
  words.reserve(m.size() / 4);
  for (size_t i = 0; i < m.size(); i += 4) {
    // Each byte is widened to unsigned before the shift, since a high byte shifted by 24 would not
    // fit a signed int. "abc" and its 0x80 give 0x61626380 big-endian and 0x80636261
    // little-endian; the latter reaches scripts as a negative Int.
    uint32_t w = bigEndian ? (uint32_t(m[i]) << 24) | (uint32_t(m[i + 1]) << 16) | (uint32_t(m[i + 2]) << 8) | m[i + 3]
                           : uint32_t(m[i]) | (uint32_t(m[i + 1]) << 8) | (uint32_t(m[i + 2]) << 16) | (uint32_t(m[i + 3]) << 24);
    words.push_back(static_cast<int32_t>(w));
  }
  return Conv<std::vector<int>>::to(words);
}

template <class D>
void describeBlocks(ClassBuilder<D>& c, bool bigEndian, bool withBytes) {
  // bigEndian is captured by value because the registered function outlives this call.
  c.staticFn("str2blks", 1, [bigEndian](DynamicArgs a) {
    std::string text = argAt<std::string>(a, 0);
    return blocksOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), bigEndian);
  });
  if (withBytes)
    c.staticFn("bytes2blks", 1, [bigEndian](DynamicArgs a) {
      return blocksOf(deref(argAt<std::shared_ptr<Bytes>>(a, 0)).data, bigEndian);
    });
}

}  // namespace

std::vector<uint8_t> Digest::make(Algorithm algorithm, std::span<const uint8_t> bytes) {
  const mbedtls_md_info_t* md = info(algorithm);
  // The library writes the whole digest without being told the room, so the buffer takes its size
  // from the algorithm: 16, 20, 28 or 32 bytes.
  std::vector<uint8_t> out(mbedtls_md_get_size(md));
  if (mbedtls_md(md, bytes.data(), bytes.size(), out.data()) != 0) throw Error(std::string("Digest failed"));
  return out;
}

std::string Digest::encode(Algorithm algorithm, std::string_view text) {
  return toHex(make(algorithm, std::span(data(text), text.size())));
}

std::string Digest::toHex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first, and both halves even when zero: 10 becomes "0a", so the text is always
    // twice as long as the input.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<uint8_t> Digest::hmacSha1(std::string_view key, std::string_view message) {
  const mbedtls_md_info_t* md = info(Algorithm::SHA1);
  std::vector<uint8_t> out(mbedtls_md_get_size(md));
  if (mbedtls_md_hmac(md, data(key), key.size(), data(message), message.size(), out.data()) != 0)
    throw Error(std::string("HMAC failed"));
  return out;
}

QN_REGISTER_CLASS(Md5, "Md5", Object) {
  c.threadRule(ThreadRule::Owned);
  describeDigest(c);
  describeBlocks(c, false, true);
}
QN_REGISTER_CLASS(Sha1, "Sha1", Object) {
  c.threadRule(ThreadRule::Owned);
  describeDigest(c);
  describeBlocks(c, true, true);
}
QN_REGISTER_CLASS(Sha224, "Sha224", Object) {
  c.threadRule(ThreadRule::Owned);
  describeDigest(c);
  describeBlocks(c, true, false);
  // The 32-bit sum that wraps, as the digest adds its words.
  c.staticFn("safeAdd", 2, [](DynamicArgs a) {
    // Added as unsigned because signed overflow is undefined: 2147483647 and 1 give -2147483648.
    return Dynamic(static_cast<int32_t>(uint32_t(argAt<int>(a, 0)) + uint32_t(argAt<int>(a, 1))));
  });
}
QN_REGISTER_CLASS(Sha256, "Sha256", Object) {
  c.threadRule(ThreadRule::Owned);
  describeDigest(c);
  describeBlocks(c, true, true);
}

}  // namespace rt
