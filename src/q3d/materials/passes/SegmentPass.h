#pragma once

#include "q3d/materials/passes/MaterialPassBase.h"

namespace q3d::materials::passes {

// Draws line segments as quads facing the viewer whose width on screen
// does not shrink with distance. Its renderable binds four streams: start
// point, end point, signed thickness and colour.
class SegmentPass : public MaterialPassBase {
  QN_OBJECT(SegmentPass)
 public:
  static const std::vector<double> ONE_VECTOR;
  static const std::vector<double> FRONT_VECTOR;

  static constexpr double DEFAULT_THICKNESS = 1.25;  // the binding's default too

  explicit SegmentPass(double thickness = DEFAULT_THICKNESS);

  double get_thickness() const { return _thickness; }

  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  std::string getVertexCode() override;
  std::string getFragmentCode(const std::string& fragmentAnimatorCode) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;
  void deactivate(const Stage3DProxyPtr& stage3DProxy) override;

  std::vector<double> _constants;

 private:
  nme::geom::Matrix3DPtr _calcMatrix;
  nme::geom::Matrix3DPtr _projection;
  double _thickness;
};

}  // namespace q3d::materials::passes
