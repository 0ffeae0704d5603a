#pragma once

#include <memory>

#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "rt/Dynamic.h"
#include "ui/button/Button.h"

namespace ui::list {

// One row of a scrolling list: a caller-made label and optional button on a
// band of the row's height and the list's width, drawn in the theme's
// selection colours while selected. `data` is the owner's key for the row.
class ListItem : public nme::display::Sprite {
  QN_OBJECT(ListItem)
 public:
  explicit ListItem(const nme::text::TextFieldPtr& label = nullptr, const button::ButtonPtr& button = nullptr);

  rt::Dynamic data;
  nme::text::TextFieldPtr _label;
  int _labelColor = 0;
  button::ButtonPtr _button;

  double get_itemHeight() const { return itemHeight_; }
  // Does not redraw: the list draws its rows.
  double set_itemHeight(double value);
  bool get_selected() const { return selected_; }
  bool set_selected(bool value);

  void draw();
  const nme::text::TextFieldPtr& getLabel() const { return _label; }
  const button::ButtonPtr& getButton() const { return _button; }
  void destroy();

 private:
  double itemHeight_ = 0;
  bool selected_ = false;
};

using ListItemPtr = std::shared_ptr<ListItem>;

}  // namespace ui::list
