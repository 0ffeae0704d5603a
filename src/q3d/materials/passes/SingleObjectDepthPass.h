#pragma once

#include <unordered_map>

#include "nme/display3D/textures/Texture.h"
#include "q3d/materials/passes/MaterialPassBase.h"

namespace q3d::materials::passes {

// Renders, for each renderable it draws, a depth map of that renderable
// alone as the first light of its picker sees it, into a square texture of
// its own (one per GPU context slot), with vertices pushed out along their
// normals. The subsurface-scattering method reads the map and the light's
// projection back per renderable.
class SingleObjectDepthPass : public MaterialPassBase {
  QN_OBJECT(SingleObjectDepthPass)
 public:
  // The defaults, which the binding states by these names too.
  static constexpr int DEFAULT_TEXTURE_SIZE = 512;
  static constexpr double DEFAULT_POLY_OFFSET = 15;

  explicit SingleObjectDepthPass(int textureSize = DEFAULT_TEXTURE_SIZE, double polyOffset = DEFAULT_POLY_OFFSET);
  ~SingleObjectDepthPass() override;

  // Null while the renderable was not drawn in that context.
  nme::display3D::textures::TexturePtr getDepthMap(core::base::IRenderable* renderable,
                                                   const Stage3DProxyPtr& stage3DProxy) const;
  // The light projection of the renderable's last draw; null before one.
  nme::geom::Matrix3DPtr getProjection(core::base::IRenderable* renderable) const;
  // Drops every depth map and projection.
  void updateProjectionTextures();
  int get_textureSize() const { return _textureSize; }

  void dispose() override;
  void render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera,
              const nme::geom::Matrix3DPtr& viewProjection) override;
  std::string getVertexCode() override;
  std::string getFragmentCode(const std::string& fragmentAnimatorCode) override;
  void activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) override;

  std::vector<double> _polyOffset;
  std::vector<double> _enc;
  bool _projectionTexturesInvalid = true;

 private:
  struct DepthMap {
    nme::display3D::textures::TexturePtr texture;
    std::weak_ptr<nme::display3D::Context3D> context;  // the context it was made in
  };
  struct Entry {
    // The renderable as an object, when it is one: once it is gone its
    // entry goes too, and its address may serve another.
    std::weak_ptr<rt::Object> owner;
    bool owned = false;
    nme::geom::Matrix3DPtr projection;
    std::vector<DepthMap> maps;  // by Stage3D slot
  };
  const Entry* find(core::base::IRenderable* renderable) const;
  Entry& entryFor(core::base::IRenderable* renderable);
  void pruneGone();
  void disposeTextures();

  std::unordered_map<const core::base::IRenderable*, Entry> _entries;
  int _textureSize;
};

using SingleObjectDepthPassPtr = std::shared_ptr<SingleObjectDepthPass>;

}  // namespace q3d::materials::passes
