#pragma once

#include <vector>

#include "q3d/materials/TextureMaterial.h"

namespace q3d::materials {

// A texture material whose frames are spread over several sheets: one
// diffuse texture (and optionally one normal and one specular map) per
// map index, one index shown at a time.
class SpriteSheetMaterial : public TextureMaterial {
  QN_OBJECT(SpriteSheetMaterial)
 public:
  using TextureList = std::vector<TexturePtr>;

  static constexpr bool DEFAULT_SMOOTH = true;

  SpriteSheetMaterial(const TextureList& diffuses, const TextureList& normals, const TextureList& speculars,
                      bool smooth = DEFAULT_SMOOTH, bool repeat = false, bool mipmap = true);

  void initTextures();
  bool swap(int mapID = 0);

  TextureList _diffuses;
  TextureList _normals;
  TextureList _speculars;
  TexturePtr _TBDiffuse;
  TexturePtr _TBNormal;
  TexturePtr _TBSpecular;
  int _currentMapID = 0;

 private:
  // Checks the lists before any pass is made; gives the first diffuse texture.
  static TexturePtr checkLists(const TextureList& diffuses, const TextureList& normals, const TextureList& speculars);
};

}  // namespace q3d::materials
