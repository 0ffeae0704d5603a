#pragma once

#include <memory>

#include "q3d/materials/methods/MethodVO.h"

namespace q3d::materials::compilation {

// Counts, before any code is written, how many methods need each shared
// input; the compiler writes an input's code only when its count is above
// 0 and marks the temporary that holds it with that many usages.
class MethodDependencyCounter : public rt::Object {
  QN_OBJECT(MethodDependencyCounter)
 public:
  // Clears the counts; the positioned lights stay until the next setPositionedLights.
  void reset();
  void includeMethodVO(const methods::MethodVO& methodVO);
  void setPositionedLights(int numPointLights, int lightSourceMask);
  // The view-direction code and the point lights read the global position.
  void addWorldSpaceDependencies(bool fragmentLights);

  int get_projectionDependencies() const { return _projectionDependencies; }
  int get_normalDependencies() const { return _normalDependencies; }
  int get_viewDirDependencies() const { return _viewDirDependencies; }
  int get_uvDependencies() const { return _uvDependencies; }
  int get_secondaryUVDependencies() const { return _secondaryUVDependencies; }
  int get_globalPosDependencies() const { return _globalPosDependencies; }
  int get_tangentDependencies() const { return _tangentDependencies; }
  bool get_usesGlobalPosFragment() const { return _usesGlobalPosFragment; }
  int get_numPointLights() const { return _numPointLights; }
  int get_lightSourceMask() const { return _lightSourceMask; }

 private:
  int _projectionDependencies = 0;
  int _normalDependencies = 0;
  int _viewDirDependencies = 0;
  int _uvDependencies = 0;
  int _secondaryUVDependencies = 0;
  int _globalPosDependencies = 0;
  int _tangentDependencies = 0;
  bool _usesGlobalPosFragment = false;
  int _numPointLights = 0;
  int _lightSourceMask = 0;
};

using MethodDependencyCounterPtr = std::shared_ptr<MethodDependencyCounter>;

}  // namespace q3d::materials::compilation
