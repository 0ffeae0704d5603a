#pragma once

// The stage: root of a window's display list.
//
// Contract with the window back ends and the main loop:
//  - `auto stage = std::make_shared<Stage>(width, height);` then
//    `Stage::setCurrent(stage)` for the main window (nme.Lib wraps
//    `Stage::current()`); a secondary window keeps its own stage.
//  - `nmeHandleInput(const backend::InputEvent&)`: hit testing, focus and
//    the dispatch of MouseEvent (down/up/click/doubleClick/move/wheel,
//    over/out, rollOver/rollOut, middle and right variants), KeyboardEvent,
//    TextEvent "textInput" and FocusEvent with capture and bubble phases;
//    Resize sets the stage size and dispatches "resize"; Activate and
//    Deactivate broadcast "activate"/"deactivate" to the whole tree; Quit
//    dispatches a cancelable "close" on the stage, and a listener's
//    preventDefault keeps the window (nmeCloseRefused tells the loop).
//    Errors of listeners never escape.
//  - `nmeEnterFrame()`: broadcasts "enterFrame" to the stage and its tree.
//  - `nmePrepareRender()`: before painting, the "render" broadcast that
//    invalidate() asked for (the painter is display::render).
//  - `get_frameRate()`/`set_frameRate()`: the loop reads the frame rate.
//  - `nmeHandleException(std::exception_ptr)`: the guard of callbacks run by
//    the loop reports escaped exceptions here (onUnhandledException or the
//    trace).

#include <exception>
#include <memory>
#include <vector>

#include "nme/backend/Input.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage3D.h"

namespace nme::events {
class MouseEvent;
}

namespace nme::display {

class Sprite;

class Stage : public DisplayObjectContainer {
  QN_OBJECT(Stage)
 public:
  Stage(int width, int height);
  ~Stage() override;

  static std::shared_ptr<Stage> current();
  static void setCurrent(const std::shared_ptr<Stage>& stage);

  int get_stageWidth() const { return width_; }
  int get_stageHeight() const { return height_; }
  StageAlign align = StageAlign::TOP_LEFT;
  StageScaleMode scaleMode = StageScaleMode::NO_SCALE;
  StageQuality quality = StageQuality::BEST;
  StageDisplayState displayState = StageDisplayState::NORMAL;
  std::uint32_t color = 0xFFFFFF;
  double get_frameRate() const { return frameRate_; }
  double set_frameRate(double v);
  InteractiveObjectPtr get_focus() const;
  InteractiveObjectPtr set_focus(const InteractiveObjectPtr& focus);
  geom::RectanglePtr get_softKeyboardRect() const;
  bool requestSoftKeyboard() { return false; }
  const std::vector<Stage3DPtr>& get_stage3Ds() const { return stage3Ds_; }
  rt::Dynamic get_stageVideos() const;
  std::shared_ptr<Graphics> get_graphics() const { return graphics_; }
  // A function of the exception and its stack text.
  rt::Dynamic onUnhandledException;
  // The platform window of this stage (set by the window layer).
  rt::Dynamic window;
  int getOrientation() const { return 1; }
  // Opens a URL through the installed opener (the window layer's).
  void openURLSecure(const std::string& url);
  static void setURLOpener(std::function<void(const std::string&)> opener);
  // The clock (seconds) that tells double clicks apart; the loop may give
  // its own (a virtual one in headless runs). Null restores the default.
  static void setClock(std::function<double()> clock);
  // Asks for a "render" broadcast before the next drawing.
  void invalidate() { renderPending_ = true; }
  double get_mouseX() const { return mouseX_; }
  double get_mouseY() const { return mouseY_; }

  // ---- contract with the loop and the window back ends
  void nmeHandleInput(const backend::InputEvent& in);
  // Whether the last Quit's "close" was refused by a listener.
  bool nmeCloseRefused() const { return closeRefused_; }
  void nmeEnterFrame();
  void nmePrepareRender();
  void nmeHandleException(std::exception_ptr error);
  void nmeResize(int width, int height);
  // Broadcasts an event to the stage and every object of its tree.
  void nmeBroadcast(const events::EventPtr& event);

  // ---- platform internals
  void nmeSetDrag(Sprite* sprite, bool lockCenter, const geom::RectanglePtr& bounds);
  void nmeClearDrag(Sprite* sprite);
  // A display object leaves the tree: pointers to it go.
  void nmeForget(DisplayObject* object);

  Graphics* nmeGraphics() override { return graphics_.get(); }
  std::shared_ptr<DisplayObjectContainer> get_parent() override { return nullptr; }

 private:
  void mouseInput(const backend::InputEvent& in);
  void keyInput(const backend::InputEvent& in);
  void textInput(const backend::InputEvent& in);
  void updateOver(InteractiveObject* target, const backend::InputEvent& in);
  void moveDrag(double x, double y);
  InteractiveObject* targetAt(double x, double y);
  std::shared_ptr<events::MouseEvent> mouseEvent(const char* type, InteractiveObject& target,
                                                 const backend::InputEvent& in, int delta = 0);
  void dispatchMouse(const char* type, InteractiveObject& target, const backend::InputEvent& in, int delta = 0,
                     int clickCount = 0);

  int width_, height_;
  double frameRate_ = 60;
  std::weak_ptr<InteractiveObject> focus_;
  std::vector<Stage3DPtr> stage3Ds_;
  std::shared_ptr<Graphics> graphics_;
  bool renderPending_ = false;
  bool closeRefused_ = false;
  double mouseX_ = 0, mouseY_ = 0;
  bool buttonDown_[3] = {false, false, false};
  std::weak_ptr<InteractiveObject> pressed_[3];
  std::weak_ptr<InteractiveObject> over_;
  std::weak_ptr<InteractiveObject> lastClick_;
  double lastClickTime_ = -1e9;
  bool shift_ = false, ctrl_ = false, alt_ = false, command_ = false;
  std::weak_ptr<Sprite> drag_;
  bool dragLockCenter_ = false;
  double dragOffsetX_ = 0, dragOffsetY_ = 0;
  geom::RectanglePtr dragBounds_;
};

using StagePtr = std::shared_ptr<Stage>;

}  // namespace nme::display
