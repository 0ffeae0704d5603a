#pragma once

#include <cstdint>
#include <memory>

#include "nme/geom/Vector3D.h"
#include "rt/Object.h"

namespace q3d::entities {
class SegmentSet;
}

namespace q3d::primitives::data {

// One straight line of a segment set: two end points (held by reference,
// so a caller may move one in place and then call update), a colour at
// each end and a thickness. While a set holds it, every change made
// through its setters has the set rewrite the segment's vertices at once.
class Segment : public rt::Object {
  QN_OBJECT(Segment)
 public:
  using Vector3DPtr = nme::geom::Vector3DPtr;

  // The anchor is accepted and ignored.
  static constexpr int DEFAULT_COLOR = 0x333333;  // startColor and endColor

  Segment(const Vector3DPtr& start = nullptr, const Vector3DPtr& end = nullptr, const Vector3DPtr& anchor = nullptr,
          int startColor = DEFAULT_COLOR, int endColor = DEFAULT_COLOR, double thickness = 1);

  // Refits the segment: points, colours (split only when they change) and
  // thickness, then notifies the set once.
  void updateSegment(const Vector3DPtr& start, const Vector3DPtr& end, const Vector3DPtr& anchor,
                     int startColor = 0x333333, int endColor = 0x333333, double thickness = 1);
  // Has the set rewrite the segment, after its points were moved in place.
  void update() { notify(); }
  // Drops both points; the segment stays in its set.
  void dispose();

  const Vector3DPtr& get_start() const { return _start; }
  Vector3DPtr set_start(const Vector3DPtr& v);
  const Vector3DPtr& get_end() const { return _end; }
  Vector3DPtr set_end(const Vector3DPtr& v);
  double get_thickness() const { return _thickness * 2; }
  double set_thickness(double v);
  int get_startColor() const { return _startColor; }
  int set_startColor(int v);
  int get_endColor() const { return _endColor; }
  int set_endColor(int v);
  int get_index() const { return _index; }
  int set_index(int v) { return _index = v; }
  int get_subSetIndex() const { return _subSetIndex; }
  int set_subSetIndex(int v) { return _subSetIndex = v; }
  entities::SegmentSet* get_segmentsBase() const { return _segmentsBase; }
  // The set that holds the segment, or none; only sets call it.
  void set_segmentsBase(entities::SegmentSet* set) { _segmentsBase = set; }

  double startR() const { return _startR; }
  double startG() const { return _startG; }
  double startB() const { return _startB; }
  double endR() const { return _endR; }
  double endG() const { return _endG; }
  double endB() const { return _endB; }

 private:
  void notify();
  void splitStart(int color);
  void splitEnd(int color);

  entities::SegmentSet* _segmentsBase = nullptr;  // cleared by the set when it lets go
  double _thickness;                              // half the thickness
  Vector3DPtr _start;
  Vector3DPtr _end;
  double _startR = 0, _startG = 0, _startB = 0;
  double _endR = 0, _endG = 0, _endB = 0;
  int _index = -1;  // first number of the segment's block in its sub-set
  int _subSetIndex = -1;
  int _startColor = 0;
  int _endColor = 0;
};

using SegmentPtr = std::shared_ptr<Segment>;

}  // namespace q3d::primitives::data
