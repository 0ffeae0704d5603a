#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/text/TextField.h"
#include "rt/Dynamic.h"
#include "ui/button/Button.h"
#include "ui/window/Window.h"

namespace ui::window {

// The one open box of a box class (message, confirmation, panel): a
// centred modal window with a title bar, a clipped content area that the
// pointer drags and the wheel scrolls, and OK / Cancel icon buttons. The
// classes Alert, Confirm and ConfirmPanel each keep one of these.
class Box {
 public:
  enum class Kind { Message, Confirm, Panel };
  explicit Box(Kind kind) : kind_(kind) {}
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // Opens with a message text (message and confirmation boxes).
  void showMessage(const std::string& title, const std::string& message, bool isHtml,
                   const std::optional<double>& maxWidth, const std::optional<double>& maxHeight);
  // Opens around the caller's panel.
  void showPanel(const std::string& title, const nme::display::SpritePtr& panel,
                 const std::optional<double>& maxWidth, const std::optional<double>& maxHeight);
  bool isOpen() const { return w != nullptr; }

  void screenResize();
  void keyDown(nme::events::KeyboardEvent& event);
  void mouseDown(nme::events::MouseEvent& event);
  void mouseUp(nme::events::MouseEvent& event);
  void mouseMove(nme::events::MouseEvent& event);
  void mouseWheel(nme::events::MouseEvent& event);
  // Moves the content within its limits.
  void scroll(double dx, double dy);
  // Closes the box, then calls the callback read before.
  void okClick();
  void cancelClick();
  void destroy();

  WindowPtr w;
  nme::text::TextFieldPtr titleField;
  nme::display::SpritePtr clip;
  nme::text::TextFieldPtr messageField;
  nme::display::SpritePtr panelSprite;
  button::ButtonPtr btnOk;
  button::ButtonPtr btnCancel;
  rt::Dynamic onConfirmed;
  rt::Dynamic onCanceled;
  rt::Dynamic onResize;
  // Kept across boxes.
  bool isMouseDown = false;
  double oldStageX = 0;
  double oldStageY = 0;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;

 private:
  void openWindow(const std::string& title, bool isHtml, const std::optional<double>& maxWidth,
                  const std::optional<double>& maxHeight);
  void finishOpening();
  button::ButtonPtr makeButton(const char* icon, void (Box::*onClick)());
  double visibleHeight() const;
  // Whether another open box lies above this one on the stage.
  bool covered() const;
  Kind kind_;
  rt::Dynamic onKey_, onStageResize_;
  std::weak_ptr<nme::display::Stage> listenedStage_;
};

}  // namespace ui::window
