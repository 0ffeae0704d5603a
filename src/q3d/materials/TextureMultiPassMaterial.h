#pragma once

#include "q3d/materials/MultiPassMaterialBase.h"

namespace q3d::materials {

// A multi-pass material coloured by a texture, with an optional ambient
// texture and texture-coordinate animation in its effects pass.
class TextureMultiPassMaterial : public MultiPassMaterialBase {
  QN_OBJECT(TextureMultiPassMaterial)
 public:
  static constexpr bool DEFAULT_SMOOTH = true;
  static constexpr bool DEFAULT_MIPMAP = true;

  explicit TextureMultiPassMaterial(const TexturePtr& texture = nullptr, bool smooth = DEFAULT_SMOOTH,
                                    bool repeat = false, bool mipmap = DEFAULT_MIPMAP,
                                    Anisotropy anisotropy = Anisotropy::ANISOTROPIC2X);

  bool get_animateUVs() const { return _animateUVs; }
  bool set_animateUVs(bool value) { return _animateUVs = value; }
  TexturePtr get_texture() const;
  TexturePtr set_texture(const TexturePtr& value);
  TexturePtr get_ambientTexture() const;
  TexturePtr set_ambientTexture(const TexturePtr& value);

  void updateScreenPasses() override;

  bool _animateUVs = false;
};

}  // namespace q3d::materials
