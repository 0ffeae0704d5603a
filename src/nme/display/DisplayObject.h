#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/Enums.h"
#include "nme/events/EventDispatcher.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"

namespace nme::display::render {
class PaintContext;
}
namespace nme::geom {
class Transform;
}
namespace nme::filters {
class BitmapFilter;
}

namespace nme::display {

class DisplayObjectContainer;
class InteractiveObject;
class Graphics;
class Stage;

// Result of a hit test: whether anything was hit, and the object that
// takes mouse events for it (null while an ancestor still has to decide).
struct HitResult {
  bool hit = false;
  InteractiveObject* target = nullptr;
};

// The base of everything on the display list. Holds its transform as a
// matrix plus the scale and rotation it was built from; children are owned
// by their container, the parent and stage links are plain pointers that
// the container keeps current.
//
// Subclasses with content of their own (graphics, bitmaps, text) override
// the nmeContent* hooks; the painter and the hit test call them in local
// coordinates.
class DisplayObject : public events::EventDispatcher {
  QN_OBJECT(DisplayObject)
 public:
  DisplayObject();
  ~DisplayObject() override;

  double get_x() const { return matrix_.tx; }
  double set_x(double v);
  double get_y() const { return matrix_.ty; }
  double set_y(double v);
  double get_scaleX() const { return scaleX_; }
  double set_scaleX(double v);
  double get_scaleY() const { return scaleY_; }
  double set_scaleY(double v);
  double get_rotation() const { return rotation_; }  // degrees
  double set_rotation(double v);
  double get_alpha() const { return alpha_; }
  double set_alpha(double v);
  bool get_visible() const { return visible_; }
  bool set_visible(bool v);
  // The size of the bounds in the parent's space; setting one scales.
  virtual double get_width();
  virtual double set_width(double v);
  virtual double get_height();
  virtual double set_height(double v);
  const std::string& get_name() const { return name_; }
  std::string set_name(const std::string& v);
  virtual std::shared_ptr<DisplayObjectContainer> get_parent();
  std::shared_ptr<Stage> get_stage() const;
  // The top-most container below the stage (the object itself when off the
  // display list without a parent).
  std::shared_ptr<DisplayObject> get_root();
  geom::RectanglePtr get_scrollRect() const;
  geom::RectanglePtr set_scrollRect(const geom::RectanglePtr& r);
  std::shared_ptr<DisplayObject> get_mask() const { return mask_; }
  std::shared_ptr<DisplayObject> set_mask(const std::shared_ptr<DisplayObject>& m);
  bool get_cacheAsBitmap() const { return cacheAsBitmap_; }
  bool set_cacheAsBitmap(bool v);
  BlendMode get_blendMode() const { return blendMode_; }
  BlendMode set_blendMode(BlendMode v);
  // The filters the object is drawn through. Both ways the list is copied,
  // filter by filter: a filter changed afterwards takes effect only when
  // the list is assigned again. Entries that are no filter are dropped.
  rt::Dynamic get_filters() const;
  rt::Dynamic set_filters(const rt::Dynamic& v);
  std::shared_ptr<geom::Transform> get_transform();
  std::shared_ptr<geom::Transform> set_transform(const std::shared_ptr<geom::Transform>& t);
  rt::Dynamic get_opaqueBackground() const { return opaqueBackground_; }
  rt::Dynamic set_opaqueBackground(const rt::Dynamic& v);
  double get_mouseX();
  double get_mouseY();

  // Set by the loader for the root display object; only has to exist.
  rt::Dynamic loaderInfo;

  geom::PointPtr localToGlobal(const geom::PointPtr& p);
  geom::PointPtr globalToLocal(const geom::PointPtr& p);
  // Bounds in the space of `targetSpace` (the object itself when null).
  geom::RectanglePtr getBounds(const std::shared_ptr<DisplayObject>& targetSpace);
  // The same without strokes.
  geom::RectanglePtr getRect(const std::shared_ptr<DisplayObject>& targetSpace);
  // x, y in stage coordinates; shapeFlag tests the shapes, else the bounds.
  bool hitTestPoint(double x, double y, bool shapeFlag = false);
  bool hitTestObject(const std::shared_ptr<DisplayObject>& other);

  // Dispatches through the parent chain: capture, target, then bubble.
  bool dispatchEvent(const events::EventPtr& event) override;
  // Whether this object or one of its ancestors listens for the type.
  bool willTrigger(const std::string& type) const override;
  // A listener error goes to this object's stage (else the main stage).
  void nmeReportListenerError(std::exception_ptr error) override;

  // ---- platform internals
  const geom::Matrix& nmeMatrix() const { return matrix_; }
  // Local (content) space to the parent's space: the scrollRect offset, then
  // the matrix.
  geom::Matrix nmeToParent() const;
  void nmeSetMatrix(const geom::Matrix& m);
  geom::Matrix nmeGlobalMatrix() const;  // local to stage
  const geom::ColorTransform& nmeColorTransform() const { return colorTransform_; }
  void nmeSetColorTransform(const geom::ColorTransform& ct);
  const geom::Rectangle* nmeScrollRect() const { return hasScrollRect_ ? &scrollRect_ : nullptr; }
  DisplayObjectContainer* nmeParent() const { return parent_; }
  Stage* nmeStage() const { return stage_; }
  bool nmeIsMaskOf() const { return maskedCount_ > 0; }
  // The getters' values without a copy, for what runs over every object
  // each frame.
  DisplayObject* nmeMask() const { return mask_.get(); }
  const rt::Dynamic& nmeOpaqueBackground() const { return opaqueBackground_; }
  // The object as a container, null for any other object (cheaper than a
  // cast).
  virtual DisplayObjectContainer* nmeAsContainer() { return nullptr; }

  virtual Graphics* nmeGraphics() { return nullptr; }
  // Own content (children excluded), local coordinates.
  virtual geom::Rectangle nmeContentBounds(bool withStrokes);
  virtual bool nmeContentHit(double localX, double localY);
  virtual void nmeRenderContent(render::PaintContext& ctx);
  // Grows whenever the own content changes (for cached bitmaps).
  virtual std::uint64_t nmeContentVersion();
  // A change of the content or the subtree: cached bitmaps are redrawn.
  void nmeInvalidate();
  // A change of how the object sits in its parent (transform, alpha ...):
  // its own cached bitmap stays, those of its ancestors are redrawn.
  void nmeTransformChanged();
  std::uint64_t nmeSubtreeVersion() const { return subtreeVersion_; }
  // The filters as assigned last, and a count of their assignments.
  const std::vector<std::shared_ptr<filters::BitmapFilter>>& nmeFilters() const { return filters_; }
  std::uint64_t nmeFiltersVersion() const { return filtersVersion_; }

  // Bounds of the object and its subtree under `toTarget` (local to target).
  virtual geom::Rectangle nmeBoundsUnder(const geom::Matrix& toTarget, bool withStrokes);
  // `parentGlobal` is the parent's local-to-stage matrix; x, y are stage
  // coordinates. Visibility, scrollRect and masks apply.
  virtual HitResult nmeHitTest(double x, double y, const geom::Matrix& parentGlobal, bool forMouse);

  // Tree bookkeeping, called by containers.
  virtual void nmeSetParent(DisplayObjectContainer* parent);
  virtual void nmeSetStage(Stage* stage);
  // Calls `f` on this object and, for containers, every descendant.
  virtual void nmeForEach(const std::function<void(DisplayObject&)>& f);

 protected:
  void rebuildMatrix();
  bool withinClip(double x, double y, const geom::Matrix& global);

 private:
  friend class DisplayObjectContainer;
  geom::Matrix matrix_;
  double scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  double alpha_ = 1;
  bool visible_ = true;
  std::string name_;
  geom::Rectangle scrollRect_;
  bool hasScrollRect_ = false;
  std::shared_ptr<DisplayObject> mask_;
  int maskedCount_ = 0;
  bool testingMask_ = false;  // a mask whose content holds this object asks it again
  bool cacheAsBitmap_ = false;
  BlendMode blendMode_ = BlendMode::NORMAL;
  std::vector<std::shared_ptr<filters::BitmapFilter>> filters_;
  std::uint64_t filtersVersion_ = 0;
  rt::Dynamic opaqueBackground_;
  geom::ColorTransform colorTransform_;
  DisplayObjectContainer* parent_ = nullptr;
  Stage* stage_ = nullptr;
  std::uint64_t subtreeVersion_ = 1;
  std::uint64_t ownVersion_ = 1;

 public:
  // Painter state: the cached bitmap of cacheAsBitmap and of filters.
  std::shared_ptr<void> nmeRenderCache;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// The bounds of a rectangle under a matrix.
geom::Rectangle nmeTransformRect(const geom::Rectangle& r, const geom::Matrix& m);

}  // namespace nme::display
