#pragma once

#include "q3d/core/base/SubGeometryBase.h"

namespace q3d::core::base {

// The one view of a batch of triangles that the geometry, its events, the
// sub-meshes and the rest of the engine have. Every sub-geometry layout
// derives from SubGeometryBase, which declares the whole interface (the
// parts only a layout can answer are abstract there), so the base is the
// interface type.
using ISubGeometry = SubGeometryBase;
using ISubGeometryPtr = SubGeometryBasePtr;

}  // namespace q3d::core::base
