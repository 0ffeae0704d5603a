#pragma once

#include <memory>

#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "rt/Dynamic.h"

namespace ui::window {

// The frame of every pop-up: a white, half-transparent rectangle with a
// border, optionally kept in the middle of the stage, optionally modal. A
// modal window lives inside a background sprite that covers the stage and
// swallows the presses, releases, moves and wheel turns that reach it, so
// nothing beneath the window sees them. The window follows the stage's
// size until destroy.
class Window : public nme::display::Sprite {
  QN_OBJECT(Window)
 public:
  explicit Window(bool isCentered = false, bool isModal = false);
  ~Window() override;

  double _width = 100;
  double _height = 70;
  int borderColor = 0;
  double borderThick = 2;
  double backgroundAlpha = 0.5;
  bool preventDraving = false;
  bool isCentered = false;
  bool isModal = false;
  int screenWidth = 0;
  int screenHeight = 0;
  nme::display::SpritePtr modalBackground;

  int set_borderColor(int value);
  double set_borderThick(double value);
  double set_backgroundAlpha(double value);
  // Whole pixels: floor(value + 0.5).
  double get_width() override { return _width; }
  double set_width(double value) override;
  double get_height() override { return _height; }
  double set_height(double value) override;

  // The stage's "resize" listener; a null event always redraws.
  void screenResize(nme::events::Event* event);
  void draw();
  // On top of the stage (inside the modal background when there is one).
  void show();
  // Off the display list, without listeners; never drawn again.
  void destroy();

 private:
  void stopListening();
  rt::Dynamic onResize_;
  std::weak_ptr<nme::display::Stage> listenedStage_;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ui::window
