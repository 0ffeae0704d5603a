#pragma once

#include "nme/display/Enums.h"

namespace q3d::textures {

// The anisotropic filtering a material asks of its texture samplers.
enum class Anisotropy { NONE, ANISOTROPIC2X, ANISOTROPIC4X, ANISOTROPIC8X, ANISOTROPIC16X };

}  // namespace q3d::textures

QN_NME_ENUM(q3d::textures, Anisotropy, q3d::textures::Anisotropy::ANISOTROPIC2X)
