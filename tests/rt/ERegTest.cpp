#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/EReg.h"
#include "rt/Error.h"
#include "support/TestUtil.h"
#include "rt/Function.h"
#include "rt/Reflect.h"

using qntest::errorOf;
using rt::EReg;

namespace {

using Strings = std::vector<std::string>;

}  // namespace

TEST(EReg, MatchGroupsAndBytePositions) {
  EReg r("(\\d+)-(x)?(\\d+)");
  ASSERT_TRUE(r.match("ab\xc3\xa9 12-34 tail"));
  EXPECT_EQ(r.groupCount(), 3);
  EXPECT_EQ(r.matched(0), "12-34");
  EXPECT_EQ(r.matched(1), "12");
  EXPECT_EQ(r.matched(2), std::nullopt);  // took no part
  EXPECT_EQ(r.matched(3), "34");
  EXPECT_EQ(r.matchedLeft(), "ab\xc3\xa9 ");
  EXPECT_EQ(r.matchedRight(), " tail");
  EXPECT_EQ(r.matchedPos().pos, 5);  // bytes, the é counts two
  EXPECT_EQ(r.matchedPos().len, 5);
  EXPECT_THROW(r.matched(4), rt::Error);
  EXPECT_THROW(r.matched(-1), rt::Error);

  EXPECT_FALSE(r.match("none"));
  EXPECT_EQ(errorOf([&] { r.matched(0); }), "No string matched");
  EXPECT_THROW(r.matchedPos(), rt::Error);
}

TEST(EReg, OptionsAndUnicodeProperties) {
  struct Case {
    const char* pattern;
    const char* options;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"^abc$", "", "ABC", false},
      {"^abc$", "i", "ABC", true},
      {"^\xc3\xa9t\xc3\xa9$", "i", "\xc3\x89T\xc3\x89", true},  // case folding beyond ASCII
      {"^b$", "", "a\nb\nc", false},
      {"^b$", "m", "a\nb\nc", true},
      {"a.c", "", "a\nc", false},
      {"a.c", "s", "a\nc", true},
      {"^\\w+$", "", "\xc3\xa9t\xc3\xa9", true},                 // \w knows letters beyond ASCII
      {"^[\\w\\- ]+$", "u", "Caf\xc3\xa9 du-coin_2", true},     // the item name rule
      {"^[\\w\\- ]+$", "u", "a.b", false},
      {"^\\p{Lu}", "", "\xc3\x89t\xc3\xa9", true},
      {"^.$", "", "\xe2\x82\xac", true},                           // one character, three bytes
      {"foo(?!bar)", "", "foobar", false},
      {"foo(?!bar)", "", "foobaz", true},
      {"(?<=\\$)\\d+", "", "cost $42", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EReg(c.pattern, c.options).match(c.text), c.matches) << c.pattern << " /" << c.options << " on " << c.text;
}

TEST(EReg, InvalidUtf8NeverFaults) {
  const std::string bad[] = {"\xff", "ab\xc3", "\xc3\x28", "\xed\xa0\x80", "x\xf4\x90\x80\x80y", "\xe2\x82"};
  EReg any(".", "g");
  EReg word("\\w+");
  for (const std::string& text : bad) {
    EXPECT_NO_THROW(any.match(text));
    EXPECT_NO_THROW(any.split(text));
    EXPECT_NO_THROW(any.replace(text, "-"));
    EXPECT_NO_THROW(word.match(text));
  }
  // Ill-formed bytes are left alone; the good characters around them match.
  EXPECT_EQ(EReg("[a-z]", "g").replace("a\xff" "b", "X"), "X\xff" "X");
  ASSERT_TRUE(word.match("\xff\xfe" "abc\xff"));
  EXPECT_EQ(word.matched(0), "abc");
  EXPECT_EQ(word.matchedPos().pos, 2);
}

TEST(EReg, BadPatternsAndOptionsAreErrors) {
  EXPECT_EQ(errorOf([] { EReg("(ab", ""); }),
            "Invalid regular expression \"(ab\": missing closing parenthesis at offset 3");
  EXPECT_THROW(EReg("[z-a]"), rt::Error);
  EXPECT_THROW(EReg("a{2,1}"), rt::Error);
  EXPECT_THROW(EReg("\xff"), rt::Error);  // the pattern itself must be UTF-8
  EXPECT_EQ(errorOf([] { EReg("a", "gq"); }), "Invalid regular expression option: q");
  EXPECT_TRUE(EReg(std::string_view()).match("x"));  // the empty pattern matches anywhere
}

TEST(EReg, RunawayBacktrackingStopsWithAnError) {
  EReg r("^(\\w+\\s?)*$");
  std::string text(40, 'a');
  text += "!";
  std::string message = errorOf([&] { r.match(text); });
  EXPECT_NE(message.find("limit"), std::string::npos) << message;
  // The same object still works afterwards.
  EXPECT_TRUE(r.match("ab cd"));
}

// Every search of a walk stays under the one-search limit here, but together
// they ran for minutes: the walk as a whole is bounded too.
TEST(EReg, RunawayWalksOverManyMatchesStopWithAnError) {
  std::string text;
  while (text.size() < 88000) text += std::string(18, 'x') + "-";
  EReg hostile("(x+x+)+y|x", "g");
  for (auto walk : {std::function<void()>([&] { hostile.replace(text, "#"); }),
                    std::function<void()>([&] { hostile.map(text, [](EReg&) { return std::string("#"); }); }),
                    std::function<void()>([&] { hostile.split(text); })}) {
    std::string message = errorOf(walk);
    EXPECT_NE(message.find("limit"), std::string::npos) << message;
  }
  // A costly search or two in a walk is still fine.
  EXPECT_EQ(hostile.replace(std::string(18, 'x') + "-x", "#"), std::string(18, '#') + "-#");
}

TEST(EReg, LongRepeatsAndManyMatchesOnLongTexts) {
  // One repeat spanning a long text (deep backtracking state).
  std::string literal = "x = \"" + std::string(300000, 'a') + "\\\"b\"";
  EReg quoted("\"(?:[^\"\\\\]|\\\\.)*\"");
  ASSERT_TRUE(quoted.match(literal));
  EXPECT_EQ(quoted.matchedPos().len, 300005);
  // Many matches over a long text, also with an ill-formed byte in it.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "w" + std::to_string(i) + (i == 10000 ? "\xff " : " ");
  EXPECT_EQ(EReg("\\w+", "g").split(text).size(), 20001u);
  EXPECT_EQ(EReg("\\d+", "g").replace(text, "#").size(), text.size() - 88890 + 20000);
  // A million matches, and one search that scans far before its match.
  EXPECT_EQ(EReg("a", "g").replace(std::string(1000000, 'a'), "b"), std::string(1000000, 'b'));
  EXPECT_EQ(EReg("(a|b)*c", "g").replace(std::string(20000, 'a') + "c", "#"), "#");
}

TEST(EReg, MatchSubLimitsTheSearchButKeepsTheWholeText) {
  EReg r("b+");
  EXPECT_TRUE(r.matchSub("abbcbbb", 3));
  EXPECT_EQ(r.matched(0), "bbb");
  EXPECT_EQ(r.matchedPos().pos, 4);
  EXPECT_EQ(r.matchedLeft(), "abbc");
  EXPECT_EQ(r.matchedRight(), "");
  EXPECT_TRUE(r.matchSub("abbcbbb", 0, 2));
  EXPECT_EQ(r.matched(0), "b");  // cut at the end of the range
  EXPECT_EQ(r.matchedRight(), "bcbbb");
  EXPECT_FALSE(r.matchSub("abbcbbb", 3, 1));
  EXPECT_FALSE(r.matchSub("abc", 4));
  EXPECT_FALSE(r.matchSub("abc", -1));
  // Look-behind sees the bytes before the range.
  EXPECT_TRUE(EReg("(?<=a)b").matchSub("ab", 1));
}

TEST(EReg, Split) {
  struct Case {
    const char* pattern;
    const char* options;
    const char* text;
    Strings pieces;
  };
  const std::vector<Case> cases = {
      {",", "", "a,b,c", {"a", "b,c"}},  // without g only the first match splits
      {",", "g", "a,b,c", {"a", "b", "c"}},
      {",", "g", ",a,,b,", {"", "a", "", "b", ""}},
      {"\\s*;\\s*", "g", "x ; y;z", {"x", "y", "z"}},
      {",", "g", "", {""}},
      {"", "g", "a\xc3\xa9" "b", {"a", "\xc3\xa9", "b"}},  // empty matches split between characters
      {"x*", "g", "axxb", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EReg(c.pattern, c.options).split(c.text), c.pieces) << c.pattern;
}

TEST(EReg, ReplaceWithGroupReferences) {
  struct Case {
    const char* pattern;
    const char* options;
    const char* text;
    const char* by;
    const char* result;
  };
  const Case cases[] = {
      {"o", "", "foo", "0", "f0o"},
      {"o", "g", "foo", "0", "f00"},
      {"(\\w+)@(\\w+)", "g", "a@b c@d", "$2@$1", "b@a d@c"},
      {"(a)(b)?", "g", "ac", "[$1|$2]", "[a|]c"},     // a group that took no part is empty
      {"a", "g", "aa", "$$", "$$"},
      {"a", "g", "a", "$", "$"},
      {"a", "g", "a", "$x$", "$x$"},
      {"(a)", "", "a", "$9", "$9"},                   // no such group: kept as written
      {"x*", "g", "ab", "-", "-a-b-"},
      {"", "g", "\xc3\xa9", ".", ".\xc3\xa9."},      // never between the bytes of a character
      {"z", "g", "abc", "-", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(EReg(c.pattern, c.options).replace(c.text, c.by), c.result) << c.pattern;
}

TEST(EReg, MapSeesEachMatch) {
  EReg r("(\\d+)", "g");
  std::string out = r.map("a1b22c333", [](EReg& e) {
    return "<" + std::to_string(e.matchedPos().pos) + ":" + *e.matched(1) + ">";
  });
  EXPECT_EQ(out, "a<1:1>b<3:22>c<6:333>");
  EXPECT_EQ(EReg("\\d").map("1 2", [](EReg&) { return std::string("#"); }), "# 2");
  // A callback that uses the same EReg on other text does not derail the walk.
  EReg self("[a-z]", "g");
  out = self.map("a1b", [](EReg& e) {
    std::string m = *e.matched(0);
    e.match("zzz");
    return m + m;
  });
  EXPECT_EQ(out, "aa1bb");
}

// Threads that share an EReg take turns on it, and a walk lets go of it
// while its callback runs: the other thread's walk may then match its own
// text with it. Each walk goes on over its own text, and each callback sees
// its own walk's match.
TEST(EReg, MapsThatTakeTurnsOnOneERegEachGoOverTheirOwnText) {
  EReg r("\\w+", "g");
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;                   // which side may use the EReg
  bool done[2] = {false, false};  // a side that is done hands over for good
  auto pass = [&](int self) {
    std::unique_lock lock(m);
    turn = 1 - self;
    cv.notify_all();
    cv.wait(lock, [&] { return turn == self || done[1 - self]; });
  };
  auto finish = [&](int self) {
    std::lock_guard lock(m);
    done[self] = true;
    turn = 1 - self;
    cv.notify_all();
  };
  Strings seen[2];
  std::string out[2];
  auto walk = [&](int self, const std::string& text) {
    out[self] = r.map(text, [&](EReg& e) {
      std::string word = *e.matched(0);
      seen[self].push_back(word);
      pass(self);
      return "<" + word + ">";
    });
    finish(self);
  };
  std::thread other([&] {
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return turn == 1; });
    }
    walk(1, "one two three four five");
  });
  walk(0, "a b c");
  other.join();
  EXPECT_EQ(out[0], "<a> <b> <c>");
  EXPECT_EQ(out[1], "<one> <two> <three> <four> <five>");
  EXPECT_EQ(seen[0], (Strings{"a", "b", "c"}));
  EXPECT_EQ(seen[1], (Strings{"one", "two", "three", "four", "five"}));
}

TEST(EReg, ReachableByReflection) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("EReg");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic args[] = {rt::Dynamic("(\\w)(\\d)"), rt::Dynamic("g")};
  rt::Dynamic r = rt::Type::createInstance(*cls, args);
  EXPECT_TRUE(r.get("match")("x a1").asBool());
  EXPECT_EQ(r.get("matched")(2).asString(), "1");
  EXPECT_EQ(r.get("matchedPos")().get("pos").asInt(), 2);
  EXPECT_EQ(r.get("replace")("a1 b2", "$2$1").asString(), "1a 2b");
  rt::Dynamic upper = rt::makeFunction([](rt::DynamicArgs a) { return rt::Dynamic(a[0].get("matched")(1).asString() + "!"); }, 1);
  EXPECT_EQ(r.get("map")("a1 b2", upper).asString(), "a! b!");
  EXPECT_EQ(r.get("split")("a1-b2").asArray()->length(), 3u);
}

TEST(EReg, MapCallbackMayRunOtherOperationsOnTheSameEReg) {
  // Each nested call replaces the subject; the outer walk must go on over its own text.
  EReg r("\\w+", "g");
  std::string out = r.map("alpha beta gamma delta epsilon", [](EReg& e) {
    std::string word = *e.matched(0);
    size_t pieces = e.split("x").size();
    std::string replaced = e.replace("y", "z");
    return word + std::to_string(pieces) + replaced;
  });
  EXPECT_EQ(out, "alpha2z beta2z gamma2z delta2z epsilon2z");
}
