#pragma once

#include "rt/Object.h"

namespace q3d::core::base {
class IRenderable;
}
namespace nme::geom {
class Matrix3D;
}

namespace q3d::core::data {

// One renderable of a frame's opaque or blended list, with the keys the
// sorter orders it by. Items belong to their collector's pool and are
// reused frame after frame without being cleared: whoever takes one
// writes every field it relies on.
struct RenderableListItem : rt::Object {
  QN_OBJECT(RenderableListItem)

 public:
  RenderableListItem* next = nullptr;
  base::IRenderable* renderable = nullptr;
  int materialId = 0;
  int renderOrderId = 0;
  double zIndex = 0;
  // The renderable's transform as the collecting camera sees it; owned by
  // the renderable.
  nme::geom::Matrix3D* renderSceneTransform = nullptr;
  bool cascaded = false;
};

}  // namespace q3d::core::data
