// The three highlighters on tables of tricky texts, and the way a scan
// restarts, stops and reports the visible range.
#include <gtest/gtest.h>

#include <stdexcept>

#include "EditorTestSupport.h"
#include "editor/JavaScriptEditor.h"
#include "editor/LuaEditor.h"
#include "editor/XmlEditor.h"

namespace {

using edtest::runs;
using edtest::scanAll;
using Runs = std::vector<std::string>;

// One row of a token table: the text to scan and the runs expected from it, each written as a kind
// letter, a colon and the covered text. The letters come from the kind maps of the fixture; "d" is
// in none of them and marks text in a format the map does not list.
struct Case {
  std::string text;
  Runs runs;
};

// Holds what the tests share: the UNIT_TESTING flag, raised for the length of a test, and one map
// per editor type from its formats to the letters used in the tables.
class HighlightTest : public ::testing::Test {
 protected:
  void SetUp() override { env::Env::UNIT_TESTING = true; }
  // The flag is static and outlives the fixture, so it is lowered again for whatever test runs
  // next in this process.
  void TearDown() override { env::Env::UNIT_TESTING = false; }

  // The keys are the addresses of the format objects held by this one editor, so a map fits only
  // the editor it was built from. A test that compares two editors builds one map for each.
  std::map<const nme::text::TextFormat*, std::string> luaKinds(editor::LuaEditor& e) {
    return {{e._comment_format.get(), "c"},
            {e._string_format.get(), "s"},
            {e._keyword_format.get(), "k"},
            {e._operator_format.get(), "o"}};
  }
  std::map<const nme::text::TextFormat*, std::string> jsKinds(editor::JavaScriptEditor& e) {
    return {{e._comment_format.get(), "c"},
            {e._string_format.get(), "s"},
            {e._keyword_format.get(), "k"},
            {e._operator_format.get(), "o"}};
  }
  // XML needs six kinds: besides comments and strings there are CDATA sections, attribute names
  // with the white space before them, the equals sign with any spaces around it, and what is left
  // of the tag itself.
  std::map<const nme::text::TextFormat*, std::string> xmlKinds(editor::XmlEditor& e) {
    return {{e._comment_format.get(), "c"}, {e._cdata_format.get(), "x"}, {e._attribute_format.get(), "a"},
            {e._string_format.get(), "s"},  {e._eq_format.get(), "e"},    {e._tag_format.get(), "t"}};
  }
};

// The table covers word boundaries ("endx" holds no keyword), long brackets that close only at
// their own level ("[==[" runs past "]]" and "]=]" up to "]==]"), and quoted strings that end at a
// line break unless it is escaped or skipped by "\z". An operator of two equal dots comes out as
// two runs, while "~=" is one.
TEST_F(HighlightTest, LuaTokens) {
  editor::LuaEditor e;
  const std::vector<Case> cases = {
      {"", {}},
      {"x y", {"d:x y"}},
      {"print('if')", {"d:print(", "s:'if'", "d:)"}},
      {"elseif x then", {"k:elseif", "d: x ", "k:then"}},
      {"endx done _end", {"d:endx done _end"}},
      {"a~=b a~b", {"d:a", "o:~=", "d:b a~b"}},
      {"a..b", {"d:a", "o:.", "o:.", "d:b"}},
      {"--[[ note", {"c:--[[ note"}},
      {"--[[ a ]] b", {"c:--[[ a ]]", "d: b"}},
      {"--[==[ x ]==]\nz", {"c:--[==[ x ]==]", "d:\nz"}},
      {"---[[ x\ny", {"c:---[[ x", "d:\ny"}},
      {"[=[", {"s:[=["}},
      {"s = [==[ x ]] ]=] ]==] .. y", {"d:s ", "o:=", "d: ", "s:[==[ x ]] ]=] ]==]", "d: ", "o:.", "o:.", "d: y"}},
      {"--[=[ a\n]]\n]=]x", {"c:--[=[ a\n]]\n]=]", "d:x"}},
      {"--[=x\ny", {"c:--[=x", "d:\ny"}},
      {"a[ [=[s]=] ]", {"d:a", "o:[", "d: ", "s:[=[s]=]", "d: ", "o:]"}},
      {"'a\\\nb' c", {"s:'a\\\nb'", "d: c"}},
      {"\"a\\z  \n  b\" c", {"s:\"a\\z  \n  b\"", "d: c"}},
      {"[[ long\n", {"s:[[ long", "d:\n"}},
      {"x = [[a\n--b]] .. 'c'", {"d:x ", "o:=", "d: ", "s:[[a\n--b]]", "d: ", "o:.", "o:.", "d: ", "s:'c'"}},
      {"'it\\'s'", {"s:'it\\'s'"}},
      {"'open\nx", {"s:'open", "d:\nx"}},
      {"é=1", {"d:é", "o:=", "d:1"}},
      {"local t = {1, 2}; #t", {"k:local", "d: t ", "o:=", "d: {1", "o:,", "d: 2}", "o:;", "d: ", "o:#", "d:t"}},
  };
  // One editor scans all the rows, so each pass starts with the runs of the row before it and has
  // to leave none of them behind. "[=[" must end with one run although the row before it gave two.
  for (const auto& c : cases) {
    EXPECT_TRUE(scanAll(e, c.text)) << c.text;
    EXPECT_EQ(runs(e, c.text, luaKinds(e)), c.runs) << c.text;
    EXPECT_TRUE(edtest::contiguous(e, env::Env::uLength(c.text))) << c.text;
    // In Lua a run is a block of its own, unlike the runs of an XML tag, which share the number of
    // their first run.
    for (std::size_t i = 0; i < e.textRuns_->size(); ++i) EXPECT_EQ(e.runBlock(int(i)), int(i));
  }
  // Positions count characters, not bytes.
  scanAll(e, "é=1");
  // "é" takes two bytes, so a byte offset would put the "=" at 2. Counted in characters, run 1
  // covers 1 up to, but not including, 2.
  EXPECT_EQ((*e.textRuns_)[1].beginIndex, 1);
  EXPECT_EQ((*e.textRuns_)[1].endIndex, 2);
}

// Each colour and font passed in is distinct, so a format that picked up the wrong argument shows.
// The second font name goes to the keywords; the comments keep the first.
TEST_F(HighlightTest, FormatsFollowTheConstructorArguments) {
  editor::LuaEditor e("Mono", "MonoBold", 13, 0x111111, 2, 0x222222, 0x333333, 0x444444, 0x555555);
  EXPECT_EQ(e._keyword_format->font, "MonoBold");
  EXPECT_EQ(e._keyword_format->bold, true);
  EXPECT_EQ(e._keyword_format->color, 0x444444);
  EXPECT_EQ(e._comment_format->font, "Mono");
  EXPECT_EQ(e._comment_format->color, 0x222222);
  EXPECT_EQ(e._string_format->color, 0x333333);
  EXPECT_EQ(e._operator_format->color, 0x555555);
  EXPECT_EQ(e._operator_format->size, 13);
  EXPECT_EQ(e._default_format->color, 0x111111);
  // An underline left unset would read as true here and fail: the format has to turn it off
  // explicitly.
  EXPECT_FALSE(e._operator_format->underline.value_or(true));
}

// A pass given a change index starts one run before the run that holds it, since an edit can alter
// how the token in front is read. The dirty flags tell which runs a pass wrote, so they are
// cleared before each one.
TEST_F(HighlightTest, LuaRestartsOneRunBeforeTheChange) {
  editor::LuaEditor e;
  scanAll(e, "a = 1\nb = 2\nc = 3");
  ASSERT_EQ(e.textRuns_->size(), 7u);
  for (auto& r : *e.textRuns_) r.dirty = false;
  // The change at index 10 lies in run 4 (" 2\nc "): runs 0 to 2 stay.
  const std::string changed = "a = 1\nb = 22\nc = 3";
  EXPECT_TRUE(scanAll(e, changed, 10));
  // Run 4 covers characters 9 to 13 and holds the change at 10, so writing begins at run 3, the
  // "=" at 8.
  for (int i = 0; i < 7; ++i) EXPECT_EQ((*e.textRuns_)[i].dirty, i >= 3) << i;
  editor::LuaEditor fresh;
  scanAll(fresh, changed);
  // The kept runs and the rewritten ones together must equal what a new editor gets from the whole
  // text.
  EXPECT_EQ(runs(e, changed, luaKinds(e)), runs(fresh, changed, luaKinds(fresh)));

  // A change in run 0 (or 1) rewrites everything; one past the last run
  // only the last two.
  for (auto& r : *e.textRuns_) r.dirty = false;
  scanAll(e, changed, 1);
  for (auto& r : *e.textRuns_) EXPECT_TRUE(r.dirty);
  for (auto& r : *e.textRuns_) r.dirty = false;
  // The text has 18 characters, so index 18 lies behind the last run. The pass then counts from
  // run 6 and starts at run 5.
  scanAll(e, changed, 18);
  for (int i = 0; i < 7; ++i) EXPECT_EQ((*e.textRuns_)[i].dirty, i >= 5) << i;
}

// A pass writes over the old list in place, and only one that reaches the end of the text cuts off
// what is left over. After a stop the list therefore mixes new runs with old ones.
TEST_F(HighlightTest, AStoppedScanLeavesTheOldRunsBehindIt) {
  editor::LuaEditor e;
  const std::string text = "a = 1 b = 2 c = 3 d = 4";
  scanAll(e, text);
  const std::size_t full = e.textRuns_->size();
  int asked = 0;
  // The stop callback is asked after a token has been written, so answering true the first time
  // still leaves "x " and "=" in the list. The result is false for a pass that was stopped.
  EXPECT_FALSE(e.highlightProcess(
      "x = 1", -1, -1, -1, [&] { return ++asked == 1; }, nullptr));
  // Two runs rewritten ("x ", "="), the old ones after them kept.
  EXPECT_EQ(e.textRuns_->size(), full);
  EXPECT_EQ((*e.textRuns_)[0].endIndex, 2);
  EXPECT_TRUE(scanAll(e, "x = 1"));
  // The finished pass leaves "x ", "=" and " 1", and drops the rest of the nine runs of the longer
  // text.
  EXPECT_EQ(e.textRuns_->size(), 3u);
}

// The third and fourth arguments bound the visible range in characters, here 8 to 12. The runs
// that overlap it are collected in textScreenRuns_, and the last callback tells that they are
// ready.
TEST_F(HighlightTest, TheVisibleRangeIsReportedOnce) {
  editor::LuaEditor e;
  const std::string text = "a = 1\nb = 2\nc = 3\nd = 4";
  e.textScreenRuns_.emplace();
  int calls = 0;
  e.highlightProcess(
      text, -1, 8, 12, [] { return false; }, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  std::vector<std::string> seen;
  // The "=" covers 8 to 9 and " 2\nc " covers 9 to 14, so a run that reaches past the end of the
  // range is taken whole.
  for (const auto& r : *e.textScreenRuns_)
    seen.push_back(env::Env::uSubstr(text, r.beginIndex, r.endIndex - r.beginIndex));
  // " 1\nb " ends exactly where the range begins: not taken.
  EXPECT_EQ(seen, (std::vector<std::string>{"=", " 2\nc "}));

  // A range that reaches the end of the text is reported at the end.
  e.textRuns_.reset();
  e.textScreenRuns_.emplace();
  calls = 0;
  // The text has only 23 characters, so no run gets past 100 and the report has to come from the
  // end of the scan.
  e.highlightProcess(
      text, -1, 0, 100, [] { return false; }, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

// An exception from the stop callback passes through the Lua scan; the JavaScript scan catches it,
// as a test below shows.
TEST_F(HighlightTest, LuaErrorsReachTheCaller) {
  editor::LuaEditor e;
  EXPECT_THROW(e.highlightProcess(
                   "a = b", -1, -1, -1, []() -> bool { throw std::runtime_error("x"); }, nullptr),
               std::runtime_error);
}

// Beyond plain tokens, the rows fix how "/" is read from what precedes it. After "return" or "="
// it opens a literal, which must close on its own line; after a name, a number, ")", "]", "this"
// or a finished template it divides. In "`x${ {a:'}'} }y`/2" the quoted brace does not count and
// the next one closes the object, so only the third returns to the template's text.
TEST_F(HighlightTest, JavaScriptTokens) {
  editor::JavaScriptEditor e;
  const std::vector<Case> cases = {
      {"a = 'it's'", {"d:a ", "o:=", "d: ", "s:'it'", "d:s", "s:'"}},
      {"x = \"a\\\nb\" + 'c'", {"d:x ", "o:=", "d: ", "s:\"a\\\nb\"", "d: ", "o:+", "d: ", "s:'c'"}},
      {"\"open\nx", {"s:\"open", "d:\nx"}},
      {"/* note", {"c:/* note"}},
      {"// it's\nx", {"c:// it's", "d:\nx"}},
      {"a === b", {"d:a ", "o:==", "o:=", "d: b"}},
      {"a !== b", {"d:a ", "o:!=", "o:=", "d: b"}},
      {"a && b || !c ? d : e, f", {"d:a && b || !c ? d : e, f"}},
      {"x instanceof Y", {"d:x ", "k:instanceof", "d: Y"}},
      {"int interface in inner let", {"k:int", "d: ", "k:interface", "d: ", "k:in", "d: inner let"}},
      {"yield async await of undefined", {"d:yield async await of undefined"}},
      // A "/" where a value may stand opens a regular-expression literal
      // (a string); after a value it divides.
      {"/ab+/g", {"s:/ab+/g"}},
      {"r = /a\\/b/", {"d:r ", "o:=", "d: ", "s:/a\\/b/"}},
      {"return /'\\//.test(s)", {"k:return", "d: ", "s:/'\\//", "o:.", "d:test(s)"}},
      {"a = /x[/*]\"/i", {"d:a ", "o:=", "d: ", "s:/x[/*]\"/i"}},
      {"a//b", {"d:a", "c://b"}},
      {"x = a / b / c", {"d:x ", "o:=", "d: a ", "o:/", "d: b ", "o:/", "d: c"}},
      {"f(a) / 2 / g", {"d:f(a) ", "o:/", "d: 2 ", "o:/", "d: g"}},
      {"x = [1] / 2 /y", {"d:x ", "o:=", "d: ", "o:[", "d:1", "o:]", "d: ", "o:/", "d: 2 ", "o:/", "d:y"}},
      {"this / 2 / x", {"k:this", "d: ", "o:/", "d: 2 ", "o:/", "d: x"}},
      {"x = / 2\n/", {"d:x ", "o:=", "d: ", "o:/", "d: 2\n", "o:/"}},
      // Template literals, their substitutions highlighted as code.
      {"var s = `t`;", {"k:var", "d: s ", "o:=", "d: ", "s:`t`", "o:;"}},
      {"`// a\n'b`", {"s:`// a\n'b`"}},
      {"`a${b + `c${d}`}e` + 1",
       {"s:`a${", "d:b ", "o:+", "d: ", "s:`c${", "d:d", "s:}`", "s:}e`", "d: ", "o:+", "d: 1"}},
      {"`x${ {a:'}'} }y`/2", {"s:`x${", "d: {a:", "s:'}'", "d:} ", "s:}y`", "o:/", "d:2"}},
      {"`open ${ x", {"s:`open ${", "d: x"}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(scanAll(e, c.text)) << c.text;
    EXPECT_EQ(runs(e, c.text, jsKinds(e)), c.runs) << c.text;
  }
}

TEST_F(HighlightTest, AJavaScriptScanErrorIsLoggedAndEndsWithOneDefaultRun) {
  editor::JavaScriptEditor e;
  env::Env::UNIT_TESTING = false;
  ::testing::internal::CaptureStdout();
  // The first question, after "=", lets the scan go on; the second, after "+", throws. The four
  // runs written by then stay, and the remaining " c" becomes a single default run that closes the
  // list.
  int asked = 0;
  const std::string text = "a = b + c";
  bool done = e.highlightProcess(
      text, -1, -1, -1,
      [&]() -> bool {
        if (++asked == 2) throw std::runtime_error("broken");
        return false;
      },
      nullptr);
  std::string out = ::testing::internal::GetCapturedStdout();
  // A scan that failed answers as a stopped one does, so the caller sees no exception.
  EXPECT_FALSE(done);
  EXPECT_NE(out.find("editor.JavaScriptEditor->highlightProcess["), std::string::npos) << out;
  EXPECT_NE(out.find("] Highlighting error: broken"), std::string::npos) << out;
  EXPECT_EQ(runs(e, text, jsKinds(e)), (Runs{"d:a ", "o:=", "d: b ", "o:+", "d: c"}));
}

// A tag is found first and then split into name, attributes and values. A ">" inside a quoted
// value does not end the tag, and a word without a value takes the attribute colour before a later
// attribute but stays with the tag after the last one.
TEST_F(HighlightTest, XmlTags) {
  editor::XmlEditor e;
  const std::vector<Case> cases = {
      {"", {}},
      {"a < b", {"d:a < b"}},
      {"<a href='x' id=\"y\">t</a>",
       {"t:<a", "a: ", "a:href", "e:=", "s:'x'", "a: ", "a:id", "e:=", "s:\"y\"", "t:>", "d:t", "t:</a>"}},
      {"<a b = \"c\">", {"t:<a", "a: ", "a:b", "e: = ", "s:\"c\"", "t:>"}},
      {"<input disabled name=\"x\">", {"t:<input", "a: disabled ", "a:name", "e:=", "s:\"x\"", "t:>"}},
      {"<input name=\"x\" disabled>", {"t:<input", "a: ", "a:name", "e:=", "s:\"x\"", "t: disabled>"}},
      {"<a\tb=\"c\">", {"t:<a\tb=\"c\">"}},
      {"<a\nb=\"c\">", {"t:<a", "a:\n", "a:b", "e:=", "s:\"c\"", "t:>"}},
      {"<!-- x > y -->z", {"c:<!-- x > y -->", "d:z"}},
      {"<!-- x > y", {"c:<!-- x > y"}},
      {"<!-->x-->y", {"c:<!-->x-->", "d:y"}},
      {"<![CDATA[ x ]]>", {"x:<![CDATA[ x ]]>"}},
      {"<![CDATA[ a > b ]]>z", {"x:<![CDATA[ a > b ]]>", "d:z"}},
      {"<![CDATA[ a > b", {"x:<![CDATA[ a > b"}},
      {"<?xml version=\"1.0\"?>", {"t:<?xml", "a: ", "a:version", "e:=", "s:\"1.0\"", "t:?>"}},
      {"<a title='x>y' b=\">\">",
       {"t:<a", "a: ", "a:title", "e:=", "s:'x>y'", "a: ", "a:b", "e:=", "s:\">\"", "t:>"}},
      {"<a b='1' c=\"2>", {"t:<a", "a: ", "a:b", "e:=", "s:'1'", "t: c=\"2>"}},
      {"é<b/>", {"d:é", "t:<b/>"}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(scanAll(e, c.text)) << c.text;
    EXPECT_EQ(runs(e, c.text, xmlKinds(e)), c.runs) << c.text;
    EXPECT_TRUE(edtest::contiguous(e, env::Env::uLength(c.text))) << c.text;
  }
  // A multi-byte character before a tag shifts it by one position.
  scanAll(e, "é<b/>");
  EXPECT_EQ((*e.textRuns_)[1].beginIndex, 1);
}

// The runs cut from one tag form a block named by the index of its first run. A restart goes back
// to the start of that block, because the pieces can only be told apart by reading the tag from
// its "<".
TEST_F(HighlightTest, XmlRunsOfATagCarryItsNumberAndRestartThere) {
  editor::XmlEditor e;
  const std::string text = "<r>\n<a href='x' id=\"y\">t</a>";
  scanAll(e, text);
  const auto& r = *e.textRuns_;
  ASSERT_EQ(r.size(), 14u);
  // "<r>", "\n", then the ten runs of the dissected "<a ...>".
  for (int i = 2; i < 12; ++i) EXPECT_EQ(e.runBlock(i), 2) << i;
  // The "t" after the tag is a block of its own again.
  EXPECT_EQ(e.runBlock(12), 12);
  for (auto& run : *e.textRuns_) run.dirty = false;
  // An edit inside the value 'x' restarts at the "<" of its tag.
  const std::string changed = "<r>\n<a href='xx' id=\"y\">t</a>";
  scanAll(e, changed, 13);
  // Index 13 is the "x" in run 6. Going back a single run would start at 5, but the block starts
  // at run 2, so "<r>" and the line break alone are kept.
  for (int i = 0; i < 14; ++i) EXPECT_EQ((*e.textRuns_)[i].dirty, i >= 2) << i;
  EXPECT_EQ(runs(e, changed, xmlKinds(e))[6], "s:'xx'");
}

}  // namespace
