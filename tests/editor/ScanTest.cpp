// The hand-written scanners against the token expressions they stand for,
// matched the slow way with the regular-expression library.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/JavaScriptEditor.h"
#include "editor/LuaEditor.h"
#include "editor/Scan.h"
#include "editor/XmlEditor.h"
#include "rt/ClassInfo.h"
#include "rt/EReg.h"
#include "rt/Utf8.h"

namespace {

using editor::scan::Kind;

// The token expressions as the editor classes publish them, joined in the
// order they are registered.
std::string patternOf(const char* className, std::size_t count) {
  // The lookup uses the name the class registers under, so that class must be linked into the test
  // program. EXPECT is used because ASSERT cannot stand in a function that returns a value. The
  // test therefore goes on after a failed lookup, and the null check returns an empty pattern.
  const rt::ClassInfo* c = rt::ClassInfo::byName(className);
  EXPECT_NE(c, nullptr) << className;
  if (!c) return "";
  std::string joined;
  std::size_t n = 0;
  for (const rt::Member* m : c->statics()) {
    if (m->kind != rt::MemberKind::Field) continue;
    // The scanners are written by hand, so an expression changed at run time would not change what
    // they do. A static field with a setter fails here for that reason.
    EXPECT_FALSE(m->set) << m->name << " can be written";
    // At one position the alternatives are tried from left to right, so the registration order
    // decides which expression wins when several could match.
    if (!joined.empty()) joined += "|";
    joined += m->get(nullptr).asString();
    ++n;
  }
  // The expected count catches an expression added to the class or dropped from it while the
  // scanner stays as it was.
  EXPECT_EQ(n, count) << className;
  return joined;
}

// Each use expands to a fresh call, so the lookup and its checks run inside the test body, once
// for every text compared.
#define LUA_PATTERN patternOf("editor.LuaEditor", 7)
#define JS_PATTERN patternOf("editor.JavaScriptEditor", 6)

// A token as a half-open range counted in characters, not bytes. In "é=1" the sign is {1,2},
// although it sits at byte 2.
struct Tok {
  int begin, end;
  char kind;  // c s k o
  bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "[" << t.begin << "," << t.end << " " << t.kind << "]";
}

// Kinds other than comment, string and keyword all become 'o', the letter reference() gives to
// matches it cannot place elsewhere.
char kindLetter(Kind k) {
  switch (k) {
    case Kind::Comment:
      return 'c';
    case Kind::String:
      return 's';
    case Kind::Keyword:
      return 'k';
    default:
      return 'o';
  }
}

// The scan as the expressions define it: match on the unscanned rest, each
// time a new subject, and tell the kind from the matched text.
std::vector<Tok> reference(const std::string& text, const std::string& pattern, bool js) {
  rt::EReg re(pattern);
  std::vector<Tok> out;
  std::string rest = text;
  int pos = 0;
  // Each turn cuts the match off the front of rest. An expression that could match the empty
  // string would stop rest from shrinking, and the loop would not end.
  while (re.match(rest)) {
    auto p = re.matchedPos();
    std::string m = rest.substr(p.pos, p.len);
    // matchedPos counts bytes of rest while pos counts characters of the whole text, so the part
    // skipped before the match is converted before it is added.
    int start = pos + rt::Utf8::length(rest.substr(0, p.pos));
    int len = rt::Utf8::length(m);
    char kind = 'o';
    // The first characters are enough to tell the kinds apart: a lowercase ASCII letter means a
    // keyword. In Lua a lone "[" is an operator, while a longer match starting with "[", such as
    // "[[a]]" or "[=[", is a long string, hence the size test.
    if (m[0] >= 'a' && m[0] <= 'z')
      kind = 'k';
    else if (js ? (m.rfind("//", 0) == 0 || m.rfind("/*", 0) == 0) : m.rfind("--", 0) == 0)
      kind = 'c';
    else if (m[0] == '\'' || m[0] == '"' || (!js && m[0] == '[' && m.size() > 1))
      kind = 's';
    // pos moves on in characters, while the cut below is made in bytes.
    out.push_back({start, start + len, kind});
    pos = start + len;
    rest = rest.substr(p.pos + p.len);
  }
  return out;
}

// Runs the real scanner over the text and turns its byte offsets into characters. Just the gap
// before a token and the token itself are counted, with chars carrying the total, so long texts
// are not recounted from the start. For "é=1" the token is bytes 2 to 3: one character before it
// gives b = 1 and e = 2.
std::vector<Tok> scanned(const std::string& text, bool js) {
  std::vector<Tok> out;
  editor::scan::Token t;
  std::size_t from = 0;
  int chars = 0;
  // The scanner gets the whole text and a start offset, unlike the reference, which sees a cut-off
  // rest. It can therefore look at what stands before from.
  while (js ? editor::scan::nextJsToken(text, from, t) : editor::scan::nextLuaToken(text, from, t)) {
    int b = chars + editor::scan::countChars(text, from, t.begin);
    int e = b + editor::scan::countChars(text, t.begin, t.end);
    out.push_back({b, e, kindLetter(t.kind)});
    chars = e;
    from = t.end;
  }
  return out;
}

// Joins zero to maxPieces pieces, both ends included, so the empty text is tried too. Whole pieces
// are joined, not single bytes, so the text stays valid UTF-8 as long as the pieces are.
std::string randomText(std::mt19937& rng, const std::vector<std::string>& pieces, int maxPieces) {
  std::string s;
  int n = std::uniform_int_distribution<int>(0, maxPieces)(rng);
  for (int i = 0; i < n; ++i) s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
  return s;
}

// Chosen to collide when joined: words that begin alike (do and double, in and int and
// instanceof), halves of two-character operators, quotes and backslashes, openers without closers.
// The letters outside ASCII test word boundaries; "ſ" equals "s" when Unicode case is ignored. A
// lone "/" or "`" is left out, since JavaScript could open a literal with it.
const std::vector<std::string> CODE_PIECES = {
    "-",  "--",     "[[", "]]",  "[",          "]",         "=",      "==",  "'",        "\"",   "\\",     "\n",
    " ",  "\t",     "a",  "x",   "_",          "1",         "é",      "中",  "\u00A0",   "end",  "elseif", "else",
    "do", "double", "in", "int", "instanceof", "interface", "throws", "for", "function", "goto", "~",      "<",
    ">",  ".",      "*",  "!",   "//",         "/*",        "#",      ",",   ";",        "+",    "^",      "%",
    "(",  ")",      "é1", "ſ",   "\\'",        "\\\n",      "z",      "\\z"};

// Where no regular-expression literal can stand: every "/" follows a name.
const std::vector<std::string> DIVISIONS = {"a/", "x1/"};

TEST(ScanTest, LuaTokensMatchTheExpressionOnRandomText) {
  // The fixed seed gives the same sequence of generator values on every run, so a failing text
  // comes up again.
  std::mt19937 rng(1234);
  std::vector<std::string> pieces = CODE_PIECES;
  // Lua has no literal opened by "/" or "`", so both can be added here, along with long brackets
  // with "=" signs that may or may not pair up.
  pieces.insert(pieces.end(), {"/", "*/", "[=", "]=", "=]", "--[", "`"});
  for (int i = 0; i < 4000; ++i) {
    std::string text = randomText(rng, pieces, 24);
    ASSERT_EQ(scanned(text, false), reference(text, LUA_PATTERN, false)) << "text: " << text;
  }
}

// Away from regular-expression and template literals, which only the scan
// tells from division and plain text.
TEST(ScanTest, JsTokensMatchTheExpressionOnRandomText) {
  std::mt19937 rng(4321);
  std::vector<std::string> pieces = CODE_PIECES;
  pieces.insert(pieces.end(), DIVISIONS.begin(), DIVISIONS.end());
  for (int i = 0; i < 4000; ++i) {
    std::string text = randomText(rng, pieces, 24);
    // A "#!" opening the file is a comment, which the expression does not know.
    if (text.rfind("#!", 0) == 0) text.insert(0, " ");
    // The space put in front keeps the text comparable without losing it: "#!" then no longer
    // stands at offset 0.
    ASSERT_EQ(scanned(text, true), reference(text, JS_PATTERN, true)) << "text: " << text;
  }
}

// An interpreter line opening a script is a comment, not a regular
// expression; elsewhere "#!" is nothing of the sort.
TEST(ScanTest, AJsHashbangFirstLineIsAComment) {
  // The first line is 19 characters, so the comment ends before the newline. After it x is at 20,
  // "=" at 22, and "/a/g" covers 24 to 28 with its flag, reported as a string.
  EXPECT_EQ(scanned("#!/usr/bin/env node\nx = /a/g;\n", true),
            (std::vector<Tok>{{0, 19, 'c'}, {22, 23, 'o'}, {24, 28, 's'}, {28, 29, 'o'}}));
  for (const auto& tok : scanned("x;\n#!/usr/bin/env node\n", true)) EXPECT_NE(tok.kind, 'c');
}

TEST(ScanTest, TrickyLuaTokens) {
  struct Case {
    std::string text;
    std::vector<Tok> tokens;
  };
  // Offsets are in characters. "a~=b a~b a..b" has "~=" as one token, nothing for the lone "~",
  // and two tokens for "..". A long comment closes just at its own level, so "]]" inside "--[==["
  // is passed over. An unclosed long string runs to the end but leaves out a final newline: "[[
  // long\n" ends at 7 of 8.
  const std::vector<Case> cases = {
      {"print('if')", {{6, 10, 's'}}},
      {"elseif x then", {{0, 6, 'k'}, {9, 13, 'k'}}},
      {"endx done _end", {}},
      {"a~=b a~b a..b", {{1, 3, 'o'}, {10, 11, 'o'}, {11, 12, 'o'}}},
      {"--[[ note", {{0, 9, 'c'}}},
      {"--[[ a ]] b", {{0, 9, 'c'}}},
      {"--[==[ x ]] ]==]\ny", {{0, 16, 'c'}}},
      {"---[[ x", {{0, 7, 'c'}}},
      {"[=[", {{0, 3, 's'}}},
      {"[=x", {{0, 1, 'o'}, {1, 2, 'o'}}},
      {"[[ long\n", {{0, 7, 's'}}},
      {"[[a]]]]", {{0, 5, 's'}, {5, 6, 'o'}, {6, 7, 'o'}}},
      {"'it\\'s'", {{0, 7, 's'}}},
      {"'open\nx", {{0, 5, 's'}}},
      {"é=1", {{1, 2, 'o'}}},
      {"x = [[\nmulti -- line\n]] -- after", {{2, 3, 'o'}, {4, 23, 's'}, {24, 32, 'c'}}},
  };
  for (const auto& c : cases) {
    // Both sides are held to the written list, so a mistake that the scan and the reference share
    // would still show up.
    EXPECT_EQ(scanned(c.text, false), c.tokens) << c.text;
    EXPECT_EQ(reference(c.text, LUA_PATTERN, false), c.tokens) << c.text;
  }
}

TEST(ScanTest, TrickyJsTokens) {
  struct Case {
    std::string text;
    std::vector<Tok> tokens;
  };
  const std::vector<Case> cases = {
      {"a//b", {{1, 4, 'c'}}},
      {"x = y / 2 / z", {{2, 3, 'o'}, {6, 7, 'o'}, {10, 11, 'o'}}},
      {"a = 'it's'", {{2, 3, 'o'}, {4, 8, 's'}, {9, 10, 's'}}},
      {"\"two\\\nlines\"", {{0, 12, 's'}}},
      {"\"two\nlines\"", {{0, 4, 's'}, {10, 11, 's'}}},
      {"/* note", {{0, 7, 'c'}}},
      {"/*/ x */y", {{0, 8, 'c'}}},
      {"// it's", {{0, 7, 'c'}}},
      {"a === b", {{2, 4, 'o'}, {4, 5, 'o'}}},
      {"a !== b", {{2, 4, 'o'}, {4, 5, 'o'}}},
      {"a && b || !c ? d : e, f", {}},
      {"x instanceof Y int interface in", {{2, 12, 'k'}, {15, 18, 'k'}, {19, 28, 'k'}, {29, 31, 'k'}}},
      {"inner let yield async await of undefined", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanned(c.text, true), c.tokens) << c.text;
    EXPECT_EQ(reference(c.text, JS_PATTERN, true), c.tokens) << c.text;
  }
}

TEST(ScanTest, LongCommentsAreWholeWhateverTheirLength) {
  // Far beyond what a backtracking match of (.|\n)*? may take.
  std::string body(3'000'000, 'x');
  // Breaks the body into lines of 80 characters, so the comment has to be followed across many
  // line ends.
  for (std::size_t i = 80; i < body.size(); i += 81) body[i] = '\n';
  std::string lua = "a = 1 --[[" + body + "]] b";
  // The reference is left out here, and just the scanner runs. The two tokens expected are the "="
  // at 2 and the comment from 6 up to the closing " b". The text is ASCII, so its size in bytes is
  // also its length in characters.
  auto lt = scanned(lua, false);
  ASSERT_EQ(lt.size(), 2u);
  EXPECT_EQ(lt[1], (Tok{6, int(lua.size()) - 2, 'c'}));
  std::string js = "a = 1 /*" + body + "*/ b";
  auto jt = scanned(js, true);
  ASSERT_EQ(jt.size(), 2u);
  EXPECT_EQ(jt[1], (Tok{6, int(js.size()) - 2, 'c'}));
}

// Holds near misses of a tag on purpose: "<<", comment and CDATA markers, closing tags, and quotes
// that may stay open.
const std::vector<std::string> XML_PIECES = {"<", ">",    "<a", "</a>",   " ",    "\n",  "\t",        "=",   "\"",
                                             "'", "x",    "é",  "\u00A0", "<!--", "-->", "<![CDATA[", "]]>", "?",
                                             "/", "name", "b",  "1",      "-",    "<<",  "中"};

TEST(ScanTest, XmlTagsAndAttributesMatchTheExpressions) {
  rt::EReg tag(editor::XmlEditor::TAG);
  rt::EReg attr(editor::XmlEditor::ATTR);
  std::mt19937 rng(99);
  for (int i = 0; i < 6000; ++i) {
    std::string text = randomText(rng, XML_PIECES, 20);
    // A random offset can land inside a character. UTF-8 continuation bytes have the bits
    // 10xxxxxx, so the loop below steps back to the byte that starts the character; offset 2 in
    // "中" goes back to 0.
    std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    while (from > 0 && from < text.size() && (std::uint8_t(text[from]) & 0xC0) == 0x80) --from;
    std::size_t b = 0, e = 0;
    bool found = editor::scan::nextXmlTag(text, from, b, e);
    std::string rest = text.substr(from);
    // The expression sees just the rest, so its positions count from zero and need from added
    // before they are compared with the scanner's.
    ASSERT_EQ(found, tag.match(rest)) << text << " from " << from;
    if (found) {
      auto p = tag.matchedPos();
      ASSERT_EQ(b, from + p.pos) << text;
      ASSERT_EQ(e, from + p.pos + p.len) << text;
    }
    // The limit is moved forward to a character boundary, not back, so it cannot fall below from
    // and the substring length below cannot wrap around.
    std::size_t limit = std::uniform_int_distribution<std::size_t>(from, text.size())(rng);
    while (limit < text.size() && (std::uint8_t(text[limit]) & 0xC0) == 0x80) ++limit;
    editor::scan::Attribute a;
    found = editor::scan::nextXmlAttribute(text, from, limit, a);
    std::string sub = text.substr(from, limit - from);
    ASSERT_EQ(found, attr.match(sub)) << sub;
    if (found) {
      auto p = attr.matchedPos();
      ASSERT_EQ(a.begin, from + p.pos) << sub;
      ASSERT_EQ(a.end, from + p.pos + p.len) << sub;
      // Group 1 is the name, which starts where the match starts; group 2 is the value, which runs
      // to the end of the match. Two lengths therefore pin down both inner offsets.
      ASSERT_EQ(a.nameEnd - a.begin, attr.matched(1)->size()) << sub;
      ASSERT_EQ(a.end - a.valueBegin, attr.matched(2)->size()) << sub;
    }
  }
}

// These functions take code points, not bytes. The no-break space and the ideographic space U+3000
// count as spaces, while the replacement character U+FFFD is not part of a word.
TEST(ScanTest, CharacterClassesFollowTheUnicodeTables) {
  EXPECT_TRUE(editor::scan::isWordChar('_'));
  EXPECT_TRUE(editor::scan::isWordChar(0xE9));    // é
  EXPECT_TRUE(editor::scan::isWordChar(0x4E2D));  // 中
  EXPECT_FALSE(editor::scan::isWordChar('-'));
  EXPECT_FALSE(editor::scan::isWordChar(0xFFFD));
  EXPECT_TRUE(editor::scan::isSpaceChar(0xA0));
  EXPECT_TRUE(editor::scan::isSpaceChar(0x3000));
  EXPECT_FALSE(editor::scan::isSpaceChar('x'));
}

}  // namespace
