#pragma once

#include "hlua/Listed.h"
#include "q3d/stereo/StereoView3D.h"

namespace hlua {

class LuaStereoView3D final : public ListedView<LuaStereoView3D, q3d::stereo::StereoView3D> {
  QN_OBJECT(LuaStereoView3D)
 public:
  using ListedView::ListedView;
  static List& viewStereo3DList();
  static List& listOf() { return viewStereo3DList(); }
};

}  // namespace hlua
