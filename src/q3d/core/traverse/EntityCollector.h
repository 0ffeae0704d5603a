#pragma once

#include <memory>
#include <vector>

#include "q3d/core/traverse/PartitionTraverser.h"

namespace q3d::cameras {
class Camera3D;
}

namespace q3d::core::math {
class Plane3D;
}

namespace q3d::core::traverse {

// One entity a traversal collected; items are pooled by their collector
// and reused from traversal to traversal.
struct EntityListItem {
  entities::Entity* entity = nullptr;
  EntityListItem* next = nullptr;
};

// One renderable a traversal collected, pooled like the entity items.
struct RenderableListItem {
  base::IRenderable* renderable = nullptr;
  RenderableListItem* next = nullptr;
};

// Gathers what a traversal lets through its cull planes: the entities, the
// renderables (those with a material filed for drawing), the sky box and
// the lights. Each node is entered at most once a traversal. Without cull
// planes nothing is culled. The lists hold the engine's objects without
// owning them: they are valid until the scene changes or the next clear.
class EntityCollector : public PartitionTraverser {
  QN_OBJECT(EntityCollector)
 public:
  using Plane3DPtr = std::shared_ptr<math::Plane3D>;

  EntityCollector() = default;

  // The camera of the frame being collected, handed by the materials to
  // their passes.
  const std::shared_ptr<cameras::Camera3D>& get_camera() const { return _camera; }
  std::shared_ptr<cameras::Camera3D> set_camera(const std::shared_ptr<cameras::Camera3D>& camera) {
    return _camera = camera;
  }

  // Empties the lists (their items go back to the pools) and takes the
  // cull planes again.
  virtual void clear(bool = false);
  const std::vector<Plane3DPtr>& get_cullPlanes() const { return _cullPlanes; }
  // An empty list culls nothing.
  const std::vector<Plane3DPtr>& set_cullPlanes(const std::vector<Plane3DPtr>& planes);
  int get_numCullPlanes() const { return _numCullPlanes; }

  bool enterNode(partition::NodeBase& node) override;
  void applySkyBox(base::IRenderable& renderable) override;
  void applyRenderable(base::IRenderable& renderable) override;
  void applyUnknownLight(lights::LightBase& light) override;
  void applyDirectionalLight(lights::DirectionalLight& light) override;
  void applyPointLight(lights::PointLight& light) override;
  void applyLightProbe(lights::LightProbe& light) override;
  void applyEntity(entities::Entity& entity) override;
  // The end-of-render step.
  void cleanUp() {}

  EntityListItem* get_entityHead() const { return _entityHead; }
  RenderableListItem* get_opaqueRenderableHead() const { return _opaqueRenderableHead; }
  RenderableListItem* get_blendedRenderableHead() const { return _blendedRenderableHead; }
  base::IRenderable* get_skyBox() const { return _skyBox; }
  int get_numEntities() const { return _numEntities; }
  int get_numTriangles() const { return _numTriangles; }
  int get_numMouseEnableds() const { return _numMouseEnableds; }
  const std::vector<lights::LightBase*>& get_lights() const { return _lights; }
  const std::vector<lights::DirectionalLight*>& get_directionalLights() const { return _directionalLights; }
  const std::vector<lights::PointLight*>& get_pointLights() const { return _pointLights; }
  const std::vector<lights::LightProbe*>& get_lightProbes() const { return _lightProbes; }

 protected:
  template <class Item>
  struct Pool {
    std::vector<std::unique_ptr<Item>> items;
    std::size_t used = 0;
    Item* take() {
      if (used == items.size()) items.push_back(std::make_unique<Item>());
      return items[used++].get();
    }
  };

  std::shared_ptr<cameras::Camera3D> _camera;
  std::vector<Plane3DPtr> _cullPlanes;
  int _numCullPlanes = 0;
  Pool<EntityListItem> _entityPool;
  Pool<RenderableListItem> _renderablePool;
  EntityListItem* _entityHead = nullptr;
  RenderableListItem* _opaqueRenderableHead = nullptr;
  RenderableListItem* _blendedRenderableHead = nullptr;
  base::IRenderable* _skyBox = nullptr;
  int _numEntities = 0;
  int _numTriangles = 0;
  int _numMouseEnableds = 0;
  std::vector<lights::LightBase*> _lights;
  std::vector<lights::DirectionalLight*> _directionalLights;
  std::vector<lights::PointLight*> _pointLights;
  std::vector<lights::LightProbe*> _lightProbes;
};

using EntityCollectorPtr = std::shared_ptr<EntityCollector>;

}  // namespace q3d::core::traverse
