#pragma once

#include <memory>

#include "q3d/entities/SegmentSet.h"

namespace q3d::primitives {

// A segment set whose segments come from a few shape parameters, all of one
// colour and thickness. A shape change only marks the segments stale; they
// are rebuilt when the bounds are next needed (before the next frustum
// test), refitting the existing segments by number. Neither the shape nor
// anything under it is ever picked.
class WireframePrimitiveBase : public entities::SegmentSet {
  QN_OBJECT(WireframePrimitiveBase)
 public:
  // The defaults of every wireframe shape, which their bindings state by
  // these names too.
  static constexpr int DEFAULT_COLOR = 0xFFFFFF;
  static constexpr double DEFAULT_THICKNESS = 1;

  // A thickness of 0 or less becomes 1.
  explicit WireframePrimitiveBase(int color = DEFAULT_COLOR, double thickness = DEFAULT_THICKNESS);

  int get_color() const { return _color; }
  // Recolours the existing segments at once; no rebuild.
  int set_color(int v);
  double get_thickness() const { return _thickness; }
  double set_thickness(double v);

  // Makes segment number `index` run from start to end, adding it (under
  // the next number) when the set has none under that number. The points
  // are copied.
  void updateOrAddSegment(int index, const nme::geom::Vector3DPtr& start, const nme::geom::Vector3DPtr& end);
  void removeAllSegments() override;
  // The shape: one updateOrAddSegment for each segment, numbered from 0.
  virtual void buildGeometry();
  void invalidateGeometry();
  // Builds at once; segments left over from a larger shape go.
  void updateGeometry();
  void updateMouseChildren() override;

  // The most segments one wireframe shape builds: four vertices each, as
  // many vertices as a primitive holds.
  static constexpr double MAX_SEGMENTS = 4194304;  // 2^22
  // Refuses, with an nme Error naming the limit, a shape of more segments.
  static void requireSegmentCount(const char* shape, double count);

  bool _geomDirty = true;

 protected:
  void updateBounds() override;

  int _color;
  double _thickness;

 private:
  int _placed = 0;  // segments placed by the build in progress
};

using WireframePrimitiveBasePtr = std::shared_ptr<WireframePrimitiveBase>;

}  // namespace q3d::primitives
