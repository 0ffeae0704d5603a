/*
 * Places a child once, when it is added, and again only when reArrange is called, so hiding or
 * resizing a child leaves the others where they are until then.
 */
#include "ui/panel/Panel.h"

#include "rt/Bind.h"

namespace ui::panel {

nme::display::DisplayObjectPtr Panel::addChild(const nme::display::DisplayObjectPtr& child) {
  if (arrange == "raw" && child) {
    auto last = getLastVisible();
    // With left 5 and gap 2, a first child 10 wide goes to 5 and the next to 5 + 10 + 2 = 17.
    child->set_x(last ? last->get_x() + last->get_width() + gap : left);
    child->set_y(top);
  }
  return Sprite::addChild(child);
}

void Panel::reArrange() {
  if (arrange != "raw") return;
  double x = left;
  int count = get_numChildren();
  for (int i = 0; i < count; ++i) {
    auto child = getChildAt(i);
    // A hidden child takes no room and keeps its old x.
    if (!child->get_visible()) continue;
    child->set_x(x);
    x += child->get_width() + gap;
  }
}

nme::display::DisplayObjectPtr Panel::getLastVisible() const {
  const auto& children = nmeChildren();
  // Searches from the top of the child order, which need not be the rightmost child.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->get_visible()) return *it;
  return nullptr;
}

void Panel::destroy() {
  removeAllEvents();
  while (get_numChildren() > 0) {
    auto child = getChildAt(0);
    child->removeAllEvents();
    removeChild(child);
  }
}

QN_REGISTER_CLASS(Panel, "ui.panel.Panel", nme::display::Sprite) {
  using T = Panel;
  c.ctor<>();
  c.field("arrange", &T::arrange);
  c.field("left", &T::left);
  c.field("top", &T::top);
  c.field("gap", &T::gap);
  c.method("addChild", &T::addChild);
  c.method("reArrange", &T::reArrange);
  c.method("getLastVisible", &T::getLastVisible);
  c.method("destroy", &T::destroy);
}

}  // namespace ui::panel
