#pragma once

#include <vector>

#include "nme/display/InteractiveObject.h"

namespace nme::display {

// Owns its children, drawn in order (the last on top). Adding a child
// detaches it from its old parent; "added"/"addedToStage" and
// "removed"/"removedFromStage" are dispatched as usual.
class DisplayObjectContainer : public InteractiveObject {
  QN_OBJECT(DisplayObjectContainer)
 public:
  DisplayObjectContainer();
  // A container that starts with a name.
  explicit DisplayObjectContainer(const std::string& name);
  ~DisplayObjectContainer() override;

  bool mouseChildren = true;
  bool tabChildren = true;

  DisplayObjectPtr addChild(const DisplayObjectPtr& child);
  DisplayObjectPtr addChildAt(const DisplayObjectPtr& child, int index);
  DisplayObjectPtr removeChild(const DisplayObjectPtr& child);
  DisplayObjectPtr removeChildAt(int index);
  // Removes the children from begin to end inclusive (end < 0: the last).
  void removeChildren(int beginIndex = 0, int endIndex = 0x7fffffff);
  DisplayObjectPtr getChildAt(int index) const;
  DisplayObjectPtr getChildByName(const std::string& name) const;
  int getChildIndex(const DisplayObjectPtr& child) const;
  void setChildIndex(const DisplayObjectPtr& child, int index);
  void swapChildren(const DisplayObjectPtr& a, const DisplayObjectPtr& b);
  void swapChildrenAt(int a, int b);
  bool contains(const DisplayObjectPtr& child) const;
  int get_numChildren() const { return static_cast<int>(children_.size()); }
  // Every display object under the stage point, bottom to top.
  rt::Dynamic getObjectsUnderPoint(const geom::PointPtr& p);

  const std::vector<DisplayObjectPtr>& nmeChildren() const { return children_; }
  DisplayObjectContainer* nmeAsContainer() override { return this; }

  geom::Rectangle nmeBoundsUnder(const geom::Matrix& toTarget, bool withStrokes) override;
  HitResult nmeHitTest(double x, double y, const geom::Matrix& parentGlobal, bool forMouse) override;
  void nmeSetStage(Stage* stage) override;
  void nmeForEach(const std::function<void(DisplayObject&)>& f) override;

 private:
  void detach(std::size_t index, bool events);
  std::vector<DisplayObjectPtr> children_;
  std::vector<const DisplayObject*> removing_;  // children whose removal events run
};

using DisplayObjectContainerPtr = std::shared_ptr<DisplayObjectContainer>;

}  // namespace nme::display
