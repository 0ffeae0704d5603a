#pragma once

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Graphics.h"

namespace nme::display {

class Sprite : public DisplayObjectContainer {
  QN_OBJECT(Sprite)
 public:
  Sprite();

  std::shared_ptr<Graphics> get_graphics() const { return graphics_; }
  bool buttonMode = false;
  bool useHandCursor = true;
  std::shared_ptr<Sprite> hitArea;

  // Moves the sprite with the pointer until stopDrag, inside `bounds`
  // (parent coordinates) when given.
  void startDrag(bool lockCenter = false, const geom::RectanglePtr& bounds = nullptr);
  void stopDrag();
  DisplayObjectPtr dropTarget;

  Graphics* nmeGraphics() override { return graphics_.get(); }
  // With a hitArea, that sprite's shapes decide where this one is hit.
  HitResult nmeHitTest(double x, double y, const geom::Matrix& parentGlobal, bool forMouse) override;

 private:
  std::shared_ptr<Graphics> graphics_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace nme::display
