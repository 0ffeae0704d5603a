/*
 * Keeps a wireframe's segments in step with its shape, lazily. invalidateGeometry sets the flag,
 * updateBounds sees it and calls updateGeometry, and that runs the derived buildGeometry, which
 * reports each edge to updateOrAddSegment. The _placed counter links the two ends: it tells
 * updateGeometry how many segments the new shape uses. Colour and thickness skip this path and go
 * straight to the segments.
 */
#include "q3d/primitives/WireframePrimitiveBase.h"

#include <cstdio>
#include <string>

#include "nme/errors/Error.h"
#include "q3d/bounds/BoundingVolumeBase.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/primitives/LineSegment.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::primitives {

WireframePrimitiveBase::WireframePrimitiveBase(int color, double thickness)
    : _color(color), _thickness(thickness <= 0 ? 1 : thickness) {
  set_mouseChildren(false);
  set_mouseEnabled(false);
}

int WireframePrimitiveBase::set_color(int v) {
  // Stored as well as applied, because later builds pass _color to each segment they place.
  _color = v;
  for (const auto& ref : _segments) {
    ref->segment->set_endColor(v);
    ref->segment->set_startColor(v);
  }
  return v;
}

double WireframePrimitiveBase::set_thickness(double v) {
  _thickness = v;
  for (const auto& ref : _segments) ref->segment->set_thickness(v);
  return v;
}

void WireframePrimitiveBase::updateOrAddSegment(int index, const nme::geom::Vector3DPtr& startPtr,
                                                const nme::geom::Vector3DPtr& endPtr) {
  const auto& start = rt::deref(startPtr);
  const auto& end = rt::deref(endPtr);
  // Counts refitted and added segments alike, so the total is the size of the new shape.
  ++_placed;
  if (auto segment = getSegment(index)) {
    auto& s = rt::deref(segment->get_start());
    auto& e = rt::deref(segment->get_end());
    // Coordinates are written into the segment's own points, never the pointers, so the caller may
    // reuse its vectors.
    s.x = start.x;
    s.y = start.y;
    s.z = start.z;
    e.x = end.x;
    e.y = end.y;
    e.z = end.z;
    segment->updateSegment(segment->get_start(), segment->get_end(), nullptr, _color, _color, _thickness);
  } else {
    // Cloned for the same reason: a kept pointer would move with the caller's next edge.
    addSegment(std::make_shared<LineSegment>(start.clone(), end.clone(), _color, _color, _thickness));
  }
}

void WireframePrimitiveBase::removeAllSegments() { SegmentSet::removeAllSegments(); }

void WireframePrimitiveBase::buildGeometry() { errors::AbstractMethodError::raise(); }

void WireframePrimitiveBase::requireSegmentCount(const char* shape, double count) {
  // A count equal to the limit still passes.
  if (count <= MAX_SEGMENTS) return;
  char text[96];
  // The %.15g prints large whole counts in full, as 4194304, where a plain %g would shorten them
  // to an exponent.
  std::snprintf(text, sizeof text, " would need %.15g segments; a wireframe holds at most %.15g", count, MAX_SEGMENTS);
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(shape + std::string(text)));
}

void WireframePrimitiveBase::invalidateGeometry() {
  _geomDirty = true;
  // Needed for the rebuild and not just the box: updateBounds is where the stale flag is acted on.
  invalidateBounds();
}

void WireframePrimitiveBase::updateGeometry() {
  // Reset before the build counts up again. Trimming then goes from the highest number down, so
  // the numbers of the kept segments do not shift.
  _placed = 0;
  buildGeometry();
  while (get_segmentCount() > _placed) removeSegmentByIndex(get_segmentCount() - 1);
  // Cleared last, so a build that raises an error leaves the shape marked stale.
  _geomDirty = false;
}

void WireframePrimitiveBase::updateBounds() {
  // Must come first, since the bounds are to fit the new segments and not the old ones.
  if (_geomDirty) updateGeometry();
  SegmentSet::updateBounds();
}

// Sets the flag to false without consulting the parent, so no ancestor setting can switch picking
// on here.
void WireframePrimitiveBase::updateMouseChildren() { _ancestorsAllowMouseEnabled = false; }

QN_REGISTER_CLASS(WireframePrimitiveBase, "q3d.primitives.WireframePrimitiveBase", entities::SegmentSet) {
  c.prop("color", &WireframePrimitiveBase::get_color, &WireframePrimitiveBase::set_color);
  c.prop("thickness", &WireframePrimitiveBase::get_thickness, &WireframePrimitiveBase::set_thickness);
  c.field("_geomDirty", &WireframePrimitiveBase::_geomDirty);
  c.method("updateOrAddSegment", &WireframePrimitiveBase::updateOrAddSegment);
  c.method("buildGeometry", &WireframePrimitiveBase::buildGeometry);
  c.method("invalidateGeometry", &WireframePrimitiveBase::invalidateGeometry);
  c.method("updateGeometry", &WireframePrimitiveBase::updateGeometry);
}

}  // namespace q3d::primitives
