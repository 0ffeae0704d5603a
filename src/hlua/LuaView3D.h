#pragma once

#include "hlua/Listed.h"
#include "q3d/containers/View3D.h"

namespace hlua {

class LuaView3D final : public ListedView<LuaView3D, q3d::containers::View3D> {
  QN_OBJECT(LuaView3D)
 public:
  using ListedView::ListedView;
  static List& view3DList();
  static List& listOf() { return view3DList(); }
};

}  // namespace hlua
