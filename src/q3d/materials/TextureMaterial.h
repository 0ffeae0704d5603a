/*
 * Adds texture, animation and alpha accessors to the single-pass base without data members of its
 * own; the getters read through the screen pass.
 */
#pragma once

#include "q3d/materials/SinglePassMaterialBase.h"

namespace q3d::materials {

// A single-pass material coloured by a 2D texture.
class TextureMaterial : public SinglePassMaterialBase {
  QN_OBJECT(TextureMaterial)
 public:
  static constexpr bool DEFAULT_SMOOTH = true;
  static constexpr bool DEFAULT_MIPMAP = true;

  // With every argument defaulted this is also the default constructor; explicit stops a texture
  // pointer from silently converting into a material.
  explicit TextureMaterial(const TexturePtr& texture = nullptr, bool smooth = DEFAULT_SMOOTH, bool repeat = false,
                           bool mipmap = DEFAULT_MIPMAP, Anisotropy anisotropy = Anisotropy::ANISOTROPIC2X);

  TexturePtr get_texture() const;
  TexturePtr set_texture(const TexturePtr& value);
  TexturePtr get_ambientTexture() const;
  TexturePtr set_ambientTexture(const TexturePtr& value);
  bool get_animateUVs() const;
  bool set_animateUVs(bool value);
  bool get_animateUVs2() const;
  bool set_animateUVs2(bool value);
  double get_alpha() const;
  // Returns the value after clamping to 0..1, which can differ from the argument.
  double set_alpha(double value);
};

using TextureMaterialPtr = std::shared_ptr<TextureMaterial>;

}  // namespace q3d::materials
