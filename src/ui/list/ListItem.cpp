/*
 * Keeps a list row's label, button and background in step with its height and selection. A row can
 * start empty and get its label later, when makeContent runs the stored maker, which is expected
 * to call setLabel. draw measures the list through the parent chain, so a row has to be in its
 * container before it can paint itself.
 */
#include "ui/list/ListItem.h"

#include "rt/Bind.h"
#include "theme/Theme.h"

namespace ui::list {


ListItem::ListItem(const nme::text::TextFieldPtr& label, const button::ButtonPtr& button) : _button(button) {
  setLabel(label);
  if (_button) addChild(_button);
}

void ListItem::setLabel(const nme::text::TextFieldPtr& label) {
  if (_label == label) return;
  // A label that has since moved to another parent is left there.
  if (_label && _label->get_parent().get() == this) removeChild(_label);
  _label = label;
  if (!_label) return;
  // Taken before draw can recolour the label, so that deselecting restores the caller's own
  // colour.
  _labelColor = _label->get_textColor();
  // Below a button added first, as the constructor orders them.
  addChildAt(_label, 0);
}

bool ListItem::makeContent() {
  if (!contentMaker_) return false;
  // Emptied before the call, so a maker that leads back here finds nothing pending and is not run
  // twice.
  auto make = std::move(contentMaker_);
  contentMaker_ = nullptr;
  make(*this);
  return true;
}

double ListItem::set_itemHeight(double value) {
  if (value != itemHeight_) itemHeight_ = value;
  return value;
}

bool ListItem::set_selected(bool value) {
  if (value != selected_) {
    selected_ = value;
    // Without a parent this draws nothing, but the new state is kept for the next draw.
    draw();
  }
  return value;
}

void ListItem::draw() {
  auto parent = get_parent();
  if (!parent) return;
  // The row's parent is the list's item container, so the list itself is one level further up.
  auto list = parent->get_parent();
  double w = list ? list->get_width() : parent->get_width();
  auto g = get_graphics();
  g->clear();
  // An unselected row still gets a fill, at zero opacity, so its shape covers the whole band.
  if (selected_)
    g->beginFill(static_cast<std::uint32_t>(theme::Theme::LIST_SELECTED_ITEM_BACKGROUND_COLOR), 1);
  else
    g->beginFill(0xFFFFFF, 0);
  g->drawRect(0, 0, w, itemHeight_);
  g->endFill();
  if (!_label) return;
  _label->set_textColor(selected_ ? theme::Theme::LIST_SELECTED_TEXT_COLOR : _labelColor);
  double labelHeight = _label->get_height();
  // A 24 pixel label in a 40 pixel row goes to y = 8; a label as tall as the row or taller keeps
  // its y.
  if (itemHeight_ > labelHeight) _label->set_y((itemHeight_ - labelHeight) * 0.5);
}

void ListItem::destroy() {
  // Frees whatever the maker captured, even if the row was never looked at.
  contentMaker_ = nullptr;
  data = rt::Dynamic();
  get_graphics()->clear();
  removeAllEvents();
  if (_label) {
    _label->removeAllEvents();
    _label->set_text("");
  }
  if (_button) {
    _button->destroy();
    _button = nullptr;
  }
  while (get_numChildren() > 0) removeChildAt(0);
}

QN_REGISTER_CLASS(ListItem, "ui.list.ListItem", nme::display::Sprite) {
  using T = ListItem;
  c.ctor<nme::text::TextFieldPtr, button::ButtonPtr>(rt::declared, rt::declared);
  c.field("data", &T::data);
  c.prop("_label", [](T* r) { return r->_label; });
  c.prop("_labelColor", [](T* r) { return r->_labelColor; });
  c.prop("_button", [](T* r) { return r->_button; });
  c.prop("itemHeight", &T::get_itemHeight, &T::set_itemHeight);
  c.prop("selected", &T::get_selected, &T::set_selected);
  c.method("get_itemHeight", &T::get_itemHeight);
  c.method("set_itemHeight", &T::set_itemHeight);
  c.method("get_selected", &T::get_selected);
  c.method("set_selected", &T::set_selected);
  c.method("draw", &T::draw);
  c.method("getLabel", &T::getLabel);
  c.method("getButton", &T::getButton);
  c.method("destroy", &T::destroy);
}

}  // namespace ui::list
