/*
 * Draws single path segments into a recording sink and compares the commands that arrive as text.
 * A segment holds untransformed coordinates; toGfx maps them through the RenderContext's matrix,
 * sends moveTo, lineTo or curveTo to the sink and leaves its position in the context for the next
 * segment. Segments drawn with one context therefore depend on their order. Arcs become many short
 * lines, so their tests parse the points back out of the log and check geometry instead of exact
 * text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "format/Recorder.h"
#include "format/svg/ArcSegment.h"
#include "format/svg/CubicSegment.h"
#include "format/svg/DrawSegment.h"
#include "format/svg/MoveSegment.h"
#include "format/svg/QuadraticSegment.h"
#include "format/svg/RenderContext.h"
#include "rt/ClassInfo.h"
#include "support/TestUtil.h"

using namespace format::svg;
using nme::geom::Matrix;
using qntest::Recorder;

namespace {

struct Point {
  double x, y;
};

// The points of the lineTo commands a sink received.
std::vector<Point> linePoints(const Recorder& r) {
  std::vector<Point> out;
  for (const auto& e : r.log) {
    double x, y;
    // sscanf returns 2 only when the literal "lineTo(" and both numbers matched, so moveTo and
    // curveTo entries drop out here. The pattern has to follow the text that Recorder::lineTo
    // writes.
    if (std::sscanf(e.c_str(), "lineTo(%lf,%lf)", &x, &y) == 2) out.push_back({x, y});
  }
  return out;
}

std::string draw(PathSegment& seg, RenderContext& context) {
  Recorder r;
  seg.toGfx(r, context);
  return r.joined();
}

}  // namespace

TEST(PathSegment, DrawsMovesLinesAndQuadraticsThroughTheContext) {
  // This matrix doubles and then shifts by 1, so (1,2) arrives as (3,5) and the control point
  // (3,3) as (7,7).
  RenderContext c(std::make_shared<Matrix>(2, 0, 0, 2, 1, 1));
  MoveSegment move(1, 2);
  EXPECT_EQ(draw(move, c), "moveTo(3,5)");
  EXPECT_EQ(c.firstX, 3);
  EXPECT_EQ(c.firstY, 5);
  DrawSegment line(2, 2);
  EXPECT_EQ(draw(line, c), "lineTo(5,5)");
  QuadraticSegment quad(3, 3, 4, 2);
  EXPECT_EQ(draw(quad, c), "curveTo(7,7,9,5)");
  // The first point is still the mapped start of the move: lines and curves leave it alone.
  EXPECT_EQ(c.firstX, 3);
  PathSegment base(0, 0);
  EXPECT_EQ(draw(base, c), "moveTo(1,1)");
  EXPECT_EQ(base.getType(), 0);
  EXPECT_EQ(move.getType(), PathSegment::MOVE);
  EXPECT_EQ(quad.prevCX(), 3);
  EXPECT_EQ(line.prevCY(), 2);
}

TEST(CubicSegment, SplitsIntoFourQuadratics) {
  CubicSegment cubic(0, 4, 4, 4, 4, 0);
  std::string pieces;
  // The pieces end at t = 0.25, 0.5, 0.75 and 1. At t = 0.5 the cubic gives x = 0.375*4 + 0.125*4
  // = 2 and y = 0.375*4 + 0.375*4 = 3, the end of the second piece.
  for (auto& q : cubic.toQuadratics(0, 0))
    pieces +=
        "(" + Recorder::n(q->cx) + "," + Recorder::n(q->cy) + ";" + Recorder::n(q->x) + "," + Recorder::n(q->y) + ")";
  EXPECT_EQ(pieces, "(0,1.5;0.625,2.25)(1.25,3;2,3)(2.75,3;3.375,2.25)(4,1.5;4,0)");
  EXPECT_EQ(cubic.prevCX(), 4);
  EXPECT_EQ(cubic.Interp(2, 4, 0.25), 2.5);

  // A straight cubic stays on its line.
  CubicSegment straight(1, 1, 2, 2, 3, 3);
  for (auto& q : straight.toQuadratics(0, 0)) {
    EXPECT_DOUBLE_EQ(q->cx, q->cy);
    EXPECT_DOUBLE_EQ(q->x, q->y);
  }

  // toGfx gives the same pieces on mapped points.
  RenderContext c(std::make_shared<Matrix>(1, 0, 0, 1, 10, 0));
  // A cubic stores no start point and takes it from the context, so this move has to come first;
  // it puts the start at the mapped (10,0). Its own output goes to a throwaway recorder.
  MoveSegment(0, 0).toGfx(*std::make_shared<Recorder>(), c);
  EXPECT_EQ(draw(cubic, c),
            "curveTo(10,1.5,10.625,2.25) curveTo(11.25,3,12,3) curveTo(12.75,3,13.375,2.25) curveTo(14,1.5,14,0)");
}

TEST(ArcSegment, HandlesDegenerateArcs) {
  RenderContext c(std::make_shared<Matrix>());
  c.setLast(5, 5);
  // Start and end coincide, so nothing is drawn and the context keeps its last point of 5.
  ArcSegment same(3, 3, 10, 10, 0, false, true, 3, 3);
  EXPECT_EQ(draw(same, c), "");
  EXPECT_EQ(c.lastX, 5);
  ArcSegment flat(0, 0, 0, 10, 0, false, true, 10, 0);
  EXPECT_EQ(draw(flat, c), "lineTo(10,0)");
  // Radii this small are treated like a zero radius: one straight line to the end point.
  ArcSegment tiny(0, 0, 0.01, 0.01, 0, false, true, 0.02, 0);
  EXPECT_EQ(draw(tiny, c), "lineTo(0.02,0)");
  ArcSegment negative(0, 0, -5, -5, 0, false, true, 10, 0);
  draw(negative, c);
  EXPECT_EQ(negative.rx, 5);
  EXPECT_EQ(negative.ry, 5);
}

TEST(ArcSegment, FollowsTheSweepDirectionAndNeverTurnsFully) {
  RenderContext c(std::make_shared<Matrix>());
  for (bool sweep : {true, false}) {
    for (bool large : {true, false}) {
      ArcSegment arc(10, 0, 10, 10, 0, large, sweep, -10, 0);
      Recorder r;
      arc.toGfx(r, c);
      auto pts = linePoints(r);
      // Stops the test before pts[0] and pts.back() are read from an empty list.
      ASSERT_GT(pts.size(), 10u);
      // Every point lies on the circle around the origin, the angles move
      // one way, and the arc ends exactly at the end point.
      double previous = std::atan2(pts[0].y, pts[0].x);
      double swept = 0;
      for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 10, 1e-6);
        double a = std::atan2(pts[i].y, pts[i].x);
        // remainder brings the difference into -pi to pi, so crossing the cut of atan2 does not
        // look like a jump: from 3.1 to -3.1 the raw -6.2 becomes about +0.08.
        double step = std::remainder(a - previous, 2 * std::numbers::pi);
        EXPECT_EQ(step > 0, sweep);
        swept += step;
        previous = a;
      }
      EXPECT_LT(std::abs(swept), 2 * std::numbers::pi);
      EXPECT_NEAR(pts.back().x, -10, 1e-9);
      EXPECT_NEAR(pts.back().y, 0, 1e-9);
      EXPECT_NEAR(pts.front().x, 10, 1e-9);
    }
  }
}

TEST(ArcSegment, RotatesTheEllipse) {
  RenderContext c(std::make_shared<Matrix>());
  ArcSegment arc(0, 0, 20, 10, 90, false, true, 0, 40);
  Recorder r;
  arc.toGfx(r, c);
  double maxX = 0;
  for (auto p : linePoints(r)) maxX = std::max(maxX, std::abs(p.x));
  // Turned by 90 degrees, the radius of 20 runs along y and spans the chord of 40, which leaves 10
  // as the half width. The tolerance is there because the lines only sample the curve.
  EXPECT_NEAR(maxX, 10, 0.05);
}

TEST(ArcSegment, GrowsRadiiThatCannotReachTheEnd) {
  // Radius 1 cannot span (0, 0) to (10, 0): the circle grows to radius 5
  // instead of drawing a small circle in the middle and jumping to the ends.
  RenderContext c(std::make_shared<Matrix>());
  ArcSegment arc(0, 0, 1, 1, 0, false, true, 10, 0);
  Recorder r;
  arc.toGfx(r, c);
  auto pts = linePoints(r);
  ASSERT_GT(pts.size(), 3u);
  EXPECT_NEAR(pts.front().x, 0, 1e-9);
  for (auto p : pts) EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-6);
  EXPECT_EQ(r.log.back(), "lineTo(10,0)");
  // The growth is worked out while drawing and is not written back to the segment.
  EXPECT_EQ(arc.rx, 1);
}

TEST(ArcSegment, BoundsTheNumberOfLines) {
  RenderContext c(std::make_shared<Matrix>(1e9, 0, 0, 1e9, 0, 0));
  ArcSegment huge(0, 0, 1e12, 1e12, 0, true, true, 1, 0);
  Recorder r;
  huge.toGfx(r, c);
  EXPECT_LE(r.log.size(), static_cast<std::size_t>(ArcSegment::MAX_STEPS));
  EXPECT_EQ(r.log.back(), "lineTo(1000000000,0)");

  // A NaN radius must still end in a single command and not in an endless or empty drawing.
  ArcSegment nan(0, 0, NAN, 5, 0, false, true, 1, 0);
  Recorder rn;
  nan.toGfx(rn, c);
  EXPECT_EQ(rn.log.size(), 1u);
}

TEST(PathSegment, DrawsByNameAndNeedsASink) {
  auto seg = std::make_shared<DrawSegment>(1, 2);
  auto rec = std::make_shared<Recorder>();
  rt::Dynamic d = rt::Dynamic::fromObject(seg);
  d.get("toGfx")(rt::Dynamic::fromObject(std::static_pointer_cast<rt::Object>(rec)),
                 rt::Dynamic::fromObject(std::make_shared<RenderContext>(std::make_shared<Matrix>())));
  EXPECT_EQ(rec->joined(), "lineTo(1,2)");
  // The sink argument is null here, which has to surface as the runtime's error and not as a
  // crash.
  EXPECT_EQ(qntest::errorOf([&] { d.get("toGfx")(nullptr, nullptr); }), "Null Object Reference");
  EXPECT_EQ(rt::ClassInfo::byName("format.svg.PathSegment")->findStatic("ARC")->get(nullptr).asInt(), 5);
}
