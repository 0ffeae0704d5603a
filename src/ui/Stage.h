#pragma once

#include <memory>

#include "nme/Lib.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"

namespace ui {

// The main stage, reached through the root display object; null before the
// program's window exists.
inline std::shared_ptr<nme::display::Stage> currentStage() {
  auto current = nme::Lib::get_current();
  return current ? current->get_stage() : nullptr;
}

}  // namespace ui
