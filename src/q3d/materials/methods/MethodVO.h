#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "q3d/textures/Anisotropy.h"
#include "rt/Object.h"

namespace q3d::materials::methods {

// The constant arrays of a pass, shared with the records of its methods,
// which write their values in place.
using ConstantData = std::shared_ptr<std::vector<double>>;

// Writes values from element index + offset of a constant array on, growing
// the array to fit; a negative index (a register the program does not use)
// writes nothing.
void putConstants(const ConstantData& data, int index, std::initializer_list<double> values, int offset = 0);

// The 8-bit channel of an RGB colour that starts at bit `shift` (16 red,
// 8 green, 0 blue), from 0 to 1.
inline double colorChannel(unsigned color, int shift) { return static_cast<double>((color >> shift) & 0xFF) / 255; }

// The compilation record of one method in one pass: the compiler copies the
// pass's sampling settings into it, the method declares what it needs, and
// code generation notes the registers the method later binds and fills.
class MethodVO : public rt::Object {
  QN_OBJECT(MethodVO)
 public:
  // Back to the state before a compilation; the constant arrays and the
  // secondary indices are kept.
  void reset();

  ConstantData vertexData;
  ConstantData fragmentData;
  int texturesIndex = 0;
  int secondaryTexturesIndex = 0;
  int vertexConstantsIndex = 0;
  int secondaryVertexConstantsIndex = 0;
  int fragmentConstantsIndex = 0;
  int secondaryFragmentConstantsIndex = 0;
  bool useMipmapping = false;
  bool useSmoothTextures = false;
  bool repeatTextures = false;
  std::optional<textures::Anisotropy> anisotropy;
  bool needsProjection = false;
  bool needsView = false;
  bool needsNormals = false;
  bool needsTangents = false;
  bool needsUV = false;
  bool needsSecondaryUV = false;
  bool needsGlobalVertexPos = false;
  bool needsGlobalFragmentPos = false;
  // The method's fragment code needs high precision whatever the program
  // asks for by default (texel fractions of a large depth map).
  bool needsHighPrecision = false;
  int numLights = 0;
  bool useLightFallOff = true;
  // Set by a pass whose program did not fit the registers: the method is to
  // take as few fragment constants as it can (see
  // ShadowMapMethodBase::canSpareConstants). Kept across compilations.
  bool spareConstants = false;
  // Set in a pass whose effects are blended over the picture of other
  // passes (a multi-pass material's effects pass): the alpha an effect
  // leaves is the share of the picture below that the effects take.
  bool shareInAlpha = false;
};

using MethodVOPtr = std::shared_ptr<MethodVO>;

}  // namespace q3d::materials::methods
