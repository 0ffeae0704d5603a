/*
 * Widens line segments in view space, so the model-to-view matrix and the projection are uploaded
 * apart instead of as one product. activate comes first and loads vertex registers 5 to 7, shared
 * by the draws that follow; render fills registers 0 to 3 and 8 to 11 and draws each batch, and
 * deactivate unbinds the streams. The register numbers in these calls and in the program text have
 * to change together.
 */
#include "q3d/materials/passes/SegmentPass.h"

#include <algorithm>

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/primitives/data/Segment.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

const std::vector<double> SegmentPass::ONE_VECTOR = {1, 1, 1, 1};
// A dot product with this yields −z in view space; its zero x is what the program compares the
// depth difference with.
const std::vector<double> SegmentPass::FRONT_VECTOR = {0, 0, -1, 0};

SegmentPass::SegmentPass(double thickness)
    : MaterialPassBase(false), _constants{0, 1.0 / 255, 0, 0}, _calcMatrix(std::make_shared<nme::geom::Matrix3D>()),
      _projection(std::make_shared<nme::geom::Matrix3D>()), _thickness(thickness) {}

// With near 20, z0 10 and z1 110, t is 10 / 100 = 0.1; for equal depths seq adds 1 to the divisor,
// which would otherwise be zero. The slt result and its complement pick the moved or the original
// start without a branch. The cross product of segment direction and view ray gives the sideways
// axis, and va2.x the side and width. Scaling that offset by the vertex's depth cancels the later
// perspective divide.
std::string SegmentPass::getVertexCode() {
  // View space looks along +z: a start point nearer than the near plane is
  // moved along the segment onto that plane, t = (near − z0) / (z1 − z0).
  return "m44 vt0, va0, vc8           \n"
         "m44 vt1, va1, vc8          \n"
         "sub vt2, vt1, vt0          \n"
         "slt vt5.x, vt0.z, vc7.z            \n"
         "sub vt5.y, vc5.x, vt5.x            \n"
         "sub vt4.x, vc7.z, vt0.z            \n"
         "sub vt4.y, vt1.z, vt0.z            \n"
         "seq vt4.z, vt4.y, vc6.x         \n"
         "add vt4.y, vt4.y, vt4.z            \n"
         "div vt4.z, vt4.x, vt4.y            \n"
         "mul vt4.xyz, vt4.zzz, vt2.xyz  \n"
         "add vt3.xyz, vt0.xyz, vt4.xyz  \n"
         "mov vt3.w, vc5.x           \n"
         "mul vt0, vt0, vt5.yyyy         \n"
         "mul vt3, vt3, vt5.xxxx         \n"
         "add vt0, vt0, vt3              \n"
         "sub vt2, vt1, vt0          \n"
         "nrm vt2.xyz, vt2.xyz           \n"
         "nrm vt5.xyz, vt0.xyz           \n"
         "mov vt5.w, vc5.x               \n"
         "crs vt3.xyz, vt2, vt5          \n"
         "nrm vt3.xyz, vt3.xyz           \n"
         "mul vt3.xyz, vt3.xyz, va2.xxx  \n"
         "mov vt3.w, vc5.x           \n"
         "dp3 vt4.x, vt0, vc6            \n"
         "mul vt4.x, vt4.x, vc7.x            \n"
         "mul vt3.xyz, vt3.xyz, vt4.xxx  \n"
         "add vt0.xyz, vt0.xyz, vt3.xyz  \n"
         "m44 op, vt0, vc0           \n"
         "mov v0, va3                \n";
}

std::string SegmentPass::getFragmentCode(const std::string&) { return "mov oc, v0\n"; }

void SegmentPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  MaterialPassBase::activate(stage3DProxy, camera);
  // The thickness becomes a fraction of the shorter side of the scissor rectangle, or of the whole
  // view when none is set: 1.25 at 800 by 600 gives 1.25 / 600, about 0.0021.
  if (const auto& rect = stage3DProxy->get_scissorRect())
    _constants[0] = _thickness / std::min(rect->width, rect->height);
  else
    _constants[0] = _thickness / std::min(stage3DProxy->get_width(), stage3DProxy->get_height());
  auto& lens = rt::deref(rt::deref(camera).get_lens());
  // Lands in vc7.z, the depth that start points are tested against.
  _constants[2] = lens.get_near();
  using nme::display3D::Context3DProgramType;
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 5, ONE_VECTOR);
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 6, FRONT_VECTOR);
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 7, _constants);
}

void SegmentPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy,
                         const Camera3DPtr& camera, const nme::geom::Matrix3DPtr& viewProjection) {
  auto* set = dynamic_cast<entities::SegmentSet*>(&rt::deref(renderable));
  if (!set) rt::throwInvalidCast();
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  auto& cam = rt::deref(camera);
  // Model to world first, then world to view; the order of the two matters.
  _calcMatrix->copyFrom(rt::deref(set->get_sourceEntity()).get_sceneTransform());
  _calcMatrix->append(cam.get_inverseSceneTransform());
  if (!set->get_hasData()) return;
  // The projection the renderer draws with, which may scale the lens's into
  // part of a render texture: the view-projection with the view taken off.
  _projection->copyFrom(cam.get_sceneTransform());
  _projection->append(viewProjection);
  context.setProgramConstantsFromMatrix(nme::display3D::Context3DProgramType::VERTEX, 0, _projection, true);
  // One draw a batch; a batch left empty draws nothing.
  for (int i = 0; i < set->get_subSetCount(); ++i) {
    // Has to come before the triangle count and index buffer are asked for, as neither of those
    // calls takes a batch number.
    set->activateVertexBuffer(i, stage3DProxy);
    if (set->get_numTriangles() < 1) continue;
    context.setProgramConstantsFromMatrix(nme::display3D::Context3DProgramType::VERTEX, 8, _calcMatrix, true);
    stage3DProxy->drawTriangles(set->getIndexBuffer(stage3DProxy), 0, set->get_numTriangles());
  }
}

void SegmentPass::deactivate(const Stage3DProxyPtr& stage3DProxy) {
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  // These are the streams the program reads as va0 to va3.
  for (int i = 0; i < 4; ++i) context.setVertexBufferAt(i, nullptr);
}

QN_REGISTER_CLASS(SegmentPass, "q3d.materials.passes.SegmentPass", MaterialPassBase) {
  c.ctor<double>(SegmentPass::DEFAULT_THICKNESS);
  c.field("_constants", &SegmentPass::_constants);
  // Bound with a getter alone: the thickness is fixed at construction.
  c.prop("thickness", &SegmentPass::get_thickness);
  c.staticField("FRONT_VECTOR", static_cast<const decltype(SegmentPass::FRONT_VECTOR)*>(&SegmentPass::FRONT_VECTOR));
  c.staticField("ONE_VECTOR", static_cast<const decltype(SegmentPass::ONE_VECTOR)*>(&SegmentPass::ONE_VECTOR));
}

}  // namespace q3d::materials::passes
