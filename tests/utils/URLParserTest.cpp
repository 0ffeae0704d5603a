/*
 * Checks how a URL is split into its parts: against a table of worked results, through reflection,
 * and on generated texts compared with the groups of the parser's own expression. partsOf is the
 * usual route: it parses, then reads each name in URLParser::_parts from the result, so both the
 * names and the order of that static list matter here. One test replaces the list for a single
 * parse and has to put it back, because every later parse in the process reads it.
 */
#include "utils/URLParser.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "rt/Array.h"
#include "rt/EReg.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

using utils::URLParser;

namespace {

using Parts = std::map<std::string, std::optional<std::string>>;
// Marks a part that is absent, which the tables keep apart from one that is empty: "/a/b/c.txt"
// has the protocol null but the authority "".
constexpr std::nullopt_t null = std::nullopt;

// Every part of the parse, by name, through reflection.
Parts partsOf(const std::string& url) {
  rt::Dynamic parser = rt::Dynamic::fromObject(URLParser::parse(url));
  Parts out;
  for (const std::string& name : URLParser::_parts) {
    rt::Dynamic v = parser.get(name);
    // Null becomes nullopt and not an empty string, so a comparison still tells a missing query
    // from an empty file.
    out[name] = v.isNull() ? std::nullopt : std::optional<std::string>(v.asString());
  }
  return out;
}

}  // namespace

// Pins the expression by its length; what its groups give is compared in
// GivesTheGroupsOfTheExpression.
TEST(URLParser, TheExpressionIsTheOneOfRecord) { EXPECT_EQ(std::string(URLParser::EXPRESSION).size(), 182u); }

TEST(URLParser, SplitsIntoFourteenParts) {
  struct Case {
    std::string url;
    Parts parts;
  };
  // Some results are easy to misjudge. A last segment without a dot belongs to the directory, so
  // "/d/e" has no file. A scheme needs no slashes after its colon, so "h:2000/f.lua" has the
  // protocol h and the host 2000. For the empty text the path is empty but the directory is null.
  const Case cases[] = {
      {"ftp://h:21/d/s/f.txt?q=1#a",
       {{"source", "ftp://h:21/d/s/f.txt?q=1#a"}, {"protocol", "ftp"}, {"authority", "h:21"}, {"userInfo", null},
        {"user", null}, {"password", null}, {"host", "h"}, {"port", "21"}, {"relative", "/d/s/f.txt?q=1#a"},
        {"path", "/d/s/f.txt"}, {"directory", "/d/s/"}, {"file", "f.txt"}, {"query", "q=1"}, {"anchor", "a"}}},
      {"ftp://h/d/e",
       {{"source", "ftp://h/d/e"}, {"protocol", "ftp"}, {"authority", "h"}, {"userInfo", null}, {"user", null},
        {"password", null}, {"host", "h"}, {"port", null}, {"relative", "/d/e"}, {"path", "/d/e"},
        {"directory", "/d/e"}, {"file", ""}, {"query", null}, {"anchor", null}}},
      {"h:2000/f.lua",
       {{"source", "h:2000/f.lua"}, {"protocol", "h"}, {"authority", "2000"}, {"userInfo", null}, {"user", null},
        {"password", null}, {"host", "2000"}, {"port", null}, {"relative", "/f.lua"}, {"path", "/f.lua"},
        {"directory", "/"}, {"file", "f.lua"}, {"query", null}, {"anchor", null}}},
      {"/a/b/c.txt",
       {{"source", "/a/b/c.txt"}, {"protocol", null}, {"authority", ""}, {"userInfo", null}, {"user", null},
        {"password", null}, {"host", ""}, {"port", null}, {"relative", "/a/b/c.txt"}, {"path", "/a/b/c.txt"},
        {"directory", "/a/b/"}, {"file", "c.txt"}, {"query", null}, {"anchor", null}}},
      {"",
       {{"source", ""}, {"protocol", null}, {"authority", ""}, {"userInfo", null}, {"user", null},
        {"password", null}, {"host", ""}, {"port", null}, {"relative", ""}, {"path", ""}, {"directory", null},
        {"file", ""}, {"query", null}, {"anchor", null}}},
      // The look-ahead keeps user information from being read as a scheme.
      {"user:pw@host.example:8080/x?y",
       {{"source", "user:pw@host.example:8080/x?y"}, {"protocol", null}, {"authority", "user:pw@host.example:8080"},
        {"userInfo", "user:pw"}, {"user", "user"}, {"password", "pw"}, {"host", "host.example"}, {"port", "8080"},
        {"relative", "/x?y"}, {"path", "/x"}, {"directory", "/x"}, {"file", ""}, {"query", "y"}, {"anchor", null}}},
      {"http://u@h/",
       {{"source", "http://u@h/"}, {"protocol", "http"}, {"authority", "u@h"}, {"userInfo", "u"}, {"user", "u"},
        {"password", null}, {"host", "h"}, {"port", null}, {"relative", "/"}, {"path", "/"}, {"directory", "/"},
        {"file", ""}, {"query", null}, {"anchor", null}}},
  };
  // Whole maps are compared, so a part that is missing or has an unexpected name fails as well as
  // a wrong value.
  for (const Case& c : cases) EXPECT_EQ(partsOf(c.url), c.parts) << c.url;
}

TEST(URLParser, IllFormedTextStillGivesAResult) {
  // The byte 0xFF never occurs in valid UTF-8. It must neither stop the parse nor be altered in
  // url.
  URLParser p("http://h/\xff/x.txt");
  EXPECT_EQ(p.url, "http://h/\xff/x.txt");
  EXPECT_EQ(p.protocol, "http");
  EXPECT_EQ(p.host, "h");
}

TEST(URLParser, ToStringListsEveryPart) {
  std::string text = URLParser("").toString();
  EXPECT_EQ(text.rfind("For Url -> \n", 0), 0u);
  // One heading and 14 parts make 15 lines, hence 14 breaks with none after the last.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14);
  EXPECT_NE(text.back(), '\n');  // no line break after the last
  EXPECT_NE(text.find("\nprotocol: null\n"), std::string::npos);
  EXPECT_NE(text.find("\nanchor: null"), std::string::npos);
  EXPECT_EQ(URLParser("ftp://h/d/e").toString(),
            "For Url -> ftp://h/d/e\nsource: ftp://h/d/e\nprotocol: ftp\nauthority: h\nuserInfo: null\nuser: null\n"
            "password: null\nhost: h\nport: null\nrelative: /d/e\npath: /d/e\ndirectory: /d/e\nfile: \nquery: null\n"
            "anchor: null");
}

TEST(URLParser, ReachableByReflection) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("utils.URLParser");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic args[] = {rt::Dynamic("http://h:1/p")};
  rt::Dynamic p = rt::Type::createInstance(*cls, args);
  EXPECT_EQ(p.get("port").asString(), "1");
  std::vector<std::string> fields = rt::Reflect::fields(p);
  // The url comes first, then the 14 parts in the order of _parts, which puts anchor at index 14.
  ASSERT_EQ(fields.size(), 15u);
  EXPECT_EQ(fields[0], "url");
  EXPECT_EQ(fields[14], "anchor");
  EXPECT_EQ(cls->value().get("parse")("x:1").get("protocol").asString(), "x");

  // _parts is read by the constructor: a replaced list names other fields.
  rt::Dynamic statics = cls->value();
  rt::Dynamic saved = statics.get("_parts");
  EXPECT_EQ(saved.asArray()->length(), 14u);
  // The vector is a copy, so the swap leaves the saved array as it was for putting back.
  std::vector<rt::Dynamic> swapped = saved.asArray()->items;
  std::swap(swapped[1], swapped[6]);  // protocol <-> host
  statics.set("_parts", rt::makeArray(swapped));
  URLParser q("ftp://h/x");
  statics.set("_parts", saved);
  // The constructor stores the second group under whatever name stands second in the list. With
  // host there, "ftp" lands in host, and "h" in protocol.
  EXPECT_EQ(q.protocol, "h");
  EXPECT_EQ(q.host, "ftp");
  EXPECT_EQ(URLParser::_parts[1], "protocol");
}

// The parse gives the expression's groups (with ASCII digits for the port) on
// random texts made of the characters that matter to it.
TEST(URLParser, GivesTheGroupsOfTheExpression) {
  std::string expression = URLParser::EXPRESSION;
  // Only ASCII digits may count as a port, so the reference gets an explicit range. If the
  // expression no longer held \d, find would give npos and replace would throw.
  expression.replace(expression.find("\\d"), 2, "[0-9]");
  rt::EReg reference(expression, "");
  const std::vector<std::string> pieces = {":", "/", "//", "?", "#", ".", "@", "a", "b.c", "1", "80", "\n",
                                           "\xc3\xa9", "\xd9\xa8", "\xff", "\xed\xa0\x80", "\xe2\x82", "x.y?", "z"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition, and the value returned comes from bits 16 to 30.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 20000; ++round) {
    std::string url;
    // Takes 0 to 11 pieces, so the empty text is among the inputs.
    for (int n = int(next() % 12); n > 0; --n) url += pieces[next() % pieces.size()];
    ASSERT_TRUE(reference.match(url)) << url;
    Parts got = partsOf(url);
    // The index into _parts is also the group number; group 0, the whole match, is the source.
    for (size_t i = 0; i < URLParser::_parts.size(); ++i)
      ASSERT_EQ(got[URLParser::_parts[i]], reference.matched(int(i))) << URLParser::_parts[i] << " of '" << url << "'";
  }
}

TEST(URLParser, LongAndHostileTextsParseInLinearTime) {
  // Both tripped the expression's match limit or took seconds.
  std::string longUrl = "http://h/" + std::string(3200, 'a') + ".txt";
  EXPECT_EQ(partsOf(longUrl)["file"], std::string(3200, 'a') + ".txt");
  std::string segment(100000, 'a');
  // A dot at every seventh position offers thousands of places where an extension could begin, yet
  // the whole segment has to come out as the file.
  for (size_t i = 0; i < segment.size(); i += 7) segment[i] = '.';
  auto parts = partsOf("/d/" + segment);
  EXPECT_EQ(parts["source"], "/d/" + segment);
  EXPECT_EQ(parts["directory"], "/d/");
  // Only ASCII digits make a port.
  EXPECT_EQ(partsOf("//h:\xd9\xa8\xd9\xa0/x")["port"], "");
  EXPECT_EQ(partsOf("//h:8080/x")["port"], "8080");
}
