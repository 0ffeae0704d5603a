#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/core/data/ListItemPool.h"
#include "q3d/core/traverse/PartitionTraverser.h"

namespace q3d::cameras {
class Camera3D;
}

namespace q3d::core::math {
class Plane3D;
}

namespace q3d::core::traverse {

using data::EntityListItem;
using data::RenderableListItem;

// Gathers what one walk of a scene lets through the cull planes, for one
// camera: the opaque and the blended renderables (those with a material),
// each keyed for the sorter, the entities met, the lights by kind, the sky
// box, and the triangle and mouse-enabled counts. Each node is entered at
// most once a walk. The lists point at the scene's objects without owning
// them: they hold from one clear to the next, while the scene stays as it
// was walked. Per frame: clear, walk, read, cleanUp.
class EntityCollector : public PartitionTraverser {
  QN_OBJECT(EntityCollector)
 public:
  using Plane3DPtr = std::shared_ptr<math::Plane3D>;
  using PlaneList = std::vector<Plane3DPtr>;
  using Camera3DPtr = std::shared_ptr<cameras::Camera3D>;

  EntityCollector();

  const Camera3DPtr& get_camera() const { return _camera; }
  // Takes the camera's entry point, forward axis and frustum planes; a null
  // camera is stored, then refused with "Null Object Reference".
  Camera3DPtr set_camera(const Camera3DPtr& camera);
  // The planes nodes are tested against instead of the camera's frustum,
  // from the next clear on; none (nullopt) returns to the frustum, an empty
  // list culls nothing.
  const std::optional<PlaneList>& get_cullPlanes() const { return _customCullPlanes; }
  std::optional<PlaneList> set_cullPlanes(const std::optional<PlaneList>& planes);
  // The same as set_cullPlanes with a list, reusing the storage of the
  // last list: what a shadow mapper does every frame.
  void useCullPlanes(const PlaneList& planes);
  // The planes of the running walk and how many of them count.
  const PlaneList& cullPlanesInUse() const { return *_cullPlanes; }
  int get_numCullPlanes() const { return _numCullPlanes; }

  // Starts a new frame: the lists empty, their items back in the pools,
  // the camera's entry point, forward axis and planes taken again.
  // disposeEntities also disposes every entity the lists still refer to,
  // each once, and drops the pools' items: the owner's last use.
  virtual void clear(bool disposeEntities = false);
  // The end of a frame.
  void cleanUp() {}

  bool enterNode(partition::NodeBase& node) override;
  void applySkyBox(base::IRenderable& renderable) override;
  void applyRenderable(base::IRenderable& renderable) override;
  void applyUnknownLight(lights::LightBase& light) override;
  void applyDirectionalLight(lights::DirectionalLight& light) override;
  void applyPointLight(lights::PointLight& light) override;
  void applyLightProbe(lights::LightProbe& light) override;
  void applyEntity(entities::Entity& entity) override;

  RenderableListItem* get_opaqueRenderableHead() const { return _opaqueRenderableHead; }
  RenderableListItem* set_opaqueRenderableHead(RenderableListItem* head) { return _opaqueRenderableHead = head; }
  RenderableListItem* get_blendedRenderableHead() const { return _blendedRenderableHead; }
  RenderableListItem* set_blendedRenderableHead(RenderableListItem* head) { return _blendedRenderableHead = head; }
  EntityListItem* get_entityHead() const { return _entityHead; }
  base::IRenderable* get_skyBox() const { return _skyBox; }
  const nme::geom::Vector3DPtr& get_entryPoint() const { return _entryPoint; }
  // Counted since the collector was made, not per frame.
  int get_numEntities() const { return _numEntities; }
  int get_numTriangles() const { return _numTriangles; }
  int get_numMouseEnableds() const { return _numMouseEnableds; }
  const std::vector<lights::LightBase*>& get_lights() const { return _lights; }
  const std::vector<lights::DirectionalLight*>& get_directionalLights() const { return _directionalLights; }
  const std::vector<lights::PointLight*>& get_pointLights() const { return _pointLights; }
  const std::vector<lights::LightProbe*>& get_lightProbes() const { return _lightProbes; }
  int get_poolSize() const { return _renderableListItemPool.get_poolSize() + _entityListItemPool.get_poolSize(); }

 protected:
  // The signed depth key of an entity's origin along the camera's forward
  // axis: smaller the farther it lies.
  double depthKey(entities::Entity& entity) const;
  void takeCameraView();
  // The empty state: no lights, empty pools, every count 0 (and so no
  // list, whose items went with the pools).
  void init();

  base::IRenderable* _skyBox = nullptr;
  RenderableListItem* _opaqueRenderableHead = nullptr;
  RenderableListItem* _blendedRenderableHead = nullptr;
  EntityListItem* _entityHead = nullptr;
  data::RenderableListItemPool _renderableListItemPool;
  data::EntityListItemPool _entityListItemPool;
  std::vector<lights::LightBase*> _lights;
  std::vector<lights::DirectionalLight*> _directionalLights;
  std::vector<lights::PointLight*> _pointLights;
  std::vector<lights::LightProbe*> _lightProbes;
  int _numEntities = 0;
  int _numTriangles = 0;
  int _numMouseEnableds = 0;
  Camera3DPtr _camera;
  nme::geom::Vector3DPtr _entryPoint;
  // The camera's forward axis in scene space, refreshed in place.
  nme::geom::Vector3D _cameraForward{0, 0, 1, 0};
  std::optional<PlaneList> _customCullPlanes;
  const PlaneList* _cullPlanes;
  int _numCullPlanes = 0;
};

using EntityCollectorPtr = std::shared_ptr<EntityCollector>;

}  // namespace q3d::core::traverse
