/*
 * Shows one entry at a time from parallel lists of textures. The lists are checked before the base
 * material is built, their first entries become the current maps, and swap later moves the current
 * maps to another index. The _TB members hold what is shown now, and the base setters pass it on
 * for drawing, so the two must be changed together. An empty normal or specular list means that
 * kind of map is left alone throughout.
 */
#include "q3d/materials/SpriteSheetMaterial.h"

#include "nme/errors/Error.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"

namespace q3d::materials {

namespace {
[[noreturn]] void fail(const char* message) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message));
}

// Bounds are checked while the index is still signed, so negative values are caught before the
// cast. With three entries, index 2 gives the last one, while -1 and 3 give null.
SinglePassMaterialBase::TexturePtr elementAt(const SpriteSheetMaterial::TextureList& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : nullptr;
}
}  // namespace

// Static and fed by parameters because the constructor calls it while initialising its base, when
// the list members do not exist yet. Four diffuses go with zero or four normals; three normals
// raise an error. Returning the front is valid only after the empty check.
SinglePassMaterialBase::TexturePtr SpriteSheetMaterial::checkLists(const TextureList& diffuses, const TextureList& normals,
                                                                   const TextureList& speculars) {
  if (diffuses.empty()) fail("you must pass at least one bitmapdata into diffuses param!");
  if (!normals.empty() && normals.size() != diffuses.size())
    fail("The amount of normals bitmapDatas must be same as the amount of diffuses param!");
  if (!speculars.empty() && speculars.size() != diffuses.size())
    fail("The amount of speculars bitmapDatas must be same as the amount of diffuses param!");
  return diffuses.front();
}

SpriteSheetMaterial::SpriteSheetMaterial(const TextureList& diffuses, const TextureList& normals,
                                         const TextureList& speculars, bool smooth, bool repeat, bool mipmap)
    : TextureMaterial(checkLists(diffuses, normals, speculars), smooth, repeat, mipmap),
      _diffuses(diffuses),
      _normals(normals),
      _speculars(speculars) {
  initTextures();
  if (_TBNormal) set_normalMap(_TBNormal);
  if (_TBSpecular) set_specularMap(_TBSpecular);
}

// Repeats the check on the members, which are public and may have been replaced since
// construction. It only resets the _TB members and the index; handing the textures to the base
// setters is left to the caller, as the constructor does.
void SpriteSheetMaterial::initTextures() {
  checkLists(_diffuses, _normals, _speculars);
  _TBDiffuse = _diffuses.front();
  _TBNormal = _normals.empty() ? nullptr : _normals.front();
  _TBSpecular = _speculars.empty() ? nullptr : _speculars.front();
  _currentMapID = 0;
}

bool SpriteSheetMaterial::swap(int mapID) {
  // The index alone decides whether there is work, so a list replaced in the meantime is not
  // picked up by swapping to the index already shown.
  if (_currentMapID == mapID) return false;
  _currentMapID = mapID;
  _TBDiffuse = elementAt(_diffuses, mapID);
  set_texture(_TBDiffuse);
  // Whether the maps take part follows the lists, so that a frame without
  // a map does not stop later frames from showing theirs.
  if (!_normals.empty()) {
    _TBNormal = elementAt(_normals, mapID);
    set_normalMap(_TBNormal);
  }
  if (!_speculars.empty()) {
    _TBSpecular = elementAt(_speculars, mapID);
    set_specularMap(_TBSpecular);
  }
  return true;
}

QN_REGISTER_CLASS(SpriteSheetMaterial, "q3d.materials.SpriteSheetMaterial", TextureMaterial) {
  using L = SpriteSheetMaterial::TextureList;
  // The three defaults belong to the trailing booleans; the three lists have none, as in the C++
  // constructor.
  c.ctor<L, L, L, bool, bool, bool>(SpriteSheetMaterial::DEFAULT_SMOOTH, rt::declared, rt::declared);
  c.field("_currentMapID", &SpriteSheetMaterial::_currentMapID);
  c.method("initTextures", &SpriteSheetMaterial::initTextures);
  c.method("swap", &SpriteSheetMaterial::swap);
  c.prop("_TBDiffuse", [](const SpriteSheetMaterial* o) -> const auto& { return o->_TBDiffuse; });
  c.prop("_TBNormal", [](const SpriteSheetMaterial* o) -> const auto& { return o->_TBNormal; });
  c.prop("_TBSpecular", [](const SpriteSheetMaterial* o) -> const auto& { return o->_TBSpecular; });
  c.prop("_diffuses", [](const SpriteSheetMaterial* o) -> const auto& { return o->_diffuses; });
  c.prop("_normals", [](const SpriteSheetMaterial* o) -> const auto& { return o->_normals; });
  c.prop("_speculars", [](const SpriteSheetMaterial* o) -> const auto& { return o->_speculars; });
}

}  // namespace q3d::materials
