/*
 * Keeps the ends, colours and thickness of a line in the form its set reads back: half the
 * thickness, and each colour split into red, green and blue fractions. The property setters and
 * updateSegment store first and then go through notify, which hands the segment to the set holding
 * it. With no set the values are just kept.
 */
#include "q3d/primitives/data/Segment.h"

#include "q3d/entities/SegmentSet.h"
#include "rt/Bind.h"

namespace q3d::primitives::data {

namespace {
// Picks one byte out of the packed colour and scales it to 0..1: for 0x333333 each byte is 0x33 =
// 51, giving 0.2.
double channel(int color, int shift) { return ((color >> shift) & 0xFF) / 255.0; }
}  // namespace

// Stores half the thickness, so 1 is kept as 0.5 and get_thickness doubles it back. Nothing is
// notified, as no set holds the segment yet.
Segment::Segment(const Vector3DPtr& start, const Vector3DPtr& end, const Vector3DPtr&, int startColor, int endColor,
                 double thickness)
    : _thickness(thickness * 0.5), _start(start), _end(end) {
  splitStart(startColor);
  splitEnd(endColor);
}

void Segment::splitStart(int color) {
  _startColor = color;
  _startR = channel(color, 16);
  _startG = channel(color, 8);
  _startB = channel(color, 0);
}

void Segment::splitEnd(int color) {
  _endColor = color;
  _endR = channel(color, 16);
  _endG = channel(color, 8);
  _endB = channel(color, 0);
}

void Segment::notify() {
  // shared_from_this needs the segment to be owned by a shared_ptr, so segments are made with
  // make_shared or the like before joining a set.
  if (_segmentsBase) _segmentsBase->updateSegment(std::static_pointer_cast<Segment>(shared_from_this()));
}

void Segment::updateSegment(const Vector3DPtr& start, const Vector3DPtr& end, const Vector3DPtr&, int startColor,
                            int endColor, double thickness) {
  _start = start;
  _end = end;
  // The channels depend on the packed colour alone, so an equal colour leaves them valid.
  if (startColor != _startColor) splitStart(startColor);
  if (endColor != _endColor) splitEnd(endColor);
  _thickness = thickness * 0.5;
  // Comes last, so the set reads the new values together.
  notify();
}

// Does not notify, so this call asks for no rewrite from the null points.
void Segment::dispose() {
  _start.reset();
  _end.reset();
}

Segment::Vector3DPtr Segment::set_start(const Vector3DPtr& v) {
  _start = v;
  notify();
  return v;
}

Segment::Vector3DPtr Segment::set_end(const Vector3DPtr& v) {
  _end = v;
  notify();
  return v;
}

double Segment::set_thickness(double v) {
  _thickness = v * 0.5;
  notify();
  return v;
}

int Segment::set_startColor(int v) {
  splitStart(v);
  notify();
  return v;
}

int Segment::set_endColor(int v) {
  splitEnd(v);
  notify();
  return v;
}

QN_REGISTER_CLASS(Segment, "q3d.primitives.data.Segment", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<Segment::Vector3DPtr, Segment::Vector3DPtr, Segment::Vector3DPtr, int, int, double>(
      rt::declared, rt::declared, rt::declared, Segment::DEFAULT_COLOR, Segment::DEFAULT_COLOR, rt::declared);
  c.prop("start", &Segment::get_start, &Segment::set_start);
  c.prop("end", &Segment::get_end, &Segment::set_end);
  c.prop("thickness", &Segment::get_thickness, &Segment::set_thickness);
  c.prop("startColor", &Segment::get_startColor, &Segment::set_startColor);
  c.prop("endColor", &Segment::get_endColor, &Segment::set_endColor);
  c.prop("index", &Segment::get_index, &Segment::set_index);
  c.prop("subSetIndex", &Segment::get_subSetIndex, &Segment::set_subSetIndex);
  // Without a set the property reads as an empty Dynamic.
  c.propFn("_segmentsBase", [](rt::Object* o) -> rt::Dynamic {
    auto* set = static_cast<Segment*>(o)->get_segmentsBase();
    return set ? rt::Dynamic::fromObject(set->shared_from_this()) : rt::Dynamic();
  });
  c.method("updateSegment", &Segment::updateSegment);
  c.method("update", &Segment::update);
  c.method("dispose", &Segment::dispose);
}

}  // namespace q3d::primitives::data
