/*
 * Checks how path text becomes segments, which malformed texts are refused, and how cubics turn
 * into quadratics. Most checks go through parsed and describe, which flatten the segments into one
 * line of text, so that a whole path can be compared with a single string. Some tests keep one
 * parser across several calls to show that nothing carries over from a parse or from a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/Recorder.h"
#include "format/svg/ArcSegment.h"
#include "format/svg/CubicSegment.h"
#include "format/svg/PathParser.h"
#include "format/svg/QuadraticSegment.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "support/TestUtil.h"

using format::svg::ArcSegment;
using format::svg::CubicSegment;
using format::svg::PathParser;
using format::svg::PathSegment;
using format::svg::PathSegmentPtr;
using format::svg::QuadraticSegment;
using qntest::Recorder;

namespace {

// Writes each segment as a letter and its numbers, separated by single spaces. The casts rely on
// getType naming the real class, so a new segment kind needs its own case here, or it leaves no
// text behind.
std::string describe(const std::vector<PathSegmentPtr>& segments) {
  std::string s;
  auto n = Recorder::n;
  for (const auto& seg : segments) {
    if (!s.empty()) s += " ";
    switch (seg->getType()) {
      case PathSegment::MOVE:
        s += "M" + n(seg->x) + "," + n(seg->y);
        break;
      case PathSegment::DRAW:
        s += "L" + n(seg->x) + "," + n(seg->y);
        break;
      case PathSegment::CURVE: {
        auto& q = static_cast<QuadraticSegment&>(*seg);
        s += "Q" + n(q.cx) + "," + n(q.cy) + "," + n(q.x) + "," + n(q.y);
        break;
      }
      case PathSegment::CUBIC: {
        auto& c = static_cast<CubicSegment&>(*seg);
        s += "C" + n(c.cx1) + "," + n(c.cy1) + "," + n(c.cx2) + "," + n(c.cy2) + "," + n(c.x) + "," + n(c.y);
        break;
      }
      case PathSegment::ARC: {
        auto& a = static_cast<ArcSegment&>(*seg);
        // An arc is the one kind that prints its start point as well, ahead of radii, angle and
        // the two flags.
        s += "A" + n(a.x1) + "," + n(a.y1) + "," + n(a.rx) + "," + n(a.ry) + "," + n(a.phi) + "," + (a.fA ? "1" : "0") +
             "," + (a.fS ? "1" : "0") + "," + n(a.x) + "," + n(a.y);
        break;
      }
    }
  }
  return s;
}

// A new parser per call keeps the table cases independent of one another.
std::string parsed(const std::string& text, bool convert = false) {
  PathParser parser;
  return describe(parser.parse(text, convert));
}

}  // namespace

TEST(PathParser, ParsesNumbersAndCommands) {
  // Numbers end where the next cannot continue them: in "M1.5.5,2" the second point starts a new
  // number, giving 1.5 and 0.5, and the 2 is left without a partner and dropped. Further pairs
  // after a move become lines. A smooth curve mirrors the last control point about the current
  // point: after "Q1 1 2 0" that is (2*2 - 1, 2*0 - 1) = (3, -1), and straight after a move it is
  // the current point itself.
  struct Case {
    const char* text;
    const char* segments;
  } cases[] = {
      {"", ""},
      {"   \t\r\n", ""},
      {"10 20", ""},
      {"M1.5.5,2", "M1.5,0.5"},
      {"M10-20L30,40", "M10,-20 L30,40"},
      {"M1e-3-2", "M0.001,-2"},
      {"M1e5.5 2", "M100000,0.5"},
      {"M-.5e-3 .5", "M-0.0005,0.5"},
      {"M1..2", "M1,0.2"},
      {"M+1+2", "M1,2"},
      {"M 1e 2", "M1,2"},
      {"M1e+ 2", "M1,2"},
      {"m1 1 2 2 3 3", "M1,1 L3,3 L6,6"},
      {"M0 0 L10 20 30", "M0,0 L10,20"},
      {"M 0 0 20", "M0,0"},
      {"M 1 L 2 3", "L2,3"},
      {"Z", "L0,0"},
      {"M0 0Z 5 5", "M0,0 L0,0"},
      {"H1 2 3", "L1,0 L2,0 L3,0"},
      {"Q1 2 3 4 5 6", "Q1,2,3,4"},
      {"M 10 10 T 20 20", "M10,10 Q10,10,20,20"},
      {"M0 0 C1 1 2 2 3 3", "M0,0 C1,1,2,2,3,3"},
      // Relative commands after a close are relative to the subpath's start.
      {"M5 5 l5 0 z l1 1", "M5,5 L10,5 L5,5 L6,6"},
      {"M1 2 h3 v4 H0 V0", "M1,2 L4,2 L4,6 L0,6 L0,0"},
      {"M1 1 c1 0 2 1 2 2 s1 2 2 2", "M1,1 C2,1,3,2,3,3 C3,4,4,5,5,5"},
      {"M0 0 S1 1 2 2", "M0,0 C0,0,1,1,2,2"},
      // A smooth curve reflects the last control point of any previous kind.
      {"M0 0 Q1 1 2 0 S3 3 4 4", "M0,0 Q1,1,2,0 C3,-1,3,3,4,4"},
      {"M0 0 C1 1 2 2 3 0 T5 5", "M0,0 C1,1,2,2,3,0 Q4,-2,5,5"},
      {"M0 0 q1 1 2 0 t2 0", "M0,0 Q1,1,2,0 Q3,-1,4,0"},
      {"M1 1 A5 6 30 1 0 10 10", "M1,1 A1,1,5,6,30,1,0,10,10"},
      {"M1 1 a5 6 30 0 1 10 10", "M1,1 A1,1,5,6,30,0,1,11,11"},
      // An arc flag is one character: compact flags run straight into the next number.
      {"M0 0 A3.7 3.7 0 0015 5.7", "M0,0 A0,0,3.7,3.7,0,0,0,15,5.7"},
      {"A1 1 0 0150 -25", "A0,0,1,1,0,0,1,50,-25"},
      {"M0 0 a1 1 0 10-2 3", "M0,0 A0,0,1,1,0,1,0,-2,3"},
      {"M0 0 A1 1 0 1,1.5.5", "M0,0 A0,0,1,1,0,1,1,0.5,0.5"},
      {"M0 0 A1 1 0 0 0 1 1 2 2 0 1 1 3 3", "M0,0 A0,0,1,1,0,0,0,1,1 A1,1,2,2,0,1,1,3,3"},
      // A leading relative move is absolute; numbers after a close are dropped.
      {"m3 4", "M3,4"},
      // A token without digits is NaN.
      {"M- 1", "MNaN,1"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.segments) << "path: '" << c.text << "'";
}

TEST(PathParser, ReportsMalformedDataWithItsTexts) {
  // Two kinds of error are told apart. A last command that lacks even one full set of numbers is
  // unfinished, and the message counts what it got: "A1 1 0 01" holds 5 of 7, because 01 is two
  // flags. Leftover numbers after a full set raise nothing, as "M0 0 L10 20 30" shows in the test
  // above. A character that does not fit is quoted together with the rest of the text.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"M0 0 L10", "Unfinished command (1/2) near 'L10'"},
      {"M 1 2 L", "Unfinished command (0/2) near 'L'"},
      {"M1 2 #", "failed parsing path near '#'"},
      {"M1\f2", "failed parsing path near '\f2'"},
      {"A1 1 0 01", "Unfinished command (5/7) near 'A1 1 0 01'"},
      // A flag is 0 or 1, nothing else.
      {"M0 0 A1 1 0 2 0 5 5", "failed parsing path near '2 0 5 5'"},
      {"M0 0 A1 1 0 1 -1 5 5", "failed parsing path near '-1 5 5'"},
      {"M0 0 A1 1 0 .5 0 5 5", "failed parsing path near '.5 0 5 5'"},
      {"M1 2 x3", "failed parsing path near 'x3'"},
      {"M1\xc2\xa0 2", "failed parsing path near '\xc2\xa0 2'"},
  };
  // The same parser takes all the bad texts in turn, so a failure must not affect the message of
  // the next one.
  PathParser parser;
  for (const auto& c : cases)
    EXPECT_EQ(qntest::errorOf([&] { parser.parse(c.text, false); }), c.error) << "path: '" << c.text << "'";
  // A NUL byte is not path data either, and the parser is usable afterwards.
  EXPECT_EQ(qntest::errorOf([&] { parser.parse(std::string("M1 2\0 3", 7), false); }),
            "failed parsing path near '" + std::string("\0 3", 3) + "'");
  EXPECT_EQ(describe(parser.parse("M1 2", false)), "M1,2");
}

// The converted curve has four pieces that meet on the cubic itself. At a quarter of the way x =
// 0.5625 + 0.0625 = 0.625 and y = 1.6875 + 0.5625 = 2.25, the end of the first piece.
TEST(PathParser, ConvertsCubicsToQuadraticsWhenAsked) {
  EXPECT_EQ(parsed("M0 0 C1 1 2 2 3 3", false), "M0,0 C1,1,2,2,3,3");
  // The pieces start at the previous end point.
  EXPECT_EQ(parsed("M0 0 C0 4 4 4 4 0", true), "M0,0 Q0,1.5,0.625,2.25 Q1.25,3,2,3 Q2.75,3,3.375,2.25 Q4,1.5,4,0");
  // A smooth cubic after a converted one reflects the cubic, not its last piece.
  PathParser parser;
  auto segs = parser.parse("M0 0 C0 4 4 4 4 0 S8 -4 8 0", true);
  // One move and two cubics of four pieces each make nine segments.
  ASSERT_EQ(segs.size(), 9u);
  EXPECT_EQ(parser.prev->getType(), PathSegment::CUBIC);
  auto& second = static_cast<CubicSegment&>(*parser.prev);
  // Mirroring the cubic's control point (4, 4) about (4, 0) gives (4, -4). The last quadratic
  // piece has its control point at (4, 1.5), which would have given -1.5 for y.
  EXPECT_EQ(second.cx1, 4);
  EXPECT_EQ(second.cy1, -4);
}

TEST(PathParser, StartsEachParseFromACleanState) {
  PathParser parser;
  parser.parse("M10 10 L20 20", false);
  // The position of the last move stays readable after a parse and is cleared when the next one
  // starts. Otherwise "l1 1 z" would run from (20, 20) and close at (10, 10).
  EXPECT_EQ(parser.lastMoveX, 10);
  EXPECT_EQ(describe(parser.parse("l1 1 z", false)), "L1,1 L0,0");
  // An unknown letter gives null here, not an error.
  EXPECT_EQ(parser.createCommand('X', {}), nullptr);
  EXPECT_EQ(PathParser::commandArgs(10), PathParser::SEPARATOR);
  // The letter e has its own class because it belongs to a number's exponent and must not be taken
  // for a command.
  EXPECT_EQ(PathParser::commandArgs('e'), PathParser::FLOAT_EXP);
  EXPECT_EQ(PathParser::commandArgs('a'), 7);
  // Code 10, the line feed, separates numbers, but its neighbour 11, the vertical tab, is not
  // accepted in a path.
  EXPECT_EQ(PathParser::commandArgs(11), PathParser::UNKNOWN);
  EXPECT_EQ(PathParser::sCommandArgs.size(), 128u);
}

TEST(PathParser, IsReachableByName) {
  const rt::ClassInfo* info = rt::ClassInfo::byName("format.svg.PathParser");
  ASSERT_NE(info, nullptr);
  rt::Dynamic parser = rt::Dynamic::fromObject(info->createInstance({}));
  rt::Dynamic segments = parser.get("parse")("M1 2 L3 4", false);
  ASSERT_NE(segments.asArray(), nullptr);
  EXPECT_EQ(segments.asArray()->length(), 2u);
  EXPECT_EQ(segments.asArray()->get(1).get("x").asFloat(), 3);
  // The segments stay objects inside the dynamic array, so their fields and methods can be reached
  // by name too.
  EXPECT_EQ(segments.asArray()->get(1).get("getType")().asInt(), PathSegment::DRAW);
  // A static belongs to no instance, hence the null passed to get.
  EXPECT_EQ(info->findStatic("CLOSER")->get(nullptr).asInt(), 'z');
  // An error raised inside a call by name reaches the caller with its text unchanged.
  EXPECT_EQ(qntest::errorOf([&] { parser.get("parse")("L", false); }), "Unfinished command (0/2) near 'L'");
}
