/*
 * Checks that the UTF-8 functions work on characters, not bytes, and that ill-formed input has a
 * defined result. The sample characters are encoded in two, three and four bytes, which together
 * with ASCII covers each sequence length. The last test repeats some of the calls through
 * reflection, the way they are reached by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "rt/Utf8.h"

using rt::Utf8;

namespace {
const std::string E_ACUTE = "\xc3\xa9";       // U+00E9
const std::string EURO = "\xe2\x82\xac";      // U+20AC
const std::string CLEF = "\xf0\x9d\x84\x9e";  // U+1D11E
}  // namespace

TEST(Utf8, CountsAndIndexesCharacters) {
  // The text has 1 + 2 + 3 + 4 + 1 = 11 bytes but 5 characters, so a byte count or byte index
  // would fail the checks below.
  std::string text = "a" + E_ACUTE + EURO + CLEF + "z";
  EXPECT_EQ(Utf8::length(text), 5);
  EXPECT_EQ(Utf8::charCodeAt(text, 0), 'a');
  EXPECT_EQ(Utf8::charCodeAt(text, 1), 0xE9);
  EXPECT_EQ(Utf8::charCodeAt(text, 2), 0x20AC);
  EXPECT_EQ(Utf8::charCodeAt(text, 3), 0x1D11E);
  EXPECT_EQ(Utf8::charCodeAt(text, 5), std::nullopt);
  EXPECT_EQ(Utf8::charCodeAt(text, -1), std::nullopt);
  EXPECT_EQ(Utf8::sub(text, 1, 2), E_ACUTE + EURO);
  EXPECT_EQ(Utf8::sub(text, 3, 100), CLEF + "z");
  EXPECT_EQ(Utf8::sub(text, 9, 1), "");
  EXPECT_EQ(Utf8::sub(text, 1, 0), "");
  // A negative start is moved to 0 and does not count from the end, which would give the euro sign
  // here.
  EXPECT_EQ(Utf8::sub(text, -3, 1), "a");
  std::vector<int> codes;
  Utf8::iter(text, [&](int c) { codes.push_back(c); });
  EXPECT_EQ(codes, (std::vector<int>{'a', 0xE9, 0x20AC, 0x1D11E, 'z'}));
}

TEST(Utf8, IllFormedBytesCountAsOneReplacementCharacterEach) {
  struct Case {
    std::string text;
    int length;
  };
  // The length counts each rejected byte alone, so a cut sequence is not merged: e2 82 and then a
  // letter make 3. The last literal is split because the hex escape would otherwise take in the a.
  const Case cases[] = {
      {"\xff", 1},
      {"\xc3", 1},                // cut sequence
      {"\xc3\x28", 2},            // bad continuation
      {"\xc0\xaf", 2},            // overlong
      {"\xed\xa0\x80", 3},        // surrogate
      {"\xf4\x90\x80\x80", 4},    // beyond U+10FFFF
      {"\xe2\x82" "a", 3},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Utf8::validate(c.text));
    EXPECT_EQ(Utf8::length(c.text), c.length);
    EXPECT_EQ(Utf8::charCodeAt(c.text, 0), int(Utf8::REPLACEMENT));
  }
  EXPECT_TRUE(Utf8::validate(""));
  EXPECT_TRUE(Utf8::validate("a" + E_ACUTE + EURO + CLEF + "\xef\xbf\xbd"));  // U+FFFD itself is fine
}

TEST(Utf8, EncodeDecodeLatin1AndCompare) {
  EXPECT_EQ(Utf8::encode("caf\xe9"), "caf" + E_ACUTE);
  EXPECT_EQ(Utf8::decode("caf" + E_ACUTE), "caf\xe9");
  EXPECT_EQ(Utf8::decode(EURO + "1"), "?1");
  EXPECT_EQ(Utf8::compare("a", "b"), -1);
  // Bytes must compare as unsigned: as a signed char, c3 would be negative and sort before z.
  EXPECT_EQ(Utf8::compare(E_ACUTE, "z"), 1);
  EXPECT_EQ(Utf8::compare(EURO, CLEF), -1);
  EXPECT_EQ(Utf8::compare("ab", "a"), 1);
  EXPECT_EQ(Utf8::compare("a", "ab"), -1);
  EXPECT_EQ(Utf8::compare(EURO, EURO), 0);
}

TEST(Utf8, BufferCollectsCharacters) {
  // Five characters of 11 bytes in all go into a buffer made with 4, so that number is no limit.
  Utf8 buffer(4);
  for (int c : {0x41, 0xE9, 0x20AC, 0x1D11E, 0}) buffer.addChar(c);
  // The zero character is stored as a real byte, and the expected text needs the counted
  // constructor because a "\0" literal would add nothing.
  EXPECT_EQ(buffer.toString(), "A" + E_ACUTE + EURO + CLEF + std::string(1, '\0'));
  EXPECT_THROW(buffer.addChar(0x110000), rt::Error);
  EXPECT_THROW(buffer.addChar(-1), rt::Error);
  std::string out;
  EXPECT_TRUE(Utf8::appendCodePoint(out, 0x10FFFF));
  EXPECT_EQ(out, "\xf4\x8f\xbf\xbf");
}

TEST(Utf8, ReachableByReflection) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Utf8");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic buffer = rt::Type::createInstance(*cls, {});
  buffer.get("addChar")(0xE9);
  EXPECT_EQ(buffer.get("toString")().asString(), E_ACUTE);
  // Static functions are read from the class value, whereas addChar and toString above are read
  // from an instance.
  rt::Dynamic statics = cls->value();
  EXPECT_EQ(statics.get("length")("a" + E_ACUTE).asInt(), 2);
  // The empty optional that C++ callers get past the end arrives as null here.
  EXPECT_TRUE(statics.get("charCodeAt")("a", 5).isNull());
  int sum = 0;
  statics.get("iter")("ab", rt::makeFunction([&](rt::DynamicArgs a) {
    sum += a[0].asInt();
    return rt::Dynamic();
  }, 1));
  EXPECT_EQ(sum, 'a' + 'b');
}
