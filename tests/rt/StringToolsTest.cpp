/*
 * Pins the string helpers, whose positions and lengths count bytes, while splitting on an empty
 * separator and fromCharCode deal in whole UTF-8 sequences. Positions outside the text give an
 * empty, null or clamped result, and an invalid char code raises an error. The tests call the
 * helpers directly; the last one reaches them by name through the class value, as Dynamic calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/StringTools.h"

using rt::StringTools;
using Strings = std::vector<std::string>;

namespace {
// U+00E9 takes two bytes in UTF-8, 195 and 169, so byte positions and character positions differ.
const std::string E_ACUTE = "\xc3\xa9";
}

TEST(StringTools, CountsBytes) {
  EXPECT_EQ(StringTools::charCodeAt(E_ACUTE, 0), 195);
  EXPECT_EQ(StringTools::charCodeAt(E_ACUTE, 1), 169);
  EXPECT_EQ(StringTools::charCodeAt(E_ACUTE, 2), std::nullopt);
  EXPECT_EQ(StringTools::charCodeAt(E_ACUTE, -1), std::nullopt);
  EXPECT_EQ(StringTools::charAt(E_ACUTE, 0), "\xc3");
  EXPECT_EQ(StringTools::charAt(E_ACUTE, 2), "");
  EXPECT_EQ(StringTools::charAt(E_ACUTE, -1), "");
  // Only ASCII letters change case; the bytes of a longer sequence pass through as they are.
  EXPECT_EQ(StringTools::toUpperCase("ab" + E_ACUTE + "z"), "AB" + E_ACUTE + "Z");
  EXPECT_EQ(StringTools::toLowerCase("AB\xc3\x89Z"), "ab\xc3\x89z");
}

TEST(StringTools, Split) {
  // Separators at the end still count: three commas give four pieces, the last two empty.
  EXPECT_EQ(StringTools::split("a,b,,", ","), (Strings{"a", "b", "", ""}));
  EXPECT_EQ(StringTools::split("abc", ","), (Strings{"abc"}));
  EXPECT_EQ(StringTools::split("", ","), (Strings{""}));
  EXPECT_EQ(StringTools::split(",a", ","), (Strings{"", "a"}));
  // Matches are taken from the left without overlap, so of three hyphens the first two separate
  // and the third stays with "c".
  EXPECT_EQ(StringTools::split("a--b---c", "--"), (Strings{"a", "b", "-c"}));
  EXPECT_EQ(StringTools::split(E_ACUTE, ""), (Strings{E_ACUTE}));
  // The literal is written in two parts because a "b" right after \xac would be read as one more
  // hex digit.
  EXPECT_EQ(StringTools::split("a\xe2\x82\xac" "b", ""), (Strings{"a", "\xe2\x82\xac", "b"}));
  EXPECT_EQ(StringTools::split("", ""), Strings{});
  // The lead byte alone decides; a sequence cut by the end ends with it.
  EXPECT_EQ(StringTools::split("a\xf0\x9d", ""), (Strings{"a", "\xf0\x9d"}));
}

TEST(StringTools, IndexOfAndLastIndexOf) {
  struct Case {
    const char* text;
    const char* searched;
    std::optional<int> start;
    int first, last;
  };
  // With a start, first is the earliest match at or after it, and last the latest match beginning
  // at or before it: "bc" in "abcabc" from 2 gives 4 and 1. An empty search matches at the start
  // itself, clamped to the length, so 9 gives 3.
  const Case cases[] = {
      {"hello", "hello", std::nullopt, 0, 0},
      {"abcabc", "bc", std::nullopt, 1, 4},
      {"abcabc", "bc", 2, 4, 1},
      {"abcabc", "bc", 4, 4, 4},
      {"abcabc", "bc", 5, -1, 4},
      {"abcabc", "bc", 100, -1, 4},
      {"abcabc", "x", std::nullopt, -1, -1},
      {"ab", "abc", std::nullopt, -1, -1},
      {"abc", "", 2, 2, 2},
      {"abc", "", 9, 3, 3},
      {"abc", "", std::nullopt, 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringTools::indexOf(c.text, c.searched, c.start.value_or(0)), c.first) << c.text << "/" << c.searched;
    // The start goes in as an optional, since a missing one means searching back from the end, not
    // from 0.
    EXPECT_EQ(StringTools::lastIndexOf(c.text, c.searched, c.start), c.last) << c.text << "/" << c.searched;
  }
  // A negative start is clamped to 0 going forward, but going backward it leaves nothing to find,
  // even a match at 0.
  EXPECT_EQ(StringTools::indexOf("abc", "a", -5), 0);
  EXPECT_EQ(StringTools::lastIndexOf("abc", "a", -1), -1);
}

TEST(StringTools, SubstrAndSubstring) {
  struct Case {
    int start;
    std::optional<int> length;
    const char* result;
  };
  // A negative start counts from the end and stops at 0: -2 of six bytes is 4, and -10 is 0. A
  // negative length leaves bytes off the end when start is 0, but from start 3 the result is
  // empty.
  const Case cases[] = {
      {-2, std::nullopt, "ef"}, {0, -2, "abcd"}, {3, -2, ""}, {1, 2, "bc"},  {4, 10, "ef"},
      {6, 1, ""},               {0, 0, ""},      {-10, 2, "ab"}, {2, std::nullopt, "cdef"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringTools::substr("abcdef", c.start, c.length), c.result) << c.start;
  // Ends given in reverse order are swapped, unlike in substr, where the second number is a
  // length.
  EXPECT_EQ(StringTools::substring("abcdef", 5, 2), StringTools::substring("abcdef", 2, 5));
  EXPECT_EQ(StringTools::substring("abcdef", 2, 5), "cde");
  EXPECT_EQ(StringTools::substring("abcdef", -3, 2), "ab");
  EXPECT_EQ(StringTools::substring("abcdef", 4), "ef");
  EXPECT_EQ(StringTools::substring("abcdef", 4, 99), "ef");
}

TEST(StringTools, FromCharCodeAndJoin) {
  EXPECT_EQ(StringTools::fromCharCode(65), "A");
  EXPECT_EQ(StringTools::fromCharCode(233), E_ACUTE);
  EXPECT_EQ(StringTools::fromCharCode(0x1F600), "\xf0\x9f\x98\x80");
  // 1114112 is 0x110000, one past the last Unicode code point. The 64-bit type lets 2^40 arrive
  // whole instead of being cut to a valid code.
  for (int64_t bad : {int64_t(1114112), int64_t(-1), int64_t(1) << 40}) {
    try {
      StringTools::fromCharCode(bad);
      ADD_FAILURE() << bad;
    } catch (const rt::Error& e) {
      EXPECT_EQ(e.message(), "Invalid char code");
    }
  }
  EXPECT_EQ(StringTools::join({"a", "", "b"}, ", "), "a, , b");
  EXPECT_EQ(StringTools::join({}, ","), "");
}

TEST(StringTools, UrlAndHtmlCoding) {
  // A space is encoded as %20, never as a plus, yet decoding takes both.
  EXPECT_EQ(StringTools::urlEncode("a b~!'()*-._/?" + E_ACUTE), "a%20b%7E!'()*-._%2F%3F%C3%A9");
  EXPECT_EQ(StringTools::urlDecode("a%20b+c%C3%A9%7e"), "a b c" + E_ACUTE + "~");
  // A percent sign without two hex digits after it is kept as text and raises nothing.
  EXPECT_EQ(StringTools::urlDecode("100%"), "100%");
  EXPECT_EQ(StringTools::urlDecode("%zz%4"), "%zz%4");
  EXPECT_EQ(StringTools::htmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=\"x\"&gt;'&amp;'&lt;/a&gt;");
  EXPECT_EQ(StringTools::htmlEscape("\"'", true), "&quot;&#039;");
  // Unescaping makes a single pass: "&amp;lt;" becomes "&lt;" and is not read again as "<". The
  // round trip below depends on this for text that already holds an entity.
  EXPECT_EQ(StringTools::htmlUnescape("&lt;b&gt; &quot;x&quot; &#039; &amp;lt; &unknown;"), "<b> \"x\" ' &lt; &unknown;");
  for (std::string s : {"", "plain", "<&>\"'", "&amp;"})
    EXPECT_EQ(StringTools::htmlUnescape(StringTools::htmlEscape(s, true)), s);
}

TEST(StringTools, TrimPadAndTests) {
  EXPECT_TRUE(StringTools::startsWith("abc", "ab"));
  EXPECT_FALSE(StringTools::startsWith("abc", "bc"));
  EXPECT_TRUE(StringTools::endsWith("abc", "bc"));
  EXPECT_TRUE(StringTools::endsWith("abc", ""));
  EXPECT_TRUE(StringTools::isSpace(" \t", 1));
  EXPECT_FALSE(StringTools::isSpace("a", 0));
  EXPECT_FALSE(StringTools::isSpace(" ", 1));
  EXPECT_FALSE(StringTools::isSpace(" ", -1));
  EXPECT_EQ(StringTools::trim(" \t\r\n x y \v\f"), "x y");
  EXPECT_EQ(StringTools::ltrim("  x "), "x ");
  EXPECT_EQ(StringTools::rtrim("  x "), "  x");
  EXPECT_EQ(StringTools::trim("   "), "");
  EXPECT_EQ(StringTools::lpad("7", "0", 3), "007");
  EXPECT_EQ(StringTools::lpad("7", "ab", 4), "abab7");  // whole copies of the pad
  EXPECT_EQ(StringTools::lpad("1234", "0", 3), "1234");
  EXPECT_EQ(StringTools::rpad("7", "-", 3), "7--");
  EXPECT_EQ(StringTools::lpad("7", "", 5), "7");  // an empty pad never ends otherwise
  EXPECT_EQ(StringTools::rpad("7", "", 5), "7");
  EXPECT_EQ(StringTools::replace("a.b.c", ".", "::"), "a::b::c");
  // An empty search puts the replacement between the characters, not before the first or after the
  // last.
  EXPECT_EQ(StringTools::replace("ab", "", "-"), "a-b");
  EXPECT_EQ(StringTools::hex(255), "FF");
  EXPECT_EQ(StringTools::hex(255, 6), "0000FF");
  // A negative number shows its 32-bit two's complement form.
  EXPECT_EQ(StringTools::hex(-1), "FFFFFFFF");
  EXPECT_EQ(StringTools::hex(0), "0");
  EXPECT_EQ(StringTools::fastCodeAt("A", 0), 65);
  // Reading at the length gives a code that isEof recognises, so a scan can test the code instead
  // of the position.
  EXPECT_TRUE(StringTools::isEof(StringTools::fastCodeAt("A", 1)));
}

TEST(StringTools, QuotesShellArguments) {
  EXPECT_EQ(StringTools::quoteUnixArg(""), "''");
  EXPECT_EQ(StringTools::quoteUnixArg("plain/path-1.txt"), "plain/path-1.txt");
  EXPECT_EQ(StringTools::quoteUnixArg("a b"), "'a b'");
  // Single quotes keep $HOME literal but cannot hold a single quote, so the quoting closes, adds
  // one inside double quotes and opens again.
  EXPECT_EQ(StringTools::quoteUnixArg("it's $HOME"), "'it'\"'\"'s $HOME'");

  struct Case {
    const char* argument;
    const char* quoted;
  };
  // Backslashes are doubled only where a quote follows: two before a quote become four, plus one
  // that escapes the quote, while "a\b" stays as it is. Outer quotes appear only for an empty
  // argument or one with a space.
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\b"},
      {"a\\\\\"b", "a\\\\\\\\\\\"b"},
      {"dir\\ x\\", "\"dir\\ x\\\\\""},  // a trailing backslash is doubled before the closing quote
  };
  for (const Case& c : cases) EXPECT_EQ(StringTools::quoteWinArg(c.argument, false), c.quoted) << c.argument;
  EXPECT_EQ(StringTools::quoteWinArg("a&b", true), "a^&b");
  // Carets are added after the quoting, so the new quotes and the space inside them get one too.
  EXPECT_EQ(StringTools::quoteWinArg("a b", true), "^\"a^ b^\"");
  EXPECT_EQ(StringTools::winMetaCharacters.size(), 15u);
}

TEST(StringTools, ToolsReachableByReflection) {
  rt::Dynamic tools = rt::ClassInfo::byName("StringTools")->value();
  for (const char* name : {"urlEncode", "urlDecode", "htmlEscape", "htmlUnescape", "startsWith", "endsWith",
                           "isSpace", "ltrim", "rtrim", "trim", "lpad", "rpad", "replace", "hex", "fastCodeAt",
                           "isEof", "quoteUnixArg", "winMetaCharacters", "quoteWinArg"})
    EXPECT_FALSE(tools.get(name).isNull()) << name;
  EXPECT_EQ(tools.get("lpad")("5", "0", 3).asString(), "005");
  // An argument left out takes its default: quotes stay unescaped here, and hex below adds no
  // padding.
  EXPECT_EQ(tools.get("htmlEscape")("<'>").asString(), "&lt;'&gt;");
  EXPECT_EQ(tools.get("htmlEscape")("<'>", true).asString(), "&lt;&#039;&gt;");
  EXPECT_EQ(tools.get("hex")(255).asString(), "FF");
  EXPECT_EQ(tools.get("winMetaCharacters").asArray()->length(), 15u);
}
