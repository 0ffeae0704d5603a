/*
 * Registers the enum's names, in declaration order; the static reference makes this happen at
 * start-up without any caller.
 */
#include "q3d/textures/Anisotropy.h"


namespace q3d::textures {

const rt::EnumInfo& AnisotropyInfo() {
  static const rt::EnumInfo info("q3d.textures.Anisotropy", {{"NONE"}, {"ANISOTROPIC2X"}, {"ANISOTROPIC4X"},
                                                             {"ANISOTROPIC8X"}, {"ANISOTROPIC16X"}});
  return info;
}
static const rt::EnumInfo& anisotropyRegistered = AnisotropyInfo();

}  // namespace q3d::textures
