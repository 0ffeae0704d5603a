#include "q3d/animators/IAnimationSet.h"

#include "rt/Bind.h"

namespace q3d::animators {

// Without animation code the attributes pass through unchanged.
std::string IAnimationSet::getAGALVertexCode(materials::passes::MaterialPassBase*, const std::vector<std::string>& source,
                                             const std::vector<std::string>& target, const std::string&) {
  std::string code;
  for (std::size_t i = 0; i < source.size() && i < target.size(); ++i) code += "mov " + target[i] + ", " + source[i] + "\n";
  return code;
}

std::string IAnimationSet::getAGALFragmentCode(materials::passes::MaterialPassBase*, const std::string&, const std::string&) {
  return std::string();
}

std::string IAnimationSet::getAGALUVCode(materials::passes::MaterialPassBase*, const std::string& UVSource,
                                         const std::string& UVTarget) {
  return "mov " + UVTarget + "," + UVSource + "\n";
}

QN_REGISTER_CLASS(IAnimationSet, "q3d.animators.IAnimationSet", rt::Object) {
  c.ctor<>();
  c.prop("usesCPU", &IAnimationSet::get_usesCPU);
  c.method("resetGPUCompatibility", &IAnimationSet::resetGPUCompatibility);
}

}  // namespace q3d::animators
