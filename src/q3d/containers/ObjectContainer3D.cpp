/*
 * Keeps the parent and child links of a scene graph and the state a container takes from its
 * ancestors: scene, partition, visibility, mouse permission and scene transform. Changes to the
 * tree enter through addChild and the remove methods, which go through setParent and set_scene;
 * from there the state is pushed down the subtree. Scene transforms work in two steps: a change
 * only marks them, and a read composes them, pulling the parent's matrix first. Children are owned
 * through shared pointers, while the link upward is a plain pointer that shared_from_this turns
 * into a shared one, so containers have to be held by a shared_ptr.
 */
#include "q3d/containers/ObjectContainer3D.h"

#include <algorithm>
#include <cmath>

#include "nme/errors/Error.h"
#include "q3d/containers/Scene3D.h"
#include "q3d/core/math/Matrix3DUtils.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/events/Object3DEvent.h"
#include "q3d/events/Scene3DEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::containers {

using core::partition::Partition3D;
using events::Object3DEvent;
using events::Scene3DEvent;

ObjectContainer3D::ObjectContainer3D() = default;

ObjectContainer3D::~ObjectContainer3D() {
  // A child that is also held elsewhere outlives this container, and its plain parent pointer
  // would then dangle.
  for (const auto& child : _children) child->_parent = nullptr;
}

ObjectContainer3D::Ptr ObjectContainer3D::get_parent() const {
  return _parent ? std::static_pointer_cast<ObjectContainer3D>(_parent->shared_from_this()) : nullptr;
}

ObjectContainer3D::Ptr ObjectContainer3D::addChild(const Ptr& child) {
  if (!child) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Parameter child cannot be null."));
  // Checked before anything changes, so a refused child stays with its old parent.
  refuseCycle(this, child.get());
  // Leaving the old parent first keeps the child out of two lists. Adding a child that is already
  // here moves it to the end: with children A, B, C, adding A again gives B, C, A.
  if (child->_parent) child->_parent->removeChild(child);
  if (!child->_explicitPartition) child->set_implicitPartition(_implicitPartition);
  child->setParent(this);
  // setParent does not hand the scene on, so it is done here. The parent must be set by now:
  // set_scene may drop the child's explicit partition and then falls back to the parent's implicit
  // one.
  child->set_scene(_scene.lock());
  child->notifySceneTransformChange();
  child->updateMouseChildren();
  child->updateImplicitVisibility();
  // Appended last, so a listener to ADDED_TO_SCENE finds the child's parent set but the child not
  // yet in this list.
  _children.push_back(child);
  return child;
}

void ObjectContainer3D::addChildren(const std::vector<rt::Dynamic>& children) {
  for (const auto& c : children) addChild(c.as<ObjectContainer3D>());
}

void ObjectContainer3D::removeChild(const Ptr& child) {
  if (!child) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Parameter child cannot be null"));
  auto it = std::find(_children.begin(), _children.end(), child);
  if (it == _children.end()) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Parameter is not a child of the caller"));
  removeChildInternal(static_cast<int>(it - _children.begin()), child);
}

void ObjectContainer3D::removeChildAt(int index) {
  Ptr child = getChildAt(index);
  // getChildAt answers null for an index out of range; here that throws instead of passing
  // silently.
  if (!child) rt::throwNullReference();
  removeChildInternal(index, child);
}

void ObjectContainer3D::removeChildInternal(int index, const Ptr& child) {
  // Only the child at that index leaves, and only detached.
  if (index < 0 || index >= get_numChildren() || _children[static_cast<std::size_t>(index)] != child)
    rt::throwNullReference();
  // The argument may refer to the very list element erased next, and the list may be the last
  // owner. This copy keeps the child alive to the end of the method.
  Ptr keep = child;
  _children.erase(_children.begin() + index);
  keep->setParent(nullptr);
  // Cleared only after the child has left the scene: an entity that unregisters during that change
  // finds its partition through this field. A child with an explicit partition keeps it for a
  // later return.
  if (!keep->_explicitPartition) keep->set_implicitPartition(nullptr);
}

ObjectContainer3D::Ptr ObjectContainer3D::getChildAt(int index) const {
  if (index < 0 || index >= get_numChildren()) return nullptr;
  return _children[static_cast<std::size_t>(index)];
}

bool ObjectContainer3D::contains(const Ptr& child) const {
  return std::find(_children.begin(), _children.end(), child) != _children.end();
}

// The graph stays a tree: neither a container nor an ancestor of it can
// become its child.
void ObjectContainer3D::refuseCycle(const ObjectContainer3D* parent, const ObjectContainer3D* child) {
  // The walk starts at the parent itself, so adding a container to itself is caught in the first
  // step. A null parent ends the loop at once, which lets setParent detach.
  for (const ObjectContainer3D* a = parent; a; a = a->_parent)
    if (a == child) nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Parameter child cannot be the caller or one of its ancestors."));
}

// Links upward only. Neither parent's child list is touched, and a new parent's scene is not taken
// over; addChild and removeChildInternal do the rest.
void ObjectContainer3D::setParent(ObjectContainer3D* parent) {
  refuseCycle(parent, this);
  _parent = parent;
  updateMouseChildren();
  if (!parent) {
    set_scene(nullptr);
    return;
  }
  notifySceneTransformChange();
  notifySceneChange();
}

std::shared_ptr<Scene3D> ObjectContainer3D::set_scene(const std::shared_ptr<Scene3D>& scene) {
  // Done before the early return below, so descendants are given the scene even if this container
  // already has it. It also means that their events go out before this container's own.
  for (const auto& child : _children) child->set_scene(scene);
  auto current = _scene.lock();
  if (scene == current) return scene;
  // A move passes through null, because addChild first removes the child from its old parent.
  // Leaving scene A stores A here, and joining B later compares the two.
  if (!scene) _oldScene = current;
  // An explicit partition belongs to the scene it was set in: it goes when
  // the container joins another scene, and stays on a return to the same.
  auto old = _oldScene.lock();
  if (scene && _explicitPartition && old && old != scene) set_partition(nullptr);
  if (scene) _oldScene.reset();
  _scene = scene;
  auto self = std::static_pointer_cast<ObjectContainer3D>(shared_from_this());
  // The new scene is stored before the event goes out, so listeners read the final state. On
  // leaving, the event goes to the scene just left, which was kept in old for this.
  if (scene) scene->dispatchEvent(std::make_shared<Scene3DEvent>(Scene3DEvent::ADDED_TO_SCENE, self));
  else if (old) old->dispatchEvent(std::make_shared<Scene3DEvent>(Scene3DEvent::REMOVED_FROM_SCENE, self));
  return scene;
}

ObjectContainer3D::Partition3DPtr ObjectContainer3D::set_partition(const Partition3DPtr& p) {
  _explicitPartition = p;
  // Without an explicit partition the container takes what its parent uses, or none if it has no
  // parent.
  set_implicitPartition(p ? p : (_parent ? _parent->_implicitPartition : nullptr));
  return p;
}

ObjectContainer3D::Partition3DPtr ObjectContainer3D::set_implicitPartition(const Partition3DPtr& p) {
  // Stopping here is enough, since children without an explicit partition already follow this
  // value. It also spares overrides further down a needless call.
  if (p == _implicitPartition) return p;
  _implicitPartition = p;
  // A child with an explicit partition shields its whole subtree from the change.
  for (const auto& child : _children)
    if (!child->_explicitPartition) child->set_implicitPartition(p);
  return p;
}

void ObjectContainer3D::notifySceneTransformChange() {
  // A child becomes clean only by reading its parent's matrix, which cleans the parent too, so
  // below a dirty container there is nothing left to mark. It also limits events: two moves with
  // no read between them dispatch SCENETRANSFORM_CHANGED once. A frozen container stops the walk
  // because its own matrix does not change.
  if (_sceneTransformDirty || _ignoreTransform) return;
  if (_sceneHooks) invalidateSceneTransform();
  else markSceneTransformInvalid();
  // The walk is bound by fetching each child's state: ask for all of it
  // before visiting the first.
  for (const auto& child : _children) __builtin_prefetch(&child->_sceneTransformDirty, 1);
  for (const auto& child : _children) child->notifySceneTransformChange();
  if (_listenToSceneTransformChanged) dispatchCached(_sceneTransformChanged, Object3DEvent::SCENETRANSFORM_CHANGED);
}

void ObjectContainer3D::notifySceneChange() {
  notifySceneTransformChange();
  // Unlike the transform walk this one does not stop at dirty containers, so the whole subtree
  // hears of the change.
  for (const auto& child : _children) child->notifySceneChange();
  if (_listenToSceneChanged) dispatchCached(_scenechanged, Object3DEvent::SCENE_CHANGED);
}

void ObjectContainer3D::invalidateSceneTransform() { markSceneTransformInvalid(); }

// Goes on through containers that are already dirty, which notifySceneTransformChange would not,
// and sends no events. A frozen child is skipped together with everything below it.
void ObjectContainer3D::invalidateChildrenSceneTransforms() {
  for (const auto& child : _children) {
    if (child->_ignoreTransform) continue;
    child->invalidateSceneTransform();
    child->invalidateChildrenSceneTransforms();
  }
}

void ObjectContainer3D::updateSceneTransform() { composeSceneTransform(); }

void ObjectContainer3D::composeSceneTransform() {
  const double* local = localMatrix();
  // sceneMatrix brings the parent up to date first, so one read may climb several levels. The
  // root's own transform is left out: its children use their local matrix as it is. With no
  // rotation or scale, a parent at x 10 and a child at local x 3 give 13 in element 12.
  if (_parent && !_parent->_isRoot) core::math::Matrix3DUtils::multiplyRaw(_parent->sceneMatrix(), local, _sceneM);
  else std::copy(local, local + 16, _sceneM);
  _sceneTransformDirty = false;
  _sceneTransformPublished = false;
  // Scene transforms are mostly read parent first, children next: fetch
  // what the children's updates will read and write while this one's
  // reader goes on.
  // (Prefetches only: no child's state is waited for here.)
  for (const auto& child : _children) {
    // A matrix of 16 doubles takes 128 bytes, hence two fetches 64 bytes apart. The second
    // argument of 1 announces a write.
    const char* local = reinterpret_cast<const char*>(child->_localM);
    __builtin_prefetch(local);
    __builtin_prefetch(local + 64);
    __builtin_prefetch(&child->_sceneTransformDirty, 1);
    __builtin_prefetch(child->_sceneM, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(child->_sceneM) + 64, 1);
  }
}

const ObjectContainer3D::Matrix3DPtr& ObjectContainer3D::get_sceneTransform() {
  // Must come before the test below, since composing the matrix clears the published flag. The
  // same object is handed out each time and refilled, so a caller who needs a lasting value has to
  // copy it.
  const double* m = sceneMatrix();
  if (!_sceneTransform) _sceneTransform = std::make_shared<nme::geom::Matrix3D>();
  if (!_sceneTransformPublished) {
    std::copy(m, m + 16, _sceneTransform->raw().begin());
    _sceneTransformPublished = true;
  }
  return _sceneTransform;
}

const ObjectContainer3D::Matrix3DPtr& ObjectContainer3D::get_inverseSceneTransform() {
  if (!_inverseSceneTransform) _inverseSceneTransform = std::make_shared<nme::geom::Matrix3D>();
  // This flag is separate from the forward one, which a plain read of the scene transform clears
  // without computing an inverse.
  if (_inverseSceneTransformDirty) {
    _inverseSceneTransform->copyFrom(get_sceneTransform());
    // A scene transform without an inverse gives a matrix of NaN, never a
    // stale or forward matrix passing for the inverse.
    if (!_inverseSceneTransform->invert()) {
      auto& raw = _inverseSceneTransform->raw();
      std::fill(raw.begin(), raw.end(), std::nan(""));
    }
    _inverseSceneTransformDirty = false;
  }
  return _inverseSceneTransform;
}

const ObjectContainer3D::Vector3DPtr& ObjectContainer3D::get_scenePosition() {
  if (!_scenePosition) _scenePosition = std::make_shared<nme::geom::Vector3D>();
  if (_scenePositionDirty) {
    const double* m = sceneMatrix();
    // The matrix is column-major, so the fourth column with the translation is elements 12 to 15.
    _scenePosition->x = m[12];
    _scenePosition->y = m[13];
    _scenePosition->z = m[14];
    _scenePosition->w = m[15];
    _scenePositionDirty = false;
  }
  return _scenePosition;
}

bool ObjectContainer3D::set_ignoreTransform(bool v) {
  _ignoreTransform = v;
  // Freezing clears the flags without computing anything, so the values last computed stay in
  // force. Releasing sets all three, and the next reads compute afresh.
  _sceneTransformDirty = _inverseSceneTransformDirty = _scenePositionDirty = !v;
  if (!v) {
    static constexpr double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(identity, identity + 16, _sceneM);
    _sceneTransformPublished = false;
    if (_scenePosition) _scenePosition->setTo(0, 0, 0);
    // The subtree below may hold values computed while this one was frozen.
    invalidateChildrenSceneTransforms();
  }
  return v;
}

// Only the children are updated: a container's implicit visibility speaks of its ancestors, and
// get_isVisible joins it with its own setting.
bool ObjectContainer3D::set_visible(bool v) {
  _explicitVisibility = v;
  for (const auto& child : _children) child->updateImplicitVisibility();
  return v;
}

bool ObjectContainer3D::set_mouseEnabled(bool v) {
  _mouseEnabled = v;
  // The walk here does not read _mouseEnabled, but updateMouseChildren is virtual and an override
  // may depend on it.
  updateMouseChildren();
  return v;
}

bool ObjectContainer3D::set_mouseChildren(bool v) {
  _mouseChildren = v;
  updateMouseChildren();
  return v;
}

// Parents are settled before their children, which read the parent's result. Take A at the top
// with B below it and C below B, where only B has mouseChildren off: A gets true, B gets true &&
// true, and C gets true && false, so false. A container at the top has no ancestor to ask and uses
// its own setting.
void ObjectContainer3D::updateMouseChildren() {
  if (_parent && !_parent->_isRoot)
    _ancestorsAllowMouseEnabled = _parent->_ancestorsAllowMouseEnabled && _parent->_mouseChildren;
  else
    _ancestorsAllowMouseEnabled = _mouseChildren;
  for (const auto& child : _children) child->updateMouseChildren();
}

// Needs a parent, so addChild calls it after setParent. If A is hidden, its child B gets false,
// and B's child C gets false through B even though B itself is set visible.
void ObjectContainer3D::updateImplicitVisibility() {
  const ObjectContainer3D& parent = rt::deref(_parent);
  _implicitVisibility = parent._explicitVisibility && parent._implicitVisibility;
  for (const auto& child : _children) child->updateImplicitVisibility();
}

// Finds the outermost child bound along one axis, adding only the child's position; its rotation
// and scale do not enter. Children at x 10 with minX -2 and at x 3 with minX 0 give 8 and 3, so
// the minimum is 3.
double ObjectContainer3D::extent(double (ObjectContainer3D::*childExtent)(), double core::base::Object3D::*offset,
                                 bool smallest) {
  // With no children the result stays infinite. Such an empty child cannot win in its parent
  // either, because infinity plus a finite offset is still infinite.
  double best = smallest ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  for (const auto& child : _children) {
    const double v = ((*child).*childExtent)() + (*child).*offset;
    if (smallest ? v < best : v > best) best = v;
  }
  return best;
}

// A pointer to a virtual method still calls the child's override, so kinds with bounds of their
// own answer for themselves.
double ObjectContainer3D::get_minX() { return extent(&ObjectContainer3D::get_minX, &ObjectContainer3D::_x, true); }
double ObjectContainer3D::get_minY() { return extent(&ObjectContainer3D::get_minY, &ObjectContainer3D::_y, true); }
double ObjectContainer3D::get_minZ() { return extent(&ObjectContainer3D::get_minZ, &ObjectContainer3D::_z, true); }
double ObjectContainer3D::get_maxX() { return extent(&ObjectContainer3D::get_maxX, &ObjectContainer3D::_x, false); }
double ObjectContainer3D::get_maxY() { return extent(&ObjectContainer3D::get_maxY, &ObjectContainer3D::_y, false); }
double ObjectContainer3D::get_maxZ() { return extent(&ObjectContainer3D::get_maxZ, &ObjectContainer3D::_z, false); }

// Leaves the parent and nothing else; the container's own children stay attached.
void ObjectContainer3D::dispose() {
  if (_parent) _parent->removeChild(std::static_pointer_cast<ObjectContainer3D>(shared_from_this()));
}

void ObjectContainer3D::disposeWithChildren() {
  dispose();
  // Each dispose must take the child out of this list, or the loop does not end; an override has
  // to keep to that. Grandchildren stay with their parents, as the child's disposeWithChildren is
  // not used.
  while (get_numChildren() > 0) {
    // The list may be the child's only owner, and its dispose leaves the list.
    const Ptr child = _children[0];
    child->dispose();
  }
}

std::shared_ptr<core::base::Object3D> ObjectContainer3D::clone() {
  auto copy = std::make_shared<ObjectContainer3D>();
  copy->set_pivotPoint(get_pivotPoint());
  copy->set_transform(get_transform());
  // The partition is shared with the copy, not cloned.
  copy->set_partition(_explicitPartition);
  copy->set_name(get_name());
  for (const auto& child : _children) {
    // The virtual clone lets a child copy itself as its own kind. The result must still be a
    // container, or the whole clone fails.
    auto c = std::dynamic_pointer_cast<ObjectContainer3D>(child->clone());
    if (!c) rt::throwInvalidCast();
    copy->addChild(c);
  }
  return copy;
}

// The base class changes the local transform; the scene transforms from here down depend on it and
// are marked afterwards. If they are marked already, the second call returns at once.
void ObjectContainer3D::translateLocal(const Vector3DPtr& axis, double distance) {
  Object3D::translateLocal(axis, distance);
  notifySceneTransformChange();
}

void ObjectContainer3D::rotate(const Vector3DPtr& axis, double degrees) {
  Object3D::rotate(axis, degrees);
  notifySceneTransformChange();
}

void ObjectContainer3D::lookAt(const Vector3DPtr& target, const Vector3DPtr& upAxis) {
  Object3D::lookAt(target, upAxis);
  notifySceneTransformChange();
}

void ObjectContainer3D::invalidateTransform() {
  Object3D::invalidateTransform();
  notifySceneTransformChange();
}

void ObjectContainer3D::addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture,
                                         int priority, bool useWeakReference) {
  Object3D::addEventListener(type, listener, useCapture, priority, useWeakReference);
  // These flags let the walks over the graph skip the dispatch for containers nobody listens to.
  if (type == Object3DEvent::SCENETRANSFORM_CHANGED) _listenToSceneTransformChanged = true;
  else if (type == Object3DEvent::SCENE_CHANGED) _listenToSceneChanged = true;
}

void ObjectContainer3D::removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture) {
  Object3D::removeEventListener(type, listener, useCapture);
  // The flag may fall only when the last listener of this type is gone, so the base class removes
  // first and is then asked.
  if (hasEventListener(type)) return;
  if (type == Object3DEvent::SCENETRANSFORM_CHANGED) _listenToSceneTransformChanged = false;
  else if (type == Object3DEvent::SCENE_CHANGED) _listenToSceneChanged = false;
}

// A bubbling event climbs from parent to parent, and the topmost container hands it to the scene.
// The result is that of this container's own listeners; what the ancestors return is dropped.
bool ObjectContainer3D::dispatchEvent(const nme::events::EventPtr& event) {
  const bool result = EventDispatcher::dispatchEvent(event);
  if (rt::deref(event).bubbles) {
    if (_parent) _parent->dispatchEvent(event);
    else if (auto scene = _scene.lock()) scene->dispatchEvent(event);
  }
  return result;
}

QN_REGISTER_CLASS(ObjectContainer3D, "q3d.containers.ObjectContainer3D", core::base::Object3D) {
  c.ctor<>();
  // Properties given only a getter cannot be assigned through the binding; the parent changes
  // through the methods below.
  c.prop("parent", &ObjectContainer3D::get_parent);
  c.prop("scene", &ObjectContainer3D::get_scene, &ObjectContainer3D::set_scene);
  c.prop("numChildren", &ObjectContainer3D::get_numChildren);
  c.prop("partition", &ObjectContainer3D::get_partition, &ObjectContainer3D::set_partition);
  c.prop("implicitPartition", &ObjectContainer3D::get_implicitPartition, &ObjectContainer3D::set_implicitPartition);
  c.prop("sceneTransform", &ObjectContainer3D::get_sceneTransform);
  c.prop("inverseSceneTransform", &ObjectContainer3D::get_inverseSceneTransform);
  c.prop("scenePosition", &ObjectContainer3D::get_scenePosition);
  c.prop("ignoreTransform", &ObjectContainer3D::get_ignoreTransform, &ObjectContainer3D::set_ignoreTransform);
  c.prop("visible", &ObjectContainer3D::get_visible, &ObjectContainer3D::set_visible);
  c.prop("isVisible", &ObjectContainer3D::get_isVisible);
  c.prop("mouseEnabled", &ObjectContainer3D::get_mouseEnabled, &ObjectContainer3D::set_mouseEnabled);
  c.prop("mouseChildren", &ObjectContainer3D::get_mouseChildren, &ObjectContainer3D::set_mouseChildren);
  c.prop("assetType", &ObjectContainer3D::get_assetType);
  c.prop("minX", &ObjectContainer3D::get_minX);
  c.prop("minY", &ObjectContainer3D::get_minY);
  c.prop("minZ", &ObjectContainer3D::get_minZ);
  c.prop("maxX", &ObjectContainer3D::get_maxX);
  c.prop("maxY", &ObjectContainer3D::get_maxY);
  c.prop("maxZ", &ObjectContainer3D::get_maxZ);
  c.method("addChild", &ObjectContainer3D::addChild);
  c.method("addChildren", &ObjectContainer3D::addChildren);
  c.method("removeChild", &ObjectContainer3D::removeChild);
  c.method("removeChildAt", &ObjectContainer3D::removeChildAt);
  c.method("getChildAt", &ObjectContainer3D::getChildAt);
  c.method("contains", &ObjectContainer3D::contains);
  c.method("notifySceneTransformChange", &ObjectContainer3D::notifySceneTransformChange);
  c.method("notifySceneChange", &ObjectContainer3D::notifySceneChange);
  c.method("invalidateSceneTransform", &ObjectContainer3D::invalidateSceneTransform);
  c.method("updateSceneTransform", &ObjectContainer3D::updateSceneTransform);
  c.method("updateMouseChildren", &ObjectContainer3D::updateMouseChildren);
  c.method("updateImplicitVisibility", &ObjectContainer3D::updateImplicitVisibility);
  c.method("disposeWithChildren", &ObjectContainer3D::disposeWithChildren);
  c.method("removeChildInternal", &ObjectContainer3D::removeChildInternal);
  // Null takes the container out of its parent.
  c.method("setParent", &ObjectContainer3D::setParent);
}

}  // namespace q3d::containers
