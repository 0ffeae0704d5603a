#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "q3d/core/base/Object3D.h"

namespace q3d::core::partition {
class Partition3D;
using Partition3DPtr = std::shared_ptr<Partition3D>;
}

namespace q3d::containers {

class Scene3D;

// A node of the scene graph: ordered children, a parent, the scene it
// belongs to, the partition its entities go to, and its scene transform
// (with inverse and scene position), each computed on first read after a
// change. Invalidation runs down the subtree and stops where it finds a
// subtree already invalid.
class ObjectContainer3D : public core::base::Object3D {
  QN_OBJECT(ObjectContainer3D)
 public:
  using Ptr = std::shared_ptr<ObjectContainer3D>;
  using Partition3DPtr = core::partition::Partition3DPtr;

  ObjectContainer3D();
  ~ObjectContainer3D() override;

  Ptr get_parent() const;
  std::shared_ptr<Scene3D> get_scene() const { return _scene.lock(); }
  virtual std::shared_ptr<Scene3D> set_scene(const std::shared_ptr<Scene3D>& scene);
  int get_numChildren() const { return static_cast<int>(_children.size()); }
  const Partition3DPtr& get_partition() const { return _explicitPartition; }
  Partition3DPtr set_partition(const Partition3DPtr& p);
  const Partition3DPtr& get_implicitPartition() const { return _implicitPartition; }
  virtual Partition3DPtr set_implicitPartition(const Partition3DPtr& p);
  const Matrix3DPtr& get_sceneTransform();
  // The scene transform as 16 column-major numbers, brought up to date
  // first: what the engine itself reads, without publishing the matrix
  // object.
  const double* sceneMatrix() {
    if (_sceneTransformDirty) {
      if (_sceneHooks) updateSceneTransform();
      else composeSceneTransform();
    }
    return _sceneM;
  }
  const Matrix3DPtr& get_inverseSceneTransform();
  const Vector3DPtr& get_scenePosition();
  bool get_ignoreTransform() const { return _ignoreTransform; }
  virtual bool set_ignoreTransform(bool v);
  bool get_visible() const { return _explicitVisibility; }
  bool set_visible(bool v);
  bool get_isVisible() const { return _implicitVisibility && _explicitVisibility; }
  virtual bool get_mouseEnabled() const { return _mouseEnabled; }
  bool set_mouseEnabled(bool v);
  bool get_mouseChildren() const { return _mouseChildren; }
  bool set_mouseChildren(bool v);
  bool get_ancestorsAllowMouseEnabled() const { return _ancestorsAllowMouseEnabled; }
  virtual std::string get_assetType() const { return "container"; }
  virtual double get_minX();
  virtual double get_minY();
  virtual double get_minZ();
  virtual double get_maxX();
  virtual double get_maxY();
  virtual double get_maxZ();

  Ptr addChild(const Ptr& child);
  void addChildren(const std::vector<rt::Dynamic>& children);
  void removeChild(const Ptr& child);
  void removeChildAt(int index);
  void removeChildInternal(int index, const Ptr& child);
  Ptr getChildAt(int index) const;
  bool contains(const Ptr& child) const;
  void setParent(ObjectContainer3D* parent);
  void notifySceneTransformChange();
  void notifySceneChange();
  virtual void invalidateSceneTransform();
  virtual void updateSceneTransform();
  virtual void updateMouseChildren();
  void updateImplicitVisibility();
  void disposeWithChildren();

  void dispose() override;
  std::shared_ptr<core::base::Object3D> clone() override;
  void translateLocal(const Vector3DPtr& axis, double distance) override;
  void rotate(const Vector3DPtr& axis, double degrees) override;
  void lookAt(const Vector3DPtr& target, const Vector3DPtr& upAxis = nullptr) override;
  void invalidateTransform() override;
  void addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false,
                        int priority = 0, bool useWeakReference = false) override;
  void removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false) override;
  bool dispatchEvent(const nme::events::EventPtr& event) override;
  using EventDispatcher::addEventListener;

 protected:
  static void refuseCycle(const ObjectContainer3D* parent, const ObjectContainer3D* child);

  friend class Scene3D;
  double extent(double (ObjectContainer3D::*childExtent)(), double core::base::Object3D::*offset, bool smallest);
  // The container's own part of updating and invalidating the scene
  // transform, called directly on the walks unless a kind adds to them.
  void composeSceneTransform();
  void markSceneTransformInvalid() {
    _sceneTransformDirty = _inverseSceneTransformDirty = _scenePositionDirty = !_ignoreTransform;
  }
  // Marks every scene transform below this container invalid, whatever
  // state the children are in.
  void invalidateChildrenSceneTransforms();

  // What the scene-transform walk and update touch, together and first.
  bool _sceneTransformDirty = true;
  bool _ignoreTransform = false;
  bool _isRoot = false;
  bool _listenToSceneTransformChanged = false;
  // Set by kinds that override invalidateSceneTransform or
  // updateSceneTransform, so that the walks call them; plain containers
  // take the direct path.
  bool _sceneHooks = false;
  bool _inverseSceneTransformDirty = true;
  bool _scenePositionDirty = true;
  // The scene transform is computed here and copied into _sceneTransform
  // when that is read.
  bool _sceneTransformPublished = false;
  ObjectContainer3D* _parent = nullptr;  // cleared by the parent when it goes
  std::vector<Ptr> _children;
  alignas(32) double _sceneM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  bool _ancestorsAllowMouseEnabled = false;
  std::weak_ptr<Scene3D> _scene;
  // The matrix and vector objects handed out, made on first read.
  Matrix3DPtr _sceneTransform;
  Partition3DPtr _explicitPartition;
  Partition3DPtr _implicitPartition;
  bool _mouseEnabled = false;
  std::shared_ptr<events::Object3DEvent> _sceneTransformChanged;
  std::shared_ptr<events::Object3DEvent> _scenechanged;
  bool _mouseChildren = true;
  std::weak_ptr<Scene3D> _oldScene;
  Matrix3DPtr _inverseSceneTransform;
  Vector3DPtr _scenePosition;
  bool _explicitVisibility = true;
  bool _implicitVisibility = true;
  bool _listenToSceneChanged = false;
};

using ObjectContainer3DPtr = std::shared_ptr<ObjectContainer3D>;

}  // namespace q3d::containers
