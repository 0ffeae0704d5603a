#pragma once

#include <memory>
#include <string>

#include "nme/display/Sprite.h"

namespace ui::panel {

// A container that lines its visible children up left to right with a
// fixed gap; it draws nothing itself. Only the arrangement "raw" places
// children; any other leaves their positions to their users.
class Panel : public nme::display::Sprite {
  QN_OBJECT(Panel)
 public:
  Panel() = default;

  std::string arrange = "raw";
  double left = 0;
  double top = 0;
  double gap = 0;

  // Places the child after the last visible one (at left when none), then
  // adds it on top.
  nme::display::DisplayObjectPtr addChild(const nme::display::DisplayObjectPtr& child);
  // Lays the visible children out again from left; y stays.
  void reArrange();
  nme::display::DisplayObjectPtr getLastVisible() const;
  // Takes every child off the panel, dropping the listeners registered on
  // them and on the panel.
  void destroy();
};

using PanelPtr = std::shared_ptr<Panel>;

}  // namespace ui::panel
