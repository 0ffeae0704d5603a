#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nme/display3D/Context3D.h"
#include "nme/display3D/textures/TextureBase.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"
#include "q3d/library/assets/Asset3DType.h"
#include "q3d/library/assets/IAsset.h"
#include "q3d/library/assets/NamedAssetBase.h"

namespace q3d::textures {

// A texture asset: one GPU texture per Stage3D slot, made and filled on its
// first use in that slot's context. A content change marks the slots for a
// new upload, a size change drops their textures; a context that was lost
// and made again gets a new texture, the old one released.
class TextureProxyBase : public library::assets::NamedAssetBase, public library::assets::IAsset {
  QN_OBJECT(TextureProxyBase)
 public:
  using TextureBasePtr = nme::display3D::textures::TextureBasePtr;
  using Context3DPtr = nme::display3D::Context3DPtr;
  static constexpr int SLOTS = core::managers::STAGE3D_SLOTS;

  TextureProxyBase();
  ~TextureProxyBase() override;

  bool get_hasMipMaps() const { return _hasMipmaps; }
  nme::display3D::Context3DTextureFormat get_format() const { return _format; }
  std::string get_assetType() const override { return library::assets::Asset3DType::TEXTURE; }
  int get_width() const { return _width; }
  int get_height() const { return _height; }
  virtual int set_width(int value);
  virtual int set_height(int value);

  // The GPU texture for the proxy's current context, made and filled when
  // the slot has none for that context or was marked for a new upload.
  virtual TextureBasePtr getTextureForStage3D(const std::shared_ptr<core::managers::Stage3DProxy>& stage3DProxy);
  // A change of either side releases the GPU textures of every slot.
  void setSize(int width, int height);
  // Every slot is filled again on its next use.
  void invalidateContent();
  // Releases the GPU textures of every slot.
  void invalidateSize();
  // Releases the GPU textures; a later use makes new ones.
  void dispose() override;

  // The context a slot's texture was made and filled for; null when the
  // slot is empty or marked for a new upload.
  Context3DPtr dirtyContext(int slot) const;

  nme::display3D::Context3DTextureFormat _format = nme::display3D::Context3DTextureFormat::BGRA;
  bool _hasMipmaps = true;
  std::vector<TextureBasePtr> _textures;
  int _width = 0;
  int _height = 0;

  // Fills a freshly made texture, or one whose content was invalidated.
  virtual void uploadContent(const TextureBasePtr& texture);
  virtual TextureBasePtr createTexture(const Context3DPtr& context);

 private:
  void ensureSlots(std::size_t count);
  struct SlotState {
    std::weak_ptr<nme::display3D::Context3D> context;  // the context of the texture in the slot
    bool uploaded = false;                             // filled since the last invalidation
  };
  std::vector<SlotState> _dirty;
};

using TextureProxyBasePtr = std::shared_ptr<TextureProxyBase>;

}  // namespace q3d::textures
