/*
 * Implements the base behaviour of everything on the display list: placement, bounds, hit tests,
 * masks, filters and event dispatch. Scale and rotation are kept as separate fields beside the
 * matrix, and each side is rebuilt from the other when it is set. Changes end in nmeInvalidate
 * when the content differs or in nmeTransformChanged when only the placement or look does; both
 * raise version counts up the parent chain and mark damage, so that a new frame is painted.
 * Coordinates go from local to global by walking the parents, and hit tests and mouse positions
 * use the inverse of that matrix. Parent and stage are plain back pointers, turned into shared
 * ones only when handed out.
 */
#include "nme/display/DisplayObject.h"

#include <cmath>
#include <unordered_set>

#include "nme/display/ContentPainter.h"
#include "nme/display/Damage.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "nme/filters/BitmapFilter.h"
#include "nme/geom/Transform.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/ScopeGuard.h"

namespace nme::display {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Bounds of a rectangle under a matrix.
geom::Rectangle transformRect(const geom::Rectangle& r, const geom::Matrix& m) {
  if (m.b == 0 && m.c == 0) {
    // Neither turned nor skewed, as most objects are: two corners tell.
    double x0 = m.a * r.x + m.tx, x1 = m.a * (r.x + r.width) + m.tx;
    double y0 = m.d * r.y + m.ty, y1 = m.d * (r.y + r.height) + m.ty;
    // A negative scale swaps the corners: with a = -1 and x from 0 to 10, x0 is 0 and x1 is -10,
    // so without min and max the width would come out as -10.
    double minX = std::min(x0, x1), minY = std::min(y0, y1);
    return geom::Rectangle(minX, minY, std::max(x0, x1) - minX, std::max(y0, y1) - minY);
  }
  double xs[4] = {r.x, r.x + r.width, r.x, r.x + r.width};
  double ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  // The box around all four turned corners. A 10 by 20 rectangle at the origin, turned by 90
  // degrees, gives x from -20 to 0 and y from 0 to 10.
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    m.apply(x, y);
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  return geom::Rectangle(minX, minY, maxX - minX, maxY - minY);
}
}  // namespace

namespace {
// Whether `target` is `from`, within it, or held through the masks of these.
bool ownsThrough(DisplayObject& from, const DisplayObject* target, std::unordered_set<const DisplayObject*>& seen) {
  // Each start object is walked once, so masks shared by several objects cost one walk and a ring
  // of masks cannot recurse forever.
  if (!seen.insert(&from).second) return false;
  bool found = false;
  from.nmeForEach([&](DisplayObject& o) {
    // The walk cannot be broken off from in here, so the remaining visits just return.
    if (found) return;
    if (&o == target) {
      found = true;
    } else if (DisplayObject* m = o.nmeMask()) {
      found = ownsThrough(*m, target, seen);
    }
  });
  return found;
}
bool ownsThrough(DisplayObject& from, const DisplayObject* target) {
  std::unordered_set<const DisplayObject*> seen;
  return ownsThrough(from, target, seen);
}
}  // namespace

geom::Rectangle nmeTransformRect(const geom::Rectangle& r, const geom::Matrix& m) { return transformRect(r, m); }

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() {
  // maskedCount_ tells how many objects use that one as their mask; set_mask counts up, and the
  // last count is given back here.
  if (mask_) --mask_->maskedCount_;
}

// Builds a, b, c and d from the scale and rotation fields, scaling first and then turning; tx and
// ty stay. With scales 2 and 3 and a rotation of 90, a = 0, b = 2, c = -3 and d = 0. The result
// has no skew, whatever nmeSetMatrix had stored before.
void DisplayObject::rebuildMatrix() {
  double rad = rotation_ * kPi / 180.0;
  double cs = std::cos(rad), sn = std::sin(rad);
  // Exact values at the right angles keep integer layouts exact.
  if (std::fmod(rotation_, 90.0) == 0) {
    cs = std::round(cs);
    sn = std::round(sn);
  }
  double a = cs * scaleX_, b = sn * scaleX_, c = -sn * scaleY_, d = cs * scaleY_;
  // Setting the same value again must not raise versions or cause a repaint.
  if (a == matrix_.a && b == matrix_.b && c == matrix_.c && d == matrix_.d) return;
  matrix_.a = a;
  matrix_.b = b;
  matrix_.c = c;
  matrix_.d = d;
  nmeTransformChanged();
}

double DisplayObject::set_x(double v) {
  // The position has no field of its own; tx and ty of the matrix are x and y.
  if (v != matrix_.tx) {
    matrix_.tx = v;
    nmeTransformChanged();
  }
  return v;
}

double DisplayObject::set_y(double v) {
  if (v != matrix_.ty) {
    matrix_.ty = v;
    nmeTransformChanged();
  }
  return v;
}

double DisplayObject::set_scaleX(double v) {
  scaleX_ = v;
  rebuildMatrix();
  return v;
}

double DisplayObject::set_scaleY(double v) {
  scaleY_ = v;
  rebuildMatrix();
  return v;
}

double DisplayObject::set_rotation(double v) {
  // Folds the angle into -180 to 180: 270 becomes -90, and 540 becomes 180. The folded value is
  // stored and returned, not the one passed in.
  double r = std::fmod(v, 360.0);
  if (r > 180) r -= 360;
  if (r < -180) r += 360;
  rotation_ = r;
  rebuildMatrix();
  return r;
}

double DisplayObject::set_alpha(double v) {
  // Out of range values are clamped, so 1.5 is stored and returned as 1.
  double a = std::clamp(v, 0.0, 1.0);
  if (a != alpha_) {
    alpha_ = a;
    nmeTransformChanged();
  }
  return alpha_;
}

bool DisplayObject::set_visible(bool v) {
  if (v != visible_) {
    visible_ = v;
    nmeTransformChanged();
  }
  return v;
}

// Measured in the parent's space, strokes included, so scale and rotation both count.
double DisplayObject::get_width() { return nmeBoundsUnder(matrix_, true).width; }

double DisplayObject::set_width(double v) {
  // The size before scale and rotation gives the new scale: 100 asked for a content width of 50
  // makes scaleX 2. Content without width keeps its scale, which also avoids dividing by zero.
  geom::Rectangle local = nmeBoundsUnder(geom::Matrix(), true);
  if (local.width > 0) set_scaleX(v / local.width);
  return v;
}

double DisplayObject::get_height() { return nmeBoundsUnder(matrix_, true).height; }

double DisplayObject::set_height(double v) {
  geom::Rectangle local = nmeBoundsUnder(geom::Matrix(), true);
  if (local.height > 0) set_scaleY(v / local.height);
  return v;
}

std::string DisplayObject::set_name(const std::string& v) {
  name_ = v;
  return v;
}

std::shared_ptr<DisplayObjectContainer> DisplayObject::get_parent() {
  if (!parent_) return nullptr;
  // The lock gives null when the parent is no longer held by a shared pointer, as during its
  // destruction.
  return std::static_pointer_cast<DisplayObjectContainer>(parent_->weak_from_this().lock());
}

std::shared_ptr<Stage> DisplayObject::get_stage() const {
  if (!stage_) return nullptr;
  return std::static_pointer_cast<Stage>(stage_->weak_from_this().lock());
}

std::shared_ptr<DisplayObject> DisplayObject::get_root() {
  // Stops just below the stage, so on the stage the root is the stage's direct child; off the
  // stage it is the topmost ancestor, or the object itself.
  DisplayObject* o = this;
  while (o->parent_ && o->parent_ != o->stage_) o = o->parent_;
  return std::static_pointer_cast<DisplayObject>(o->weak_from_this().lock());
}

geom::RectanglePtr DisplayObject::get_scrollRect() const {
  // Hands out a copy: changing it has no effect until it is set again.
  return hasScrollRect_ ? std::make_shared<geom::Rectangle>(scrollRect_) : nullptr;
}

geom::RectanglePtr DisplayObject::set_scrollRect(const geom::RectanglePtr& r) {
  hasScrollRect_ = r != nullptr;
  if (r) scrollRect_ = *r;
  nmeInvalidate();
  return r;
}

std::shared_ptr<DisplayObject> DisplayObject::set_mask(const std::shared_ptr<DisplayObject>& m) {
  // A mask that holds this object (as itself, a child, or through masks of
  // its own) would own it in a cycle that is never freed.
  if (m && ownsThrough(*m, this))
    throw rt::Error("An object cannot be masked by itself or by an object that contains or masks it.");
  // The old mask is counted down before the assignment, which may free it. Setting the same mask
  // again leaves its count as it was.
  if (mask_) --mask_->maskedCount_;
  mask_ = m;
  if (mask_) ++mask_->maskedCount_;
  nmeTransformChanged();
  return m;
}

bool DisplayObject::set_cacheAsBitmap(bool v) {
  cacheAsBitmap_ = v;
  if (!v) nmeRenderCache.reset();
  nmeTransformChanged();
  return v;
}

BlendMode DisplayObject::set_blendMode(BlendMode v) {
  if (v != blendMode_) {
    blendMode_ = v;
    nmeTransformChanged();
  }
  return v;
}

rt::Dynamic DisplayObject::get_filters() const {
  std::vector<rt::Dynamic> out;
  out.reserve(filters_.size());
  // Clones go out as clones came in, so editing a filter from this list changes nothing on screen
  // until the list is set again.
  for (const auto& f : filters_) out.push_back(rt::Dynamic::fromObject(f->clone()));
  return rt::makeArray(std::move(out));
}

rt::Dynamic DisplayObject::set_filters(const rt::Dynamic& v) {
  // A value that is no array leaves the object without filters.
  filters_.clear();
  if (rt::Array* a = v.asArray()) {
    for (const rt::Dynamic& item : a->items)
      if (auto f = rt::Conv<std::shared_ptr<filters::BitmapFilter>>::from(item)) filters_.push_back(f->clone());
  }
  ++filtersVersion_;
  // The render cache serves filters as well as cacheAsBitmap, so it is dropped only when neither
  // is left.
  if (filters_.empty() && !cacheAsBitmap_) nmeRenderCache.reset();
  nmeTransformChanged();
  return get_filters();
}

std::shared_ptr<geom::Transform> DisplayObject::get_transform() {
  return std::make_shared<geom::Transform>(std::static_pointer_cast<DisplayObject>(shared_from_this()));
}

std::shared_ptr<geom::Transform> DisplayObject::set_transform(const std::shared_ptr<geom::Transform>& t) {
  if (!t) rt::throwNullReference();
  // The values are copied over; t itself is not kept by this object.
  nmeSetMatrix(*t->get_matrix());
  nmeSetColorTransform(*t->get_colorTransform());
  return t;
}

rt::Dynamic DisplayObject::set_opaqueBackground(const rt::Dynamic& v) {
  opaqueBackground_ = v;
  nmeInvalidate();
  return v;
}

double DisplayObject::get_mouseX() {
  // An object off the stage measures against the current stage; with no stage at all the answer is
  // 0.
  Stage* s = stage_ ? stage_ : Stage::current().get();
  if (!s) return 0;
  // Both coordinates go through the inverse, because in a turned object the local x depends on the
  // global y too.
  double x = s->get_mouseX(), y = s->get_mouseY();
  nmeGlobalMatrix().inverted().apply(x, y);
  return x;
}

double DisplayObject::get_mouseY() {
  Stage* s = stage_ ? stage_ : Stage::current().get();
  if (!s) return 0;
  double x = s->get_mouseX(), y = s->get_mouseY();
  nmeGlobalMatrix().inverted().apply(x, y);
  return y;
}

// Stores the matrix as given and derives the fields from it, so that a later set_scaleX or
// set_rotation starts from matching values.
void DisplayObject::nmeSetMatrix(const geom::Matrix& m) {
  matrix_ = m;
  scaleX_ = std::sqrt(m.a * m.a + m.b * m.b);
  scaleY_ = std::sqrt(m.c * m.c + m.d * m.d);
  // A mirrored matrix has a negative determinant, and the flip is always put on scaleY. With a =
  // -1 and d = 1 the fields become scaleX 1, scaleY -1 and rotation 180, from which rebuildMatrix
  // gets the same matrix again.
  if (m.a * m.d - m.b * m.c < 0) scaleY_ = -scaleY_;
  rotation_ = std::atan2(m.b, m.a) * 180.0 / kPi;
  nmeTransformChanged();
}

void DisplayObject::nmeSetColorTransform(const geom::ColorTransform& ct) {
  colorTransform_ = ct;
  nmeTransformChanged();
}

geom::Matrix DisplayObject::nmeToParent() const {
  if (!hasScrollRect_) return matrix_;
  // The scroll shift comes before the matrix, so the rectangle's corner lands on the object's
  // position: with scrollRect x 10 and object x 100, local x 10 falls on 100 in the parent.
  return geom::Matrix(1, 0, 0, 1, -scrollRect_.x, -scrollRect_.y).then(matrix_);
}

geom::Matrix DisplayObject::nmeGlobalMatrix() const {
  geom::Matrix m = nmeToParent();
  // The inner matrix must apply first, hence the walk from this object outward.
  for (const DisplayObject* p = parent_; p; p = p->parent_) m = m.then(p->nmeToParent());
  return m;
}

geom::PointPtr DisplayObject::localToGlobal(const geom::PointPtr& p) {
  const geom::Point& q = rt::deref(p);
  double x = q.x, y = q.y;
  nmeGlobalMatrix().apply(x, y);
  return std::make_shared<geom::Point>(x, y);
}

geom::PointPtr DisplayObject::globalToLocal(const geom::PointPtr& p) {
  const geom::Point& q = rt::deref(p);
  double x = q.x, y = q.y;
  nmeGlobalMatrix().inverted().apply(x, y);
  return std::make_shared<geom::Point>(x, y);
}

// Objects with a drawing (sprites, shapes, the stage) show just that.
geom::Rectangle DisplayObject::nmeContentBounds(bool withStrokes) {
  Graphics* g = nmeGraphics();
  return g ? g->nmeBounds(withStrokes) : geom::Rectangle();
}

bool DisplayObject::nmeContentHit(double x, double y) {
  Graphics* g = nmeGraphics();
  return g && g->nmeHitTest(x, y);
}

void DisplayObject::nmeRenderContent(render::PaintContext& ctx) {
  if (Graphics* g = nmeGraphics()) contentPainter().drawGraphics(ctx, *g);
}

std::uint64_t DisplayObject::nmeContentVersion() {
  Graphics* g = nmeGraphics();
  // Adding in the bitmap versions lets a change of pixels show up here although nobody called
  // nmeInvalidate on this object.
  return ownVersion_ + (g ? g->nmeVersion() + g->nmeBitmapVersions() : 0);
}

// For changes of the object's own content: its own version rises, and so does the subtree version
// of itself and of all its ancestors.
void DisplayObject::nmeInvalidate() {
  ++ownVersion_;
  for (DisplayObject* o = this; o; o = o->parent_) ++o->subtreeVersion_;
  Damage::displayChanged();
}

// For changes of how the object is placed or blended. The count starts at the parent, since the
// object's own content is the same and only the picture of its holders differs.
void DisplayObject::nmeTransformChanged() {
  for (DisplayObject* o = parent_; o; o = o->parent_) ++o->subtreeVersion_;
  Damage::displayChanged();
}

geom::Rectangle DisplayObject::nmeBoundsUnder(const geom::Matrix& toTarget, bool withStrokes) {
  if (hasScrollRect_) {
    return transformRect(geom::Rectangle(0, 0, scrollRect_.width, scrollRect_.height), toTarget);
  }
  geom::Rectangle own = nmeContentBounds(withStrokes);
  if (own.width <= 0 && own.height <= 0) {
    // An empty object still sits at its origin.
    double x = 0, y = 0;
    toTarget.apply(x, y);
    return geom::Rectangle(x, y, 0, 0);
  }
  return transformRect(own, toTarget);
}

geom::RectanglePtr DisplayObject::getBounds(const std::shared_ptr<DisplayObject>& targetSpace) {
  geom::Matrix m;  // local to target
  // Goes from local to global and back down into the target. Without a target, or with the object
  // itself, the matrix stays the identity and the bounds are local.
  if (targetSpace && targetSpace.get() != this) m = nmeGlobalMatrix().then(targetSpace->nmeGlobalMatrix().inverted());
  return std::make_shared<geom::Rectangle>(nmeBoundsUnder(m, true));
}

geom::RectanglePtr DisplayObject::getRect(const std::shared_ptr<DisplayObject>& targetSpace) {
  geom::Matrix m;
  if (targetSpace && targetSpace.get() != this) m = nmeGlobalMatrix().then(targetSpace->nmeGlobalMatrix().inverted());
  // Differs from getBounds only in leaving the strokes out.
  return std::make_shared<geom::Rectangle>(nmeBoundsUnder(m, false));
}

bool DisplayObject::hitTestPoint(double x, double y, bool shapeFlag) {
  // The point is in global coordinates. Only the parent's matrix is passed on, since nmeHitTest
  // adds this object's own.
  geom::Matrix parentGlobal = parent_ ? parent_->nmeGlobalMatrix() : geom::Matrix();
  if (!shapeFlag) {
    geom::Rectangle b = nmeBoundsUnder(nmeToParent().then(parentGlobal), true);
    return x >= b.x && y >= b.y && x <= b.x + b.width && y <= b.y + b.height;
  }
  // With forMouse false, visibility and mouseEnabled play no part, so a hidden object can be hit,
  // as a mask may need.
  return nmeHitTest(x, y, parentGlobal, false).hit;
}

bool DisplayObject::hitTestObject(const std::shared_ptr<DisplayObject>& other) {
  if (!other) return false;
  geom::Rectangle a = nmeBoundsUnder(nmeGlobalMatrix(), true);
  geom::Rectangle b = other->nmeBoundsUnder(other->nmeGlobalMatrix(), true);
  // Bounds of no area (nothing drawn, a load that failed) touch nothing.
  if (a.isEmpty() || b.isEmpty()) return false;
  // Shared edges count as a hit: bounds from 0 to 10 touch bounds that start at 10.
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The matrix passed in must be this object's full one, scroll shift included, since scrollRect_ is
// compared in local coordinates.
bool DisplayObject::withinClip(double x, double y, const geom::Matrix& global) {
  if (hasScrollRect_) {
    double lx = x, ly = y;
    global.inverted().apply(lx, ly);
    // Left and top edges are inside, right and bottom ones outside: x 10 and width 20 accept 10 up
    // to just below 30.
    if (lx < scrollRect_.x || ly < scrollRect_.y || lx >= scrollRect_.x + scrollRect_.width ||
        ly >= scrollRect_.y + scrollRect_.height)
      return false;
  }
  // The flag ends the recursion if testing the mask leads back to this object, which could happen
  // when this object is put inside its mask after set_mask has checked.
  if (mask_ && !testingMask_) {
    bool inMask = false;
    {
      testingMask_ = true;
      // Clears the flag even when the hit test throws; left set, it would switch the mask off for
      // later tests.
      auto done = rt::onExit([this] { testingMask_ = false; });
      inMask = mask_->hitTestPoint(x, y, true);
    }
    if (!inMask) return false;
  }
  return true;
}

HitResult DisplayObject::nmeHitTest(double x, double y, const geom::Matrix& parentGlobal, bool forMouse) {
  if (forMouse && !visible_) return {};
  geom::Matrix global = nmeToParent().then(parentGlobal);
  // Clipping goes first, so content cut off by the scroll rectangle or mask cannot be hit.
  if (!withinClip(x, y, global)) return {};
  double lx = x, ly = y;
  global.inverted().apply(lx, ly);
  if (!nmeContentHit(lx, ly)) return {};
  HitResult r{true, nullptr};
  // A hit may come without a target: an object that is not interactive, or has mouseEnabled off,
  // reports the hit but leaves the target null.
  if (forMouse) {
    auto* io = dynamic_cast<InteractiveObject*>(this);
    if (io && io->mouseEnabled) r.target = io;
  }
  return r;
}

// A bare back link without ownership; storing it marks no change by itself.
void DisplayObject::nmeSetParent(DisplayObjectContainer* parent) { parent_ = parent; }

void DisplayObject::nmeSetStage(Stage* stage) { stage_ = stage; }

// A plain object is its own whole walk; ownsThrough relies on the starting object being visited
// too.
void DisplayObject::nmeForEach(const std::function<void(DisplayObject&)>& f) { f(*this); }

bool DisplayObject::dispatchEvent(const events::EventPtr& event) {
  events::EventPtr e = prepare(event);
  // The path is fixed before any listener runs, nearest parent first, and held by shared pointers,
  // so listeners may remove or move objects without changing or freeing it.
  std::vector<std::shared_ptr<DisplayObject>> chain;
  for (DisplayObject* p = parent_; p; p = p->parent_) {
    if (auto sp = std::static_pointer_cast<DisplayObject>(p->weak_from_this().lock())) chain.push_back(std::move(sp));
  }
  // Keeps this object alive to the end, should a listener drop the last other reference.
  auto keep = weak_from_this().lock();
  e->eventPhase = events::EventPhase::CAPTURING_PHASE;
  // Capturing runs the chain backwards. For a target whose parent is P and whose grandparent is
  // the stage, the order is stage, P, target, then P and stage again if the event bubbles.
  for (auto it = chain.rbegin(); it != chain.rend() && !e->nmeIsStopped(); ++it) (*it)->nmeDispatchHere(e);
  if (!e->nmeIsStopped()) {
    e->eventPhase = events::EventPhase::AT_TARGET;
    nmeDispatchHere(e);
  }
  if (e->bubbles) {
    e->eventPhase = events::EventPhase::BUBBLING_PHASE;
    for (auto it = chain.begin(); it != chain.end() && !e->nmeIsStopped(); ++it) (*it)->nmeDispatchHere(e);
  }
  // False means that a listener prevented the default action; stopping the event alone does not.
  return !e->isDefaultPrevented();
}

bool DisplayObject::willTrigger(const std::string& type) const {
  // Ancestors count even for events that do not bubble, as the capturing phase passes them anyway.
  for (const DisplayObject* o = this; o; o = o->parent_)
    if (o->hasEventListener(type)) return true;
  return false;
}

// The object's own stage comes first, then the current one; reportError is left for when there is
// neither.
void DisplayObject::nmeReportListenerError(std::exception_ptr error) {
  if (stage_) {
    stage_->nmeHandleException(error);
    return;
  }
  if (auto s = Stage::current()) {
    s->nmeHandleException(error);
    return;
  }
  reportError(error);
}

QN_REGISTER_CLASS(DisplayObject, "nme.display.DisplayObject", events::EventDispatcher) {
  // Fits the assertion in Damage::displayChanged, which changes made through these properties
  // reach.
  c.threadRule(rt::ThreadRule::MainOnly);
  c.prop("x", &DisplayObject::get_x, &DisplayObject::set_x);
  c.prop("y", &DisplayObject::get_y, &DisplayObject::set_y);
  c.prop("scaleX", &DisplayObject::get_scaleX, &DisplayObject::set_scaleX);
  c.prop("scaleY", &DisplayObject::get_scaleY, &DisplayObject::set_scaleY);
  c.prop("rotation", &DisplayObject::get_rotation, &DisplayObject::set_rotation);
  c.prop("alpha", &DisplayObject::get_alpha, &DisplayObject::set_alpha);
  c.prop("visible", &DisplayObject::get_visible, &DisplayObject::set_visible);
  c.prop("width", &DisplayObject::get_width, &DisplayObject::set_width);
  c.prop("height", &DisplayObject::get_height, &DisplayObject::set_height);
  c.prop("name", &DisplayObject::get_name, &DisplayObject::set_name);
  // Bound with a getter alone: the link changes through nmeSetParent, not by assigning this
  // property.
  c.prop("parent", &DisplayObject::get_parent);
  c.prop("stage", &DisplayObject::get_stage);
  c.prop("root", &DisplayObject::get_root);
  c.prop("scrollRect", &DisplayObject::get_scrollRect, &DisplayObject::set_scrollRect);
  c.prop("mask", &DisplayObject::get_mask, &DisplayObject::set_mask);
  c.prop("cacheAsBitmap", &DisplayObject::get_cacheAsBitmap, &DisplayObject::set_cacheAsBitmap);
  c.prop("blendMode", &DisplayObject::get_blendMode, &DisplayObject::set_blendMode);
  c.prop("filters", &DisplayObject::get_filters, &DisplayObject::set_filters);
  c.prop("transform", &DisplayObject::get_transform, &DisplayObject::set_transform);
  c.prop("opaqueBackground", &DisplayObject::get_opaqueBackground, &DisplayObject::set_opaqueBackground);
  c.prop("mouseX", &DisplayObject::get_mouseX);
  c.prop("mouseY", &DisplayObject::get_mouseY);
  c.field("loaderInfo", &DisplayObject::loaderInfo);
  c.method("localToGlobal", &DisplayObject::localToGlobal);
  c.method("globalToLocal", &DisplayObject::globalToLocal);
  c.method("getBounds", &DisplayObject::getBounds);
  c.method("getRect", &DisplayObject::getRect);
  c.method("hitTestPoint", &DisplayObject::hitTestPoint);
  c.method("hitTestObject", &DisplayObject::hitTestObject);
}

}  // namespace nme::display
