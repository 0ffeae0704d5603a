#include <gtest/gtest.h>

#include <random>

#include "nme/backend/text/FontRegistry.h"
#include "nme/backend/text/TextDocument.h"
#include "nme/backend/text/TextLayout.h"

using namespace nme::backend::text;

namespace {

// Width of one character of the monospaced font used below.
float monoAdvance(double size) {
  char32_t c = 'x';
  float a = 0;
  FontRegistry::instance().font("_typewriter", false, false, size)->measure(&c, 1, &a);
  return a;
}

struct Doc {
  TextDocument doc;
  TextLayout layout{doc};
  std::uint32_t mono;
  explicit Doc(std::string_view text) {
    CharFormat f;
    f.font = "_typewriter";
    f.size = 12;
    mono = doc.formats().intern(f);
    doc.setText(text, mono);
  }
  void lay(double width, bool wrap = true) {
    TextLayout::Settings s;
    s.width = width;
    s.wordWrap = wrap;
    layout.update(s);
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int i = 0; i < layout.numLines(); ++i) {
      int start = layout.lineStart(i);
      out.push_back(doc.substring(start, start + layout.box(i).length));
    }
    return out;
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(TextDocument, CountsCodePointsAndStoresBadBytesAsReplacementCharacters) {
  Doc d("h\xC3\xA9llo\n\xE4\xB8\xAD\xFF!\xE2\x82");
  // "héllo", "\n", "中", a bad byte, "!", and the two bytes of a cut sequence.
  EXPECT_EQ(d.doc.length(), 11);
  EXPECT_EQ(d.doc.text(), "h\xC3\xA9llo\n\xE4\xB8\xAD\xEF\xBF\xBD!\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(d.doc.paragraphCount(), 2u);
  EXPECT_EQ(d.doc.substring(1, 2), "\xC3\xA9");
  EXPECT_EQ(d.doc.substring(6, 8), "\xE4\xB8\xAD\xEF\xBF\xBD");
  EXPECT_EQ(d.doc.paragraphStart(1), 6);
  EXPECT_EQ(d.doc.paragraphAt(5), 0u);  // the line break belongs to its paragraph
  EXPECT_EQ(d.doc.paragraphAt(6), 1u);
  EXPECT_EQ(d.doc.paragraphAt(11), 1u);
}

TEST(TextDocument, ReplaceKeepsFormatsAroundTheEdit) {
  struct Case {
    const char* text;
    int begin, end;
    const char* insert;
    const char* result;
  } cases[] = {
      {"abc\ndef\nghi", 2, 9, "X", "abXhi"},
      {"abc\ndef", 3, 3, "1\n2\n", "abc1\n2\n\ndef"},
      {"abc\ndef", 0, 7, "", ""},
      {"abc\n", 4, 4, "z", "abc\nz"},
      {"abc\ndef", 3, 4, "", "abcdef"},
      {"\xC3\xA9\xC3\xA9", 1, 2, "\xFF", "\xC3\xA9\xEF\xBF\xBD"},
      {"abc", 5, 2, "q", "abcq"},  // clamped: begin past the end, end before begin
  };
  for (const Case& c : cases) {
    Doc d(c.text);
    CharFormat red;
    red.color = 0xFF0000;
    std::uint32_t redId = d.doc.formats().intern(red);
    d.doc.replace(c.begin, c.end, c.insert, redId);
    EXPECT_EQ(d.doc.text(), c.result) << c.text;
    // Every paragraph's runs start at 0 and stay inside it.
    for (std::size_t p = 0; p < d.doc.paragraphCount(); ++p) {
      const Paragraph& para = d.doc.paragraph(p);
      ASSERT_FALSE(para.runs.empty());
      EXPECT_EQ(para.runs.front().start, 0);
      for (std::size_t r = 1; r < para.runs.size(); ++r) EXPECT_GT(para.runs[r].start, para.runs[r - 1].start);
    }
  }
  Doc d("abcdef");
  CharFormat bold;
  bold.bold = true;
  std::uint32_t b = d.doc.formats().intern(bold);
  d.doc.replace(2, 4, "XYZ", b);
  EXPECT_EQ(d.doc.formatAt(1), d.mono);
  EXPECT_EQ(d.doc.formatAt(2), b);
  EXPECT_EQ(d.doc.formatAt(4), b);
  EXPECT_EQ(d.doc.formatAt(5), d.mono);
}

TEST(TextDocument, AppliedFormatsChangeOnlyTheirAttributesAndRange) {
  Doc d("one two\nthree");
  TextFormatData red;
  red.color = 0xFF0000;
  d.doc.applyFormat(2, 10, red);
  TextFormatData bold;
  bold.bold = true;
  d.doc.applyFormat(4, 7, bold);
  TextFormatData common = d.doc.commonFormat(0, 13);
  EXPECT_EQ(common.font, "_typewriter");
  EXPECT_FALSE(common.color.has_value());
  EXPECT_FALSE(common.bold.has_value());
  common = d.doc.commonFormat(4, 7);
  EXPECT_EQ(common.color, 0xFF0000);
  EXPECT_EQ(common.bold, true);
  EXPECT_EQ(d.doc.commonFormat(0, 2).color, 0);
  EXPECT_EQ(d.doc.commonFormat(10, 13).color, 0);
  // A paragraph attribute covers the whole paragraph the range touches.
  TextFormatData center;
  center.align = "center";
  d.doc.applyFormat(9, 10, center);
  EXPECT_EQ(d.doc.commonFormat(8, 13).align, "center");
  EXPECT_EQ(d.doc.commonFormat(0, 7).align, "left");
}

TEST(TextLayout, WrapsAtSpacesAndBreaksLongWords) {
  float a = monoAdvance(12);
  Doc d("aaa bbb ccc\ndddddddddd\n\nx\xCC\x81y\xCC\x81z\xCC\x81");
  d.lay(a * 7.5);
  EXPECT_EQ(d.lines(), (Lines{"aaa bbb ", "ccc\n", "ddddddd", "ddd\n", "\n", "x\xCC\x81y\xCC\x81z\xCC\x81"}));
  EXPECT_EQ(d.layout.box(0).width, a * 7);  // the trailing space hangs
  // A line too narrow for one character still holds one, and a combining
  // mark never starts a line.
  d.lay(1);
  Lines narrow = d.lines();
  EXPECT_EQ(narrow.back(), "z\xCC\x81");
  EXPECT_EQ(narrow[narrow.size() - 2], "y\xCC\x81");
  // Without wrapping each paragraph is one line.
  d.lay(a * 3, false);
  EXPECT_EQ(d.lines(), (Lines{"aaa bbb ccc\n", "dddddddddd\n", "\n", "x\xCC\x81y\xCC\x81z\xCC\x81"}));
  EXPECT_EQ(d.layout.textWidth(), a * 11);
}

TEST(TextLayout, LinePositionsAndCharacterQueriesAgree) {
  float a = monoAdvance(12);
  Doc d("ab\tc\nlong line here\n");
  CharFormat big;
  big.font = "_typewriter";
  big.size = 24;
  d.doc.applyFormat(5, 9, big.toData().characterPart());
  d.lay(a * 10);
  ASSERT_EQ(d.layout.numLines(), 4);
  // Tab stops every four spaces.
  EXPECT_EQ(d.layout.charX(0, 3), a * 4);
  EXPECT_EQ(d.layout.lineOfChar(4), 0);  // the line break
  EXPECT_EQ(d.layout.lineOfChar(5), 1);
  EXPECT_EQ(d.layout.lineOfChar(d.doc.length()), 3);
  // The line with larger text is taller.
  EXPECT_GT(d.layout.box(1).height(), d.layout.box(0).height());
  for (int line = 0; line < 4; ++line) {
    double mid = d.layout.lineTop(line) + d.layout.box(line).height() / 2;
    EXPECT_EQ(d.layout.lineAtY(mid), line);
    int start = d.layout.lineStart(line);
    EXPECT_EQ(d.layout.lineOfChar(start), line);
  }
  EXPECT_EQ(d.layout.lineAtY(-5), 0);
  EXPECT_EQ(d.layout.lineAtY(1e9), 3);
  EXPECT_DOUBLE_EQ(d.layout.textHeight(), d.layout.lineBottom(3));
  EXPECT_EQ(d.layout.offsetAtX(0, a * 4.4), 3);
  EXPECT_EQ(d.layout.offsetAtX(0, a * 4.6), 4);
  EXPECT_EQ(d.layout.offsetAtX(0, 1e9), 4);  // before the line break
}

TEST(TextLayout, AlignsAndIndentsWithinMargins) {
  float a = monoAdvance(12);
  Doc d("ab\ncd\nef");
  TextFormatData p;
  p.align = "right";
  p.leftMargin = 3;
  p.rightMargin = 5;
  d.doc.applyFormat(0, 1, p);
  TextFormatData c;
  c.align = "center";
  d.doc.applyFormat(3, 4, c);
  TextFormatData i;
  i.indent = 7;
  d.doc.applyFormat(6, 7, i);
  d.lay(100);
  EXPECT_EQ(d.layout.lineX(0), std::floor(100 - 5 - a * 2));
  EXPECT_EQ(d.layout.lineX(1), std::floor((100 - a * 2) / 2));
  EXPECT_EQ(d.layout.lineX(2), 7);
}

TEST(TextLayout, EditsLayOutOnlyTheParagraphsTheyTouch) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + " of some text\n";
  Doc d(text);
  d.lay(800);
  std::size_t before = d.layout.paragraphsLaidOut();
  int lines = d.layout.numLines();
  d.doc.replace(d.doc.paragraphStart(500) + 2, d.doc.paragraphStart(500) + 2, "x", d.mono);
  d.lay(800);
  EXPECT_EQ(d.layout.paragraphsLaidOut() - before, 1u);
  // Colours do not move characters; re-applying a format does not either.
  TextFormatData red;
  red.color = 0xFF0000;
  TextFormatData same;
  same.font = "_typewriter";
  before = d.layout.paragraphsLaidOut();
  for (int p = 0; p < 1000; p += 3) d.doc.applyFormat(d.doc.paragraphStart(p), d.doc.paragraphStart(p) + 4, red);
  d.doc.applyFormat(0, d.doc.length(), same);
  d.lay(800);
  EXPECT_EQ(d.layout.paragraphsLaidOut(), before);
  EXPECT_EQ(d.layout.numLines(), lines);
  // A new line break adds one paragraph and one line.
  d.doc.replace(10, 10, "\n", d.mono);
  d.lay(800);
  EXPECT_EQ(d.layout.paragraphsLaidOut() - before, 2u);
  EXPECT_EQ(d.layout.numLines(), lines + 1);
}

// Random edits and formats, laid out after each step, must give the same
// lines as laying out the final text and formats from scratch.
TEST(TextLayout, IncrementalLayoutMatchesAFreshOne) {
  std::mt19937 rng(7);
  const char* pieces[] = {"a", "bb ", "\n", "word ", "\xC3\xA9t\xC3\xA9 ", "\t", "long_identifier", "\n\n", ""};
  Doc d("start text\nsecond paragraph here\n");
  CharFormat big;
  big.font = "_sans";
  big.size = 20;
  TextFormatData bigData = big.toData().characterPart();
  for (int step = 0; step < 300; ++step) {
    int len = d.doc.length();
    int b = static_cast<int>(rng() % (len + 1));
    int e = std::min(len, b + static_cast<int>(rng() % 6));
    if (rng() % 4 == 0)
      d.doc.applyFormat(b, e, bigData);
    else
      d.doc.replace(b, e, pieces[rng() % std::size(pieces)], d.mono);
    d.lay(90);
  }
  // The same text and runs, laid out once.
  Doc fresh("");
  fresh.doc.setText(d.doc.text(), fresh.mono);
  for (std::size_t p = 0; p < d.doc.paragraphCount(); ++p) {
    const Paragraph& para = d.doc.paragraph(p);
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
      int s = d.doc.paragraphStart(p) + para.runs[r].start;
      int e = d.doc.paragraphStart(p) + (r + 1 < para.runs.size() ? para.runs[r + 1].start : para.length());
      fresh.doc.applyFormat(s, e, d.doc.formats()[para.runs[r].format].toData());
    }
  }
  fresh.lay(90);
  ASSERT_EQ(d.layout.numLines(), fresh.layout.numLines());
  for (int i = 0; i < d.layout.numLines(); ++i) {
    EXPECT_EQ(d.layout.lineStart(i), fresh.layout.lineStart(i)) << i;
    EXPECT_EQ(d.layout.lineTop(i), fresh.layout.lineTop(i)) << i;
  }
  EXPECT_EQ(d.layout.textWidth(), fresh.layout.textWidth());
}

// Edits that wander between a few places, as typing does, keep every
// paragraph's start and the widest line's width equal to those of the same
// text set anew; the longest lines are the ones shortened and removed.
TEST(TextLayout, StartsAndWidthFollowEditsInSeveralPlaces) {
  std::mt19937 rng(11);
  const char* pieces[] = {"x", "", "\n", "long long line of words ", "\xC3\xA9\xE4\xB8\xAD", "\n\n", "", ""};
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(std::size_t(5 + (i * 7) % 31), char('a' + i % 26)) + "\n";
  Doc d(text);
  d.lay(300, false);
  int places[3] = {3, 200, 600};
  for (int step = 0; step < 400; ++step) {
    const int len = d.doc.length();
    int& at = places[rng() % 3];
    at = std::clamp(at + int(rng() % 5) - 2, 0, len);
    const int span = rng() % 5 == 0 ? int(rng() % 40) : int(rng() % 2);
    d.doc.replace(at, std::min(len, at + span), pieces[rng() % std::size(pieces)], d.mono);
    d.lay(300, false);

    Doc fresh(d.doc.text());
    fresh.lay(300, false);
    ASSERT_EQ(d.doc.length(), fresh.doc.length()) << step;
    ASSERT_EQ(d.doc.paragraphCount(), fresh.doc.paragraphCount()) << step;
    for (std::size_t p = 0; p < d.doc.paragraphCount(); ++p) {
      ASSERT_EQ(d.doc.paragraphStart(p), fresh.doc.paragraphStart(p)) << step << " paragraph " << p;
      ASSERT_EQ(d.doc.paragraphByteStart(p), fresh.doc.paragraphByteStart(p)) << step << " paragraph " << p;
    }
    for (int c = 0; c <= d.doc.length(); c += 7) {
      ASSERT_EQ(d.doc.paragraphAt(c), fresh.doc.paragraphAt(c)) << step << " char " << c;
      ASSERT_EQ(d.doc.byteOffset(c), fresh.doc.byteOffset(c)) << step << " char " << c;
    }
    ASSERT_EQ(d.layout.textWidth(), fresh.layout.textWidth()) << step;
    ASSERT_EQ(d.layout.numLines(), fresh.layout.numLines()) << step;
  }
}

// Edits at random places, some typed in one place a key at a time, others
// jumps across the text, read between the edits the way the field and the
// editor read it (paragraphs, ranges, the text from a byte on, now and then
// the whole) must always give what the same edits give on a plain string.
TEST(TextDocument, PartsAndWholeFollowEditsAnywhere) {
  std::mt19937 rng(5);
  const char* pieces[] = {"x", "", "\n", "two words ", "\xC3\xA9\xE4\xB8\xAD", "\n\n", "line\nbreak", "yy"};
  std::string model;
  for (int i = 0; i < 30; ++i) model += std::string(std::size_t(3 + (i * 5) % 17), char('a' + i % 26)) + "\n";
  TextDocument doc;
  doc.setText(model, 0);
  // Byte offsets of the model's characters, and one past its end.
  auto charBytes = [&] {
    std::vector<std::size_t> at;
    for (std::size_t b = 0; b < model.size(); ++b)
      if ((static_cast<unsigned char>(model[b]) & 0xC0) != 0x80) at.push_back(b);
    at.push_back(model.size());
    return at;
  };
  int typing = 5;
  for (int step = 0; step < 400; ++step) {
    std::vector<std::size_t> at = charBytes();
    const int len = int(at.size()) - 1;
    ASSERT_EQ(doc.length(), len) << step;
    int b = rng() % 3 == 0 ? int(rng() % (len + 1)) : std::min(typing, len);
    int e = std::min(len, b + (rng() % 4 == 0 ? int(rng() % 12) : 0));
    const std::string piece = pieces[rng() % std::size(pieces)];
    doc.replace(b, e, piece, 0);
    model.replace(at[b], at[e] - at[b], piece);
    typing = b + int(doc.length() - len + (e - b));

    at = charBytes();
    ASSERT_EQ(doc.byteLength(), model.size()) << step;
    std::size_t start = 0;
    for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
      std::size_t nl = std::min(model.find('\n', start), model.size());
      ASSERT_EQ(doc.paragraphByteStart(p), start) << step << " paragraph " << p;
      ASSERT_EQ(doc.paragraphText(p), std::string_view(model).substr(start, nl - start)) << step << " paragraph " << p;
      start = nl + 1;
    }
    ASSERT_EQ(start, model.size() + 1) << step;
    const int from = int(rng() % (at.size())), to = std::min(int(at.size()) - 1, from + int(rng() % 40));
    ASSERT_EQ(doc.substring(from, to), model.substr(at[from], at[to] - at[from])) << step;
    const std::size_t byte = at[rng() % at.size()];
    ASSERT_EQ(doc.textFrom(byte), std::string_view(model).substr(byte)) << step;
    ASSERT_EQ(doc.bytes(byte / 2, byte), model.substr(byte / 2, byte - byte / 2)) << step;
    if (step % 37 == 0) {
      ASSERT_EQ(doc.text(), model) << step;
    }
  }
  EXPECT_EQ(doc.text(), model);
}

// Edits that add and remove paragraphs and formats that change their
// heights, in wandering places, laid out after each step: every paragraph's
// first line and top stay the sums of the lines and heights before it, and
// the line and height queries agree with them.
TEST(TextLayout, FirstLinesAndTopsFollowEditsAnywhere) {
  std::mt19937 rng(3);
  const char* pieces[] = {"x", "\n", "", "some words that wrap ", "\n\n", "a\nb", ""};
  std::string text;
  for (int i = 0; i < 60; ++i) text += std::string(std::size_t(2 + (i * 11) % 37), char('a' + i % 26)) + "\n";
  Doc d(text);
  CharFormat big;
  big.font = "_sans";
  big.size = 24;
  const TextFormatData bigData = big.toData().characterPart();
  d.lay(120);
  int places[2] = {4, 500};
  for (int step = 0; step < 300; ++step) {
    const int len = d.doc.length();
    int& at = rng() % 6 == 0 ? places[1] : places[0];
    at = rng() % 8 == 0 ? int(rng() % (len + 1)) : std::clamp(at + int(rng() % 5) - 2, 0, len);
    const int end = std::min(len, at + (rng() % 3 == 0 ? int(rng() % 30) : 0));
    if (rng() % 5 == 0)
      d.doc.applyFormat(at, end, bigData);
    else
      d.doc.replace(at, end, pieces[rng() % std::size(pieces)], d.mono);
    d.lay(120);

    int line = 0;
    double top = 0;
    for (std::size_t p = 0; p < d.doc.paragraphCount(); ++p) {
      const Paragraph& para = d.doc.paragraph(p);
      ASSERT_EQ(d.layout.firstLineOf(p), line) << step << " paragraph " << p;
      ASSERT_EQ(d.layout.lineTop(line), top + para.lines[0].y) << step << " paragraph " << p;
      ASSERT_EQ(d.layout.lineAtY(top + para.lines[0].y), line) << step << " paragraph " << p;
      line += int(para.lines.size());
      top += para.height;
    }
    ASSERT_EQ(d.layout.numLines(), line) << step;
    ASSERT_EQ(d.layout.textHeight(), top) << step;
  }
}
