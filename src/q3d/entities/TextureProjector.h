#pragma once

#include <memory>

#include "q3d/containers/ObjectContainer3D.h"

namespace q3d::cameras::lenses {
class PerspectiveLens;
using PerspectiveLensPtr = std::shared_ptr<PerspectiveLens>;
}
namespace q3d::textures {
class Texture2DBase;
}

namespace q3d::entities {

// Projects a texture into the scene from its own place: viewProjection
// takes scene positions into the projector's clip space. The matrix is kept
// and rebuilt on the first read after the projector, an ancestor or its lens
// changed; readers get the same object and must not change it.
class TextureProjector : public containers::ObjectContainer3D {
  QN_OBJECT(TextureProjector)
 public:
  using TexturePtr = std::shared_ptr<textures::Texture2DBase>;
  using LensPtr = cameras::lenses::PerspectiveLensPtr;

  explicit TextureProjector(const TexturePtr& texture);
  ~TextureProjector() override;

  double get_aspectRatio() const;
  double set_aspectRatio(double value);
  double get_fieldOfView() const;
  double set_fieldOfView(double value);
  const TexturePtr& get_texture() const { return _texture; }
  TexturePtr set_texture(const TexturePtr& value);
  const nme::geom::Matrix3DPtr& get_viewProjection();

  std::string get_assetType() const override { return "textureProjector"; }
  void invalidateSceneTransform() override;
  void onInvalidateLensMatrix(const rt::Dynamic& event);

  LensPtr _lens;
  bool _viewProjectionInvalid = true;
  nme::geom::Matrix3DPtr _viewProjection;
  TexturePtr _texture;

 private:
  void listenTo(const LensPtr& lens);
  rt::Dynamic _lensListener;
  LensPtr _listenedLens;
};

using TextureProjectorPtr = std::shared_ptr<TextureProjector>;

}  // namespace q3d::entities
