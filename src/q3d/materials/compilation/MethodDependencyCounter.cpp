/*
 * Tallies which shared inputs the shading methods and lights will read, so that registers can be
 * reserved for the right number of readers. A round starts with reset, includes each method once,
 * and ends with the world-space additions, which depend on the counts and lights gathered before
 * them.
 */
#include "q3d/materials/compilation/MethodDependencyCounter.h"

#include "q3d/materials/LightSources.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

void MethodDependencyCounter::reset() {
  _projectionDependencies = _normalDependencies = _viewDirDependencies = _uvDependencies = 0;
  _secondaryUVDependencies = _globalPosDependencies = _tangentDependencies = 0;
  _usesGlobalPosFragment = false;
}

void MethodDependencyCounter::includeMethodVO(const methods::MethodVO& vo) {
  if (vo.needsProjection) ++_projectionDependencies;
  // The two position flags add one usage between them, because they share one register. A method
  // that sets both raises the count by 1, not 2, and also marks fragment use, which stays set
  // until reset.
  if (vo.needsGlobalVertexPos || vo.needsGlobalFragmentPos) {
    ++_globalPosDependencies;
    if (vo.needsGlobalFragmentPos) _usesGlobalPosFragment = true;
  }
  if (vo.needsNormals) ++_normalDependencies;
  if (vo.needsTangents) ++_tangentDependencies;
  if (vo.needsView) ++_viewDirDependencies;
  if (vo.needsUV) ++_uvDependencies;
  if (vo.needsSecondaryUV) ++_secondaryUVDependencies;
}

void MethodDependencyCounter::setPositionedLights(int numPointLights, int lightSourceMask) {
  _numPointLights = numPointLights;
  _lightSourceMask = lightSourceMask;
}

// Call this after the methods are included and the lights set, since it reads both. Each group
// adds a single usage: three view-dependent methods and four point lights with the light bit set
// add 2, not 7.
void MethodDependencyCounter::addWorldSpaceDependencies(bool fragmentLights) {
  if (_viewDirDependencies > 0) ++_globalPosDependencies;
  if (_numPointLights > 0 && (_lightSourceMask & LightSources::LIGHTS) == 1) {
    ++_globalPosDependencies;
    if (fragmentLights) _usesGlobalPosFragment = true;
  }
}

QN_REGISTER_CLASS(MethodDependencyCounter, "q3d.materials.compilation.MethodDependencyCounter", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using M = MethodDependencyCounter;
  c.ctor<>();
  c.method("reset", &M::reset);
  // Wrapped by hand because the method takes a reference, while dynamic callers pass a shared
  // pointer that must be dereferenced first.
  c.methodFn("includeMethodVO", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<M*>(o)->includeMethodVO(rt::deref(rt::argAt<methods::MethodVOPtr>(a, 0)));
    return rt::Dynamic();
  });
  c.method("setPositionedLights", &M::setPositionedLights);
  c.method("addWorldSpaceDependencies", &M::addWorldSpaceDependencies);
  c.prop("projectionDependencies", &M::get_projectionDependencies);
  c.prop("normalDependencies", &M::get_normalDependencies);
  c.prop("viewDirDependencies", &M::get_viewDirDependencies);
  c.prop("uvDependencies", &M::get_uvDependencies);
  c.prop("secondaryUVDependencies", &M::get_secondaryUVDependencies);
  c.prop("globalPosDependencies", &M::get_globalPosDependencies);
  c.prop("tangentDependencies", &M::get_tangentDependencies);
  c.prop("usesGlobalPosFragment", &M::get_usesGlobalPosFragment);
  c.prop("_numPointLights", &M::get_numPointLights);
  c.prop("_lightSourceMask", &M::get_lightSourceMask);
}

}  // namespace q3d::materials::compilation
