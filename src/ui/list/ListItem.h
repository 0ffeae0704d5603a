#pragma once

#include <functional>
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
  // A row whose content is made only when it is first needed: the list
  // calls `make` when the row comes into sight or is asked for by index;
  // `make` gives the row its label (setLabel) and its real height. Until
  // then the row stands in with the height it was given, so a long list
  // builds only the rows that are looked at.
  void setContentMaker(std::function<void(ListItem&)> make) { contentMaker_ = std::move(make); }
  bool hasPendingContent() const { return static_cast<bool>(contentMaker_); }
  // Makes the pending content; false when there was none.
  bool makeContent();
  void setLabel(const nme::text::TextFieldPtr& label);
  const nme::text::TextFieldPtr& getLabel() const { return _label; }
  const button::ButtonPtr& getButton() const { return _button; }
  void destroy();

 private:
  double itemHeight_ = 0;
  bool selected_ = false;
  std::function<void(ListItem&)> contentMaker_;
};

using ListItemPtr = std::shared_ptr<ListItem>;

}  // namespace ui::list
