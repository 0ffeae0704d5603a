#pragma once

// The tests' way to the widgets that the screens keep to themselves: an icon
// button has no text by which a test could find it on the stage as a user
// finds it by looking. A test reads a widget by the name the screen's
// describe() gives scripts, in the type it asks for, so that each widget is
// named once, in the screen's registration:
//   widgets(view).button("btnOk")->get_visible()
// Only what scripts do not see is reached as the screen's friend.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "nme/display/Sprite.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "ui/button/Button.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
#include "ui/panel/Panel.h"
#include "view/EditView.h"
#include "view/ProjectListView.h"
#include "view/ProjectView.h"
#include "view/RunView.h"

namespace view {

template <class V>
struct Widgets {
  V& v;

  // The screen's member of that name as a script reads it, converted to W;
  // a name the screen does not describe fails the test.
  template <class W>
  W get(std::string_view name) const {
    const rt::Member* m = V::staticClass().find(name);
    if (m == nullptr || !m->get)
      throw std::logic_error(V::staticClass().name() + " describes no widget " + std::string(name));
    return rt::Conv<W>::from(m->get(&v));
  }

  // Writes it as a script would.
  template <class W>
  void set(std::string_view name, const W& value) const {
    const rt::Member* m = V::staticClass().find(name);
    if (m == nullptr || !m->set)
      throw std::logic_error(V::staticClass().name() + " describes no writable widget " + std::string(name));
    m->set(&v, rt::Conv<W>::to(value));
  }

  ui::button::ButtonPtr button(std::string_view name) const { return get<ui::button::ButtonPtr>(name); }
  ui::list::ListPtr list(std::string_view name) const { return get<ui::list::ListPtr>(name); }
  ui::list::ListItemPtr item(std::string_view name) const { return get<ui::list::ListItemPtr>(name); }
  ui::panel::PanelPtr panel(std::string_view name) const { return get<ui::panel::PanelPtr>(name); }
  nme::display::SpritePtr sprite(std::string_view name) const { return get<nme::display::SpritePtr>(name); }
  nme::text::TextFieldPtr text(std::string_view name) const { return get<nme::text::TextFieldPtr>(name); }
  nme::text::TextFormatPtr format(std::string_view name) const { return get<nme::text::TextFormatPtr>(name); }
  std::vector<nme::text::TextFieldPtr> texts(std::string_view name) const {
    return get<std::vector<nme::text::TextFieldPtr>>(name);
  }
};

// The edit screen's widgets, with the name box buttons that scripts do not
// see (the screen's friend).
struct ViewProbe : Widgets<EditView> {
  const ui::button::ButtonPtr& btnOk() const { return v.btnOk; }
  const ui::button::ButtonPtr& btnCancel() const { return v.btnCancel; }
};

// The widgets of a screen.
template <class V>
auto widgets(V& screen) {
  if constexpr (std::is_same_v<V, EditView>)
    return ViewProbe{{screen}};
  else
    return Widgets<V>{screen};
}
template <class V>
auto widgets(std::shared_ptr<V>& screen) {
  return widgets(*screen);
}
template <class V>
auto widgets(const std::shared_ptr<V>& screen) {
  return widgets(*screen);
}

}  // namespace view
