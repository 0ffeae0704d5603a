#pragma once

// What the flow tests' window side reads of the program's screens, for the
// driving side to act on: where a display object stands, whether it shows,
// the rows of a list.

#include <ostream>
#include <memory>
#include <string>

#include "app/Quarnel.h"
#include "nme/Lib.h"
#include "nme/display/DisplayObject.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "sys/Sys.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"

namespace e2e::probe {

inline std::string env(const char* name) {
  auto v = sys::Sys::getEnv(name);
  return v ? *v : std::string();
}

// "x,y" of the object's centre on the stage; empty off the stage.
inline std::string centre(const nme::display::DisplayObjectPtr& o) {
  auto stage = o ? o->get_stage() : nullptr;
  if (!stage) return "";
  auto r = o->getBounds(stage);
  return std::to_string(int(r->x + r->width / 2)) + "," + std::to_string(int(r->y + r->height / 2));
}

// On the stage, and neither it nor a parent hidden.
inline bool shown(const nme::display::DisplayObjectPtr& o) {
  if (!o || !o->get_stage()) return false;
  for (nme::display::DisplayObject* d = o.get(); d; d = d->get_parent().get())
    if (!d->get_visible()) return false;
  return true;
}

// "row.<label>=x,y" for each row of a list that shows.
inline void rows(std::ostream& out, const ui::list::ListPtr& list) {
  for (int i = 0; i < list->numItems(); ++i)
    if (auto label = list->getItemAtIndex(i)->getLabel()) out << "row." << label->get_text() << "=" << centre(label) << "\n";
}

inline std::shared_ptr<app::Quarnel> findMainClass() {
  auto root = nme::Lib::get_current();
  for (int i = 0; root && i < root->get_numChildren(); ++i)
    if (auto q = std::dynamic_pointer_cast<app::Quarnel>(root->getChildAt(i))) return q;
  return nullptr;
}

}  // namespace e2e::probe
