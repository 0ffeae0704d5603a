/*
 * Checks the byte and text codecs against fixed vectors and round trips: Base64, the digests with
 * HMAC-SHA1, and zlib streams. Helpers turn text into bytes and back, so that one literal can
 * serve as both input and expected result. Failures are checked as rt::Error, with the exact
 * message where it tells the cause. The last test repeats a few vectors through the class
 * registry, where arguments and results travel as Dynamic values and byte data as rt::Bytes
 * objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Base64.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Digest.h"
#include "rt/Error.h"
#include "support/TestUtil.h"
#include "rt/Zlib.h"

using qntest::errorOf;
using rt::Base64;
using rt::Digest;
using rt::Zlib;

namespace {

// Each char is converted to an unsigned byte, so "\xff" becomes 255 even where char is signed.
std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string textOf(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(Base64, EncodesWithAndWithoutPaddingAndDecodesBoth) {
  struct Case {
    std::string plain, padded, bare;
  };
  // The rows cover groups of one, two and three bytes. The last gives its length because it holds
  // a zero byte, where a plain literal would end; its 4 bytes are 32 bits, hence 6 characters and
  // two pads.
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {std::string("\xff\xfe\x00\x80", 4), "//4AgA==", "//4AgA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64::encode(c.plain), c.padded) << c.plain;
    EXPECT_EQ(Base64::encode(c.plain, false), c.bare) << c.plain;
    EXPECT_EQ(textOf(Base64::decode(c.padded)), c.plain) << c.padded;
    EXPECT_EQ(textOf(Base64::decode(c.bare)), c.plain) << c.bare;
  }
  // Every byte value once. As 256 is 85 groups of three plus one byte, the text also ends in a
  // padded group.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  EXPECT_EQ(Base64::decode(Base64::encode(all)), all);
}

TEST(Base64, RejectsTextNoEncoderWrites) {
  // Besides foreign characters and white space, these have a lone last character (6 bits, too few
  // for a byte), the wrong number of pads, or a pad before the end.
  for (std::string bad : {"Zm9v!", "Zm 9v", "Zm9v\n", "Z", "Zm9vY", "Zg=", "Zg===", "Z===", "Zm=v", "Zm9vYg=a"})
    EXPECT_THROW(Base64::decode(bad), rt::Error) << bad;
  // Positions count from zero: the star follows a at 0 and b at 1.
  EXPECT_EQ(errorOf([] { Base64::decode("ab*d"); }), "Invalid Base64 character at position 2");
}

TEST(Digest, KnownVectorsAsHexAndBytes) {
  EXPECT_EQ(rt::Md5::encode(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(rt::Md5::encode("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(rt::Sha1::encode("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(rt::Sha224::encode("abc"), "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
  EXPECT_EQ(rt::Sha256::encode("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Text is hashed as its UTF-8 bytes; make gives the same digest raw.
  std::string text = "caf\xc3\xa9";
  EXPECT_EQ(Digest::toHex(rt::Sha1::make(bytesOf(text))), rt::Sha1::encode(text));
  // The raw digest is half as long as its hex text: 32 bytes against 64 digits.
  EXPECT_EQ(rt::Sha256::make(bytesOf("abc")).size(), 32u);
  EXPECT_EQ(rt::Md5::make(bytesOf("abc")).size(), 16u);
}

TEST(Digest, HmacSha1MatchesPublishedVectors) {
  // The key comes first, then the message.
  EXPECT_EQ(Digest::toHex(Digest::hmacSha1("Jefe", "what do ya want for nothing?")),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // A key longer than the block is hashed first.
  EXPECT_EQ(Digest::toHex(Digest::hmacSha1(std::string(80, '\xaa'),
                                           "Test Using Larger Than Block-Size Key - Hash Key First")),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
  // As request signatures carry it.
  EXPECT_EQ(Base64::encode(Digest::hmacSha1("key", "The quick brown fox jumps over the lazy dog")),
            "3nybhbi3iqa8ino29wqQcBydtNk=");
}

TEST(Zlib, RoundTripsAtEveryLevel) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + "\n";
  // Level -1 asks zlib for its default, 0 stores without compressing and 9 packs hardest.
  for (int level = -1; level <= 9; ++level) {
    std::vector<uint8_t> packed = Zlib::compress(bytesOf(text), level);
    ASSERT_GE(packed.size(), 2u);
    // zlib notes the level in the second header byte, so the first stays the same throughout.
    EXPECT_EQ(packed[0], 0x78) << "zlib header at level " << level;
    EXPECT_EQ(textOf(Zlib::uncompress(packed)), text) << level;
  }
  EXPECT_TRUE(Zlib::uncompress(Zlib::compress({})).empty());
  EXPECT_THROW(Zlib::compress(bytesOf("x"), 10), rt::Error);
}

TEST(Zlib, DamagedCutAndOversizedStreamsAreErrors) {
  std::vector<uint8_t> data(100000);
  // The values repeat every 251 bytes, so the data packs well while neighbouring bytes still
  // differ.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 % 251);
  std::vector<uint8_t> packed = Zlib::compress(data);

  std::vector<uint8_t> cut(packed.begin(), packed.begin() + long(packed.size() / 2));
  EXPECT_EQ(errorOf([&] { Zlib::uncompress(cut); }), "Invalid compressed data: unexpected end");

  std::vector<uint8_t> damaged = packed;
  // The checksum covers the unpacked data and stands last, so the mismatch shows only after
  // everything has been unpacked.
  damaged[damaged.size() - 1] ^= 0xFF;  // the checksum
  EXPECT_EQ(errorOf([&] { Zlib::uncompress(damaged); }), "Invalid compressed data: incorrect data check");

  EXPECT_THROW(Zlib::uncompress(bytesOf("not zlib at all")), rt::Error);
  // No bytes at all is not a stream; packed empty data, as in the round trip test, still has a
  // header and a checksum.
  EXPECT_THROW(Zlib::uncompress({}), rt::Error);

  // Exactly at the cap is fine; one byte more is refused before it is kept.
  EXPECT_EQ(Zlib::uncompress(packed, data.size()), data);
  // The message names the limit, 100000 - 1, and not the size the data would have had.
  EXPECT_EQ(errorOf([&] { Zlib::uncompress(packed, data.size() - 1); }),
            "Uncompressed data exceeds 99999 bytes");
  // A small bomb: 64 MiB of zeros packs to about 64 KiB.
  std::vector<uint8_t> bomb = Zlib::compress(std::vector<uint8_t>(size_t(64) << 20, 0), 9);
  EXPECT_LT(bomb.size(), size_t(100) << 10);
  // The packed input is far below this 1 MiB limit, so only counting the output can refuse it.
  EXPECT_THROW(Zlib::uncompress(bomb, size_t(1) << 20), rt::Error);

  // Bytes after the end of the stream are not part of it.
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0x42);
  EXPECT_EQ(Zlib::uncompress(trailing), data);
}

TEST(Codecs, ReachableByReflection) {
  auto cls = [](const char* name) { return rt::ClassInfo::byName(name)->value(); };
  rt::Dynamic bytes = rt::Dynamic::fromObject(rt::Bytes::ofString("foob"));
  // Without the second argument the text is padded, as in a direct call.
  EXPECT_EQ(cls("Base64").get("encode")(bytes).asString(), "Zm9vYg==");
  EXPECT_EQ(cls("Base64").get("encode")(bytes, false).asString(), "Zm9vYg");
  EXPECT_EQ(cls("Base64").get("decode")("Zm9vYg").asBytes()->toString(), "foob");
  EXPECT_EQ(cls("Base64").get("CHARS").asString().size(), 64u);
  EXPECT_EQ(cls("Base64").get("BYTES").asBytes()->length(), 64u);
  EXPECT_THROW(cls("Base64").get("encode")(nullptr), rt::Error);
  EXPECT_EQ(cls("Md5").get("encode")("abc").asString(), "900150983cd24fb0d6963f7d28e17f72");
  // 224 bits are 28 bytes, two hex digits each.
  EXPECT_EQ(cls("Sha224").get("encode")("abc").asString().size(), 56u);
  rt::Dynamic raw = cls("Sha1").get("make")(bytes);
  EXPECT_EQ(Digest::toHex(raw.asBytes()->data), rt::Sha1::encode("foob"));
  EXPECT_EQ(cls("Sha256").get("make")(bytes).asBytes()->length(), 32u);
}
