/*
 * Builds a two-sided material around a single segment pass, which is added to the pass list and
 * then pointed back at its material.
 */
#include "q3d/materials/SegmentMaterial.h"

#include "q3d/materials/passes/SegmentPass.h"
#include "rt/Bind.h"

namespace q3d::materials {

SegmentMaterial::SegmentMaterial(double thickness) {
  set_bothSides(true);
  _screenPass = std::make_shared<passes::SegmentPass>(thickness);
  addPass(_screenPass);
  _screenPass->set_material(this);
}

QN_REGISTER_CLASS(SegmentMaterial, "q3d.materials.SegmentMaterial", MaterialBase) {
  c.ctor<double>(SegmentMaterial::DEFAULT_THICKNESS);
  c.field("_screenPass", &SegmentMaterial::_screenPass, rt::notNull);
}

}  // namespace q3d::materials
