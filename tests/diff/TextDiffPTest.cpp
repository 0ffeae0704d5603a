/*
 * Runs the text comparison on small tabled cases, random texts, source files with simulated edits
 * and real licence revisions, then judges the list of records it gives. Exact expectations go
 * through describe and stats, which turn a result into one string. Where several alignments would
 * be equally good, checkList tests the rules a list must keep and returns the counts of unmatched
 * characters, which are compared with a table computed here or with the system's diff command. The
 * engine's limits and the trace handler are static state shared by the whole process, so tests
 * that change them restore them through a scope guard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "diff/TextDiffP.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"
#include "rt/Trace.h"
#include "rt/Reflect.h"
#include "rt/Utf8.h"

using diff::CompareList;
using diff::CompareRecord;
using diff::TChangeKind;
using diff::TextDiffP;

namespace {

// The kind's integer value is the index, so the names must stay in the order of the enum. The
// counts in checkList rest on the same order.
const char* kindName(TChangeKind k) {
  static const char* names[] = {"ckNone", "ckAdd", "ckDelete", "ckModify"};
  return names[static_cast<int>(k)];
}

// A record as "kind(oldIndex1,oldIndex2,int1,int2)", null written as -.
std::string describe(const CompareList& list) {
  std::string s;
  for (const CompareRecord& r : list) {
    if (!s.empty()) s += " ";
    // A missing character and a real "-" print the same, so the tabled texts avoid that character.
    s += std::string(kindName(r.Kind)) + "(" + std::to_string(r.oldIndex1) + "," + std::to_string(r.oldIndex2) + "," +
         r.text1().value_or("-") + "," + r.text2().value_or("-") + ")";
  }
  return s;
}

// Gives the four counts in the order matches, adds, deletes, modifies. The statistics are
// dereferenced, so a comparison must have succeeded first.
std::string stats(const TextDiffP& d) {
  const auto& s = *d.fDiffStats;
  return std::to_string(s.matches) + " " + std::to_string(s.adds) + " " + std::to_string(s.deletes) + " " +
         std::to_string(s.modifies);
}

// One element per character, not per byte, so that lengths taken from it agree with the records.
// The two bytes C3 A9 give one element.
std::vector<std::int32_t> codes(const std::string& text) {
  std::vector<std::int32_t> out;
  rt::Utf8::iter(text, [&](int c) { out.push_back(c); });
  return out;
}

// Everything a compare list promises, whatever alignment it holds: the two
// texts read back from their characters, indexes in step with them, the
// counts by kind. Returns the number of characters of each text that the
// list leaves unmatched.
std::pair<int, int> checkList(const TextDiffP& d, const std::string& text1, const std::string& text2) {
  const CompareList& list = *d.getCompareList();
  std::string back1, back2;
  int counts[4] = {0, 0, 0, 0};
  // Positions start at -1 and are raised before each check, so the first character of either text
  // must carry index 0 and no index may be skipped or repeated.
  int pos1 = -1, pos2 = -1, changed1 = 0, changed2 = 0;
  for (const CompareRecord& r : list) {
    ++counts[static_cast<int>(r.Kind)];
    // An addition has no character of the first text and a deletion none of the second; matches
    // and modifications have both. The absent side must hold NO_CHAR.
    bool has1 = r.Kind != TChangeKind::ckAdd, has2 = r.Kind != TChangeKind::ckDelete;
    EXPECT_EQ(has1, r.int1 != CompareRecord::NO_CHAR);
    EXPECT_EQ(has2, r.int2 != CompareRecord::NO_CHAR);
    if (has1) {
      EXPECT_EQ(r.oldIndex1, ++pos1);
      back1 += *r.text1();
    }
    if (has2) {
      EXPECT_EQ(r.oldIndex2, ++pos2);
      back2 += *r.text2();
    }
    if (r.Kind == TChangeKind::ckNone) {
      EXPECT_EQ(r.int1, r.int2);
    }
    // A modification counts on both sides, an addition or deletion on one. For "abc" and "axc" the
    // result is {1, 1}.
    if (r.Kind != TChangeKind::ckNone) {
      changed1 += has1;
      changed2 += has2;
    }
  }
  EXPECT_EQ(back1, text1);
  EXPECT_EQ(back2, text2);
  // The statistics are kept apart from the list, so they are compared with a fresh count of its
  // records.
  const auto& s = *d.fDiffStats;
  EXPECT_EQ(s.matches, counts[0]);
  EXPECT_EQ(s.adds, counts[1]);
  EXPECT_EQ(s.deletes, counts[2]);
  EXPECT_EQ(s.modifies, counts[3]);
  return {changed1, changed2};
}

// Length of the longest common subsequence, by the usual table kept as two rows. For "ab" and "ba"
// the rows end as 0 0 1 and then 0 1 1, so the result is 1. If either text is empty the result is
// 0.
int lcsLength(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  std::vector<int> row(b.size() + 1, 0), prev(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The finished row becomes prev and the older one is overwritten from left to right. Index 0
    // is never written, so it stays 0 in both rows and stands for an empty prefix of b.
    std::swap(row, prev);
    for (std::size_t j = 1; j <= b.size(); ++j)
      row[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], row[j - 1]);
  }
  return row[b.size()];
}

}  // namespace

// Compares whole lists, so the order of records and the index on the side without a character are
// fixed too. That index is the last position reached in that text, or -1 before its first
// character: in "ab" to "ba" the added b comes first and gets -1, while the deleted b gets 1, the
// position of the a just matched.
TEST(TextDiffP, RecordsEachPositionOfTheAlignment) {
  struct Case {
    const char* text1;
    const char* text2;
    const char* records;
    const char* stats;  // matches adds deletes modifies
  } cases[] = {
      {"", "", "", "0 0 0 0"},
      {"", "ab", "ckAdd(-1,0,-,a) ckAdd(-1,1,-,b)", "0 2 0 0"},
      {"ab", "", "ckDelete(0,-1,a,-) ckDelete(1,-1,b,-)", "0 0 2 0"},
      {"abc", "abc", "ckNone(0,0,a,a) ckNone(1,1,b,b) ckNone(2,2,c,c)", "3 0 0 0"},
      {"abc", "axc", "ckNone(0,0,a,a) ckModify(1,1,b,x) ckNone(2,2,c,c)", "2 0 0 1"},
      {"ab", "ba", "ckAdd(-1,0,-,b) ckNone(0,1,a,a) ckDelete(1,1,b,-)", "1 1 1 0"},
      // The one common character joins the shortest alignment; the runs on
      // either side of it pair up as far as they go.
      {"bbadaa", "dcedd",
       "ckModify(0,0,b,d) ckModify(1,1,b,c) ckModify(2,2,a,e) ckAdd(0,3,-,d) ckNone(3,4,d,d) ckDelete(4,4,a,-) "
       "ckDelete(5,4,a,-)",
       "1 1 2 3"},
      // One code point, however many bytes it takes.
      {"\xC3\xA9", "e", "ckModify(0,0,\xC3\xA9,e)", "0 0 0 1"},
      {"x\xF0\x9F\x98\x80y", "xy", "ckNone(0,0,x,x) ckDelete(1,0,\xF0\x9F\x98\x80,-) ckNone(2,1,y,y)", "2 0 1 0"},
      // A run of deletions pairs with the additions that follow it, in order;
      // what the other run lacks stays a plain change.
      {"aXYZb", "aPQb", "ckNone(0,0,a,a) ckModify(1,1,X,P) ckModify(2,2,Y,Q) ckDelete(3,2,Z,-) ckNone(4,3,b,b)",
       "2 0 1 2"},
      // An addition keeps the first text's position of when it was made,
      // before the deletion that later pairs with the addition ahead of it.
      {"aXb", "aPQRb", "ckNone(0,0,a,a) ckModify(1,1,X,P) ckAdd(0,2,-,Q) ckAdd(1,3,-,R) ckNone(2,4,b,b)", "2 2 0 1"},
      {"abc\xC2\xB6\ndef", "abc\xC2\xB6\nxdef",
       "ckNone(0,0,a,a) ckNone(1,1,b,b) ckNone(2,2,c,c) ckNone(3,3,\xC2\xB6,\xC2\xB6) ckNone(4,4,\n,\n) "
       "ckAdd(4,5,-,x) ckNone(5,6,d,d) ckNone(6,7,e,e) ckNone(7,8,f,f)",
       "8 1 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text1) + " / " + c.text2);
    TextDiffP d;
    // An assertion, not an expectation, because the lines below read a result that a failed run
    // would not have.
    ASSERT_TRUE(d.Execute(c.text1, c.text2));
    EXPECT_EQ(describe(*d.getCompareList()), c.records);
    EXPECT_EQ(stats(d), c.stats);
    checkList(d, c.text1, c.text2);
    // Only the result is kept.
    EXPECT_FALSE(d.fDiffList);
    // The decoded texts and the working list are as large as the input, so a finished engine must
    // not hold on to them.
    EXPECT_FALSE(d._u8arr1);
    EXPECT_FALSE(d._u8arr2);
  }
}

TEST(TextDiffP, FindsAShortestAlignment) {
  // Every small text over a few letters, compared with a table of common
  // subsequences: the list leaves out exactly what the longest one does.
  const std::vector<std::vector<std::string>> alphabets = {{"a", "b"}, {"a", "b", "c"}, {"a", "\xC3\xA9", "\xC2\xB6\n"}};
  // A fixed seed repeats the same sequence of numbers on each run. Lengths go from 0 to 14
  // letters, so empty texts come up as well.
  std::mt19937 rng(7);
  for (const auto& letters : alphabets) {
    for (int round = 0; round < 2000; ++round) {
      std::string text[2];
      for (std::string& t : text)
        for (int n = int(rng() % 15); n > 0; --n) t += letters[rng() % letters.size()];
      SCOPED_TRACE(text[0] + " / " + text[1]);
      TextDiffP d;
      ASSERT_TRUE(d.Execute(text[0], text[1]));
      auto [changed1, changed2] = checkList(d, text[0], text[1]);
      auto a = codes(text[0]), b = codes(text[1]);
      int common = lcsLength(a, b);
      // What a shortest alignment leaves out of a text is its length less the common part. "abc"
      // and "axc" share 2 characters, so 1 of 3 is left on either side. One character more means
      // the alignment is valid but not the shortest.
      ASSERT_EQ(changed1, int(a.size()) - common);
      ASSERT_EQ(changed2, int(b.size()) - common);
    }
  }
}

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers check the size
// before they go on. Binary mode keeps line ends as they are.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text as the comparing caller hands it over: "¶" before each line end.
std::string withPilcrows(const std::string& text) {
  std::string out;
  // Walking by bytes is enough, since in UTF-8 the byte of a line end never occurs inside a longer
  // character.
  for (char ch : text) {
    if (ch == '\n') out += "\xC2\xB6";
    out += ch;
  }
  return out;
}

// Some edits a programmer makes: characters typed, a span removed, a line
// copied or moved, a piece of the text pasted elsewhere.
std::string edited(std::string text, std::mt19937& rng, int edits) {
  // An erase can empty the text, and the remainder by its size below would then divide by zero, so
  // the loop stops there.
  for (int e = 0; e < edits && !text.empty(); ++e) {
    // A random byte offset may fall inside a character. Bytes of the form 10xxxxxx continue one,
    // so the start moves back over them and the end moves forward, and the cut takes whole
    // characters.
    std::size_t at = rng() % text.size();
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    std::size_t len = std::min<std::size_t>(1 + rng() % 80, text.size() - at);
    while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
    switch (rng() % 4) {
      case 0:
        text.insert(at, std::string(1 + rng() % 6, char('a' + rng() % 26)));
        break;
      case 1:
        text.erase(at, len);
        break;
      case 2: {
        std::size_t to = rng() % text.size();
        while (to > 0 && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) --to;
        // The piece is copied before the insertion, so it may overlap the place it goes to.
        text.insert(to, text.substr(at, len));
        break;
      }
      default: {
        // If the offset is itself on a line end, begin comes out one past end, the line is empty
        // and the text stays as it was.
        std::size_t begin = text.rfind('\n', at), end = text.find('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        // A last line without a line end is left where it is.
        if (end == std::string::npos) break;
        std::string line = text.substr(begin, end + 1 - begin);
        text.erase(begin, line.size());
        // The line may have been the whole text. Adding 1 to the size keeps the remainder defined
        // then, and the search finds nothing, so the line goes back at the end.
        std::size_t to = text.find('\n', rng() % (text.size() + 1));
        text.insert(to == std::string::npos ? text.size() : to + 1, line);
        break;
      }
    }
  }
  return text;
}

// Turns characters into lines, so that a tool which compares lines compares characters. A line end
// becomes an empty line: "a\nb" is written as "a", "" and "b".
void writeOnePerLine(const std::string& text, const std::filesystem::path& path) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::uint32_t code;
    std::size_t n = rt::Utf8::decodeAt(text, pos, code);
    if (code != '\n') out.append(text, pos, n);
    out += '\n';
    pos += n;
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // diff reads it.
  std::ofstream(path, std::ios::binary) << out;
}

// The lines that diff --minimal removes from the first and adds to the second.
std::pair<int, int> gnuDiffChanges(const std::filesystem::path& a, const std::filesystem::path& b) {
  // The command runs through a shell, so the quotes keep a path with spaces as one argument.
  std::string command = "diff --minimal '" + a.string() + "' '" + b.string() + "'";
  FILE* p = popen(command.c_str(), "r");
  // No count of characters is as low as -1, so a diff that could not be started fails the
  // comparisons in the callers.
  if (!p) return {-1, -1};
  int removed = 0, added = 0;
  // Only the first character of an output line is a marker. A removed "<" is printed as "< <" and
  // must count once.
  bool lineStart = true;
  for (int ch; (ch = std::fgetc(p)) != EOF;) {
    if (lineStart && ch == '<') ++removed;
    if (lineStart && ch == '>') ++added;
    lineStart = ch == '\n';
  }
  // diff exits with 0 for equal files and 1 for different ones; a higher status means trouble, and
  // the counts would mean nothing.
  int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "diff failed: " << status;
  return {removed, added};
}

}  // namespace

TEST(TextDiffP, ChangesNoMoreCharactersThanGnuDiff) {
  const char* files[] = {"src/rt/Json.cpp", "src/rt/XmlParser.cpp", "src/rt/Utf8.cpp", "README.md",
                         "src/diff/TextDiffP.cpp", "tests/CMakeLists.txt"};
  // The process id keeps test runs at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("qn-diff-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Declared once the directory exists, so it is removed on each way out, a failed assertion
  // included.
  auto removeDir = rt::onExit([&] { std::filesystem::remove_all(dir); });
  std::mt19937 rng(11);
  for (const char* file : files) {
    std::string original = readFile(std::string(QN_SOURCE_DIR) + "/" + file);
    // Without this a wrong path would compare two empty texts and pass.
    ASSERT_FALSE(original.empty()) << file;
    for (int edits : {1, 8, 60}) {
      SCOPED_TRACE(std::string(file) + ", edits: " + std::to_string(edits));
      std::string text1 = withPilcrows(original.substr(0, 30000));
      std::string text2 = edited(text1, rng, edits);
      // With the most edits the roles change, so the edited text is also tried as the first one.
      if (edits == 60) std::swap(text1, text2);
      TextDiffP d;
      ASSERT_TRUE(d.Execute(text1, text2));
      auto [changed1, changed2] = checkList(d, text1, text2);
      writeOnePerLine(text1, dir / "1");
      writeOnePerLine(text2, dir / "2");
      auto [removed, added] = gnuDiffChanges(dir / "1", dir / "2");
      EXPECT_LE(changed1, removed);
      EXPECT_LE(changed2, added);
    }
  }
}

// Real revisions of texts of thousands of characters, widely changed: with
// its default settings the comparison is exactly as short as diff --minimal
// (one character a line), no character more.
TEST(TextDiffP, RealRevisionsChangeExactlyAsMuchAsGnuDiffMinimal) {
  struct Pair {
    const char* from;
    const char* to;
  } pairs[] = {{"GPL-2", "GPL-3"}, {"LGPL-2.1", "LGPL-3"}, {"GFDL-1.2", "GFDL-1.3"}};
  auto dir = std::filesystem::temp_directory_path() / ("qn-diff-real-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto removeDir = rt::onExit([&] { std::filesystem::remove_all(dir); });
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.from) + " -> " + p.to);
    std::string text1 = readFile(std::string("/usr/share/common-licenses/") + p.from);
    std::string text2 = readFile(std::string("/usr/share/common-licenses/") + p.to);
    // Also catches a licence file that is not installed, which reads as an empty text.
    ASSERT_GT(text1.size(), 5000u);
    ASSERT_GT(text2.size(), 5000u);
    TextDiffP d;
    ASSERT_TRUE(d.Execute(text1, text2));
    auto [changed1, changed2] = checkList(d, text1, text2);
    writeOnePerLine(text1, dir / "1");
    writeOnePerLine(text2, dir / "2");
    auto [removed, added] = gnuDiffChanges(dir / "1", dir / "2");
    EXPECT_GT(removed, 100) << "a real change";
    EXPECT_EQ(changed1, removed);
    EXPECT_EQ(changed2, added);
  }
}

// The work is bounded by time: past the limit the comparison fails, as a
// cancelled one does, rather than give a longer alignment.
TEST(TextDiffP, AComparisonPastItsTimeLimitFails) {
  std::vector<std::string> traced;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traced.push_back(v.toString()); });
  // The limit is copied into the guard when it is made, before the test changes it, so later tests
  // get the earlier value back.
  auto restore = rt::onExit([limit = TextDiffP::timeLimitSeconds] {
    rt::setTraceHandler(nullptr);
    TextDiffP::timeLimitSeconds = limit;
  });
  // With a limit of 0 seconds even six characters take too long, so the test need not wait.
  TextDiffP::timeLimitSeconds = 0;
  TextDiffP d;
  EXPECT_FALSE(d.Execute("abcdef", "abxdef"));
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0], "The comparison took too long: more than 0 seconds");
  TextDiffP::timeLimitSeconds = 60;
  // The same engine succeeds once the limit is raised, so the failure leaves nothing behind that
  // blocks it.
  EXPECT_TRUE(d.Execute("abcdef", "abxdef"));
}

TEST(TextDiffP, CostlySearchesStillGiveAValidAlignment) {
  struct Case {
    // The largest value leaves a limit without effect. The first two cases thus press on the cost
    // alone, the next two on the work alone and the last on both.
    std::int32_t costLimit;
    std::int64_t workLimit;
  } cases[] = {{1, INT64_MAX}, {8, INT64_MAX}, {INT32_MAX, 0}, {INT32_MAX, 5000}, {4, 20000}};
  auto cost = TextDiffP::costLimit;
  auto work = TextDiffP::workLimit;
  // The saved values are held by reference, so they must be declared before the guard and outlive
  // it.
  auto restore = rt::onExit([&] {
    TextDiffP::costLimit = cost;
    TextDiffP::workLimit = work;
  });
  std::mt19937 rng(5);
  std::string letters = "abcdefgh";
  for (const Case& c : cases) {
    TextDiffP::costLimit = c.costLimit;
    TextDiffP::workLimit = c.workLimit;
    int excess = 0;
    for (int round = 0; round < 20; ++round) {
      std::string text1, text2;
      for (int n = 200 + int(rng() % 800); n > 0; --n) text1 += letters[rng() % letters.size()];
      // Odd rounds compare a text with an edited copy of itself, even rounds with an unrelated
      // text of 300 to 1099 letters.
      text2 = round % 2 ? edited(text1, rng, 40) : std::string();
      for (int n = round % 2 ? 0 : 300 + int(rng() % 800); n > 0; --n) text2 += letters[rng() % letters.size()];
      SCOPED_TRACE("limits " + std::to_string(c.costLimit) + ", " + std::to_string(c.workLimit));
      TextDiffP d;
      ASSERT_TRUE(d.Execute(text1, text2));
      auto [changed1, changed2] = checkList(d, text1, text2);
      // The letters are single bytes, so size() counts characters here. The excess is summed over
      // the rounds because one round alone may still happen on a shortest alignment.
      excess += changed1 - (int(text1.size()) - lcsLength(codes(text1), codes(text2)));
    }
    // The limits were reached: the alignments are valid but not the shortest.
    EXPECT_GT(excess, 0);
  }
}

TEST(TextDiffP, AFailedComparisonIsTracedAndReturnsFalse) {
  std::vector<std::string> traced;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos& pos) {
    traced.push_back(pos.className + "." + pos.methodName + ": " + v.toString());
  });
  auto untrace = rt::onExit([] { rt::setTraceHandler(nullptr); });
  TextDiffP d;
  // MAX_DIAGONAL is 16777215, so half is 8388608 characters and two of them make 16777216, one
  // more than allowed.
  const std::string half(std::size_t(d.MAX_DIAGONAL) / 2 + 1, 'a');
  const std::string tooLong = "diff.TextDiffP.Execute: The texts are too long to compare: more than 16777215 characters together";
  // The second case puts the whole length into one text, made of bytes that begin no valid UTF-8
  // character; they count towards the limit all the same.
  struct Case {
    std::string text1;
    std::string text2;
    bool cancel;
    std::string trace;
  } cases[] = {
      {half, half, false, tooLong},
      {std::string(std::size_t(d.MAX_DIAGONAL) + 1, '\x80'), "", false, tooLong},
      {"abc", "abd", true, "diff.TextDiffP.Execute: The comparison was cancelled"},
  };
  for (const Case& c : cases) {
    traced.clear();
    // The request comes before Execute and still stops it. It is used up by that run, as the next
    // comparison below succeeds.
    if (c.cancel) d.cancel();
    EXPECT_FALSE(d.Execute(c.text1, c.text2));
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0], c.trace);
    // After a failure the list is there but empty, unlike on a new engine, where it is null.
    EXPECT_TRUE(d.getCompareList()->empty());
    // The engine is fit for the next comparison.
    EXPECT_TRUE(d.Execute("abc", "ac"));
    EXPECT_EQ(stats(d), "2 0 1 0");
  }
}

TEST(TextDiffP, ALaterComparisonLeavesAnEarlierListAsItWas) {
  TextDiffP d;
  EXPECT_EQ(d.getCompareList(), nullptr);
  EXPECT_FALSE(d.fDiffStats);
  ASSERT_TRUE(d.Execute("abc", "axc"));
  // Holding the pointer keeps the first list alive. Each run has to build a list of its own, as
  // refilling this one would change what a caller still shows.
  auto first = d.getCompareList();
  ASSERT_TRUE(d.Execute("", "q"));
  EXPECT_EQ(describe(*first), "ckNone(0,0,a,a) ckModify(1,1,b,x) ckNone(2,2,c,c)");
  EXPECT_EQ(describe(*d.getCompareList()), "ckAdd(-1,0,-,q)");
  EXPECT_EQ(stats(d), "0 1 0 0");
}

TEST(TextDiffP, ScriptsReadTheResultByName) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("diff.TextDiffP");
  ASSERT_NE(cls, nullptr);
  rt::Dynamic d = rt::Dynamic::fromObject(cls->createInstance({}));
  // Before the first comparison a script reads null for both results.
  EXPECT_TRUE(d.get("getCompareList")().isNull());
  EXPECT_TRUE(d.get("fDiffStats").isNull());
  EXPECT_EQ(d.get("MAX_DIAGONAL").asInt(), 0xFFFFFF);
  EXPECT_EQ(d.get("MAXINT").asInt(), 0x7FFFFFFF);
  ASSERT_TRUE(d.get("Execute")("ab", "b").asBool());
  rt::Dynamic list = d.get("getCompareList")();
  ASSERT_EQ(list.asArray()->length(), 2u);
  rt::Dynamic deleted = list.asArray()->get(0), kept = list.asArray()->get(1);
  EXPECT_EQ(deleted.get("Kind").asEnum()->name(), "ckDelete");
  // Compares addresses: the value must belong to the one registered enum, not to an equal copy of
  // it.
  EXPECT_EQ(&deleted.get("Kind").asEnum()->enumInfo(), rt::EnumInfo::byName("diff.TChangeKind"));
  // A script sees the character as a string and a missing one as null, where C++ code sees a
  // number and NO_CHAR.
  EXPECT_EQ(deleted.get("int1").asString(), "a");
  EXPECT_TRUE(deleted.get("int2").isNull());
  EXPECT_EQ(deleted.get("oldIndex2").asInt(), -1);
  EXPECT_EQ(kept.get("Kind").asEnum()->name(), "ckNone");
  EXPECT_EQ(kept.get("oldIndex1").asInt(), 1);
  EXPECT_EQ(kept.get("int2").asString(), "b");
  EXPECT_EQ(d.get("fDiffStats").get("deletes").asInt(), 1);
  EXPECT_EQ(d.get("fDiffStats").get("matches").asInt(), 1);
  // The last record is the kept b, at position 1 of "ab".
  EXPECT_EQ(d.get("fLastCompareRec").get("oldIndex1").asInt(), 1);
  EXPECT_TRUE(d.get("_u8arr1").isNull());
  EXPECT_TRUE(d.get("fDiffList").isNull());
}
