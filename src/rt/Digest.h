#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class ClassInfo;

// Message digests. encode gives the digest of a text's UTF-8 bytes in
// lower-case hexadecimal; make gives the raw digest of bytes.
class Digest {
 public:
  enum class Algorithm { MD5, SHA1, SHA224, SHA256 };

  static std::vector<uint8_t> make(Algorithm algorithm, std::span<const uint8_t> bytes);
  static std::string encode(Algorithm algorithm, std::string_view text);
  static std::string toHex(std::span<const uint8_t> bytes);
  // HMAC-SHA1 of the message's bytes under the key's bytes: 20 raw bytes.
  static std::vector<uint8_t> hmacSha1(std::string_view key, std::string_view message);
};

template <Digest::Algorithm A>
class DigestOf {
 public:
  static std::string encode(std::string_view text) { return Digest::encode(A, text); }
  static std::vector<uint8_t> make(std::span<const uint8_t> bytes) { return Digest::make(A, bytes); }
};

class Md5 : public DigestOf<Digest::Algorithm::MD5> {
 public:
  static const ClassInfo& staticClass();
};
class Sha1 : public DigestOf<Digest::Algorithm::SHA1> {
 public:
  static const ClassInfo& staticClass();
};
class Sha224 : public DigestOf<Digest::Algorithm::SHA224> {
 public:
  static const ClassInfo& staticClass();
};
class Sha256 : public DigestOf<Digest::Algorithm::SHA256> {
 public:
  static const ClassInfo& staticClass();
};

}  // namespace rt
