#pragma once

#include <memory>
#include <string>
#include <utility>

#include "diff/CompareRecord.h"
#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "rt/Dynamic.h"
#include "ui/button/Button.h"

namespace nme::display {
class Stage;
}
namespace nme::events {
class Event;
class MouseEvent;
}  // namespace nme::events

namespace diff {

// A full-stage sprite showing a compare list as two panes side by side: the
// first text on the left under the caption given, the second on the right
// under "Cloud". Both panes show every record, a character the other side
// lacks struck through in grey and a replaced one in red; they scroll
// together by drag and wheel below the captions. A close button destroys
// the window. Built and used on the main thread; the caller adds it to the
// display list. It keeps nothing of the list it was built from.
class WindowDiff : public nme::display::Sprite {
  QN_OBJECT(WindowDiff)
 public:
  WindowDiff(const CompareList& compareList, const std::string& caption);
  ~WindowDiff() override;

  // Lays the window out for the stage's size; a resize event that leaves
  // the size as it was changes nothing, a call with null always lays out.
  void screenResize(nme::events::Event* event);
  // The background over the whole stage, and the panes' clipping.
  void draw();
  // Takes the window down for good: listeners, button, panes, captions.
  void destroy();

  // The two panes' mark-up for a compare list: (left, right).
  static std::pair<std::string, std::string> render(const CompareList& compareList);

  int screenWidth = 0;
  int screenHeight = 0;
  ui::button::ButtonPtr btnClose;
  nme::display::SpritePtr tfContainer;
  nme::text::TextFieldPtr tf1;
  nme::text::TextFieldPtr tf2;
  nme::text::TextFieldPtr tf1Label;
  nme::text::TextFieldPtr tf2Label;

 private:
  void mouseDown(nme::events::MouseEvent& e);
  void mouseMove(nme::events::MouseEvent& e);
  void mouseUp(nme::events::MouseEvent& e);
  void mouseWheel(nme::events::MouseEvent& e);
  void movePanes(double dy);
  void stopListening();

  bool pressed = false;
  double lastY = 0;
  rt::Dynamic onResize_;
  std::weak_ptr<nme::display::Stage> listenedStage_;
};

using WindowDiffPtr = std::shared_ptr<WindowDiff>;

}  // namespace diff
