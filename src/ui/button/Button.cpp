/*
 * Draws a bordered rectangle and keeps up to two icons centred in it, one for each toggle state.
 * An icon text goes through setIcon, which fills the template, renders the result and swaps it for
 * the old icon. Size and toggle changes go through renderSVG, which lays out the active icon again
 * and hides the other. The template is filled only when a text is set, so svgTemplateContext has
 * to be ready before that.
 */
#include "ui/button/Button.h"

#include <algorithm>
#include <cmath>

#include "nme/events/MouseEvent.h"
#include "rt/Bind.h"
#include "rt/Template.h"
#include "rt/Xml.h"
#include "ui/button/Icon.h"
#include "ui/panel/Panel.h"

namespace ui::button {

using nme::display::CapsStyle;
using nme::display::LineScaleMode;

Button::Button(const rt::Dynamic& context) {
  buttonMode = true;
  // The icon sprites are children; with this off, a click on one has the button as its target.
  mouseChildren = false;
  // While this is set, a setter that changes its value does not draw; the one draw at the end
  // covers them all.
  preventDraving = true;
  set_borderThick(2);
  set_borderColor(0);
  set_backgroundAlpha(0);
  preventDraving = false;
  svgTemplateContext = context;
  // First of the click listeners, so that the screens' own see the new state.
  addEventListener(nme::events::MouseEvent::CLICK, [this](nme::events::MouseEvent&) {
    if (toggleMode) set_toggle(!toggle);
  });
  draw();
}

// Defined here because the unique_ptr members need the complete Icon to delete it, and the header
// only declares it.
Button::~Button() = default;

void Button::draw() {
  if (preventDraving) return;
  auto g = get_graphics();
  g->clear();
  if (borderThick > 0)
    g->lineStyle(borderThick, static_cast<std::uint32_t>(borderColor), 1, false, LineScaleMode::NORMAL,
                 CapsStyle::SQUARE);
  g->beginFill(0xFFFFFF, backgroundAlpha);
  g->drawRect(0, 0, _width, _height);
  g->endFill();
}

// Rounds to the nearest whole pixel: 60 × 40 with a border of 1 gives 40 - 2 = 38.
int Button::iconSize(double border) const {
  return static_cast<int>(std::floor(std::min(_width, _height) - 2 * border + 0.5));
}

std::shared_ptr<rt::Xml> Button::getSVGXML(const std::string& text) const {
  return rt::Xml::parse(rt::Template(text).execute(svgTemplateContext));
}

// An equal text changes nothing, even if svgTemplateContext has changed since; setting null first
// has the same text filled anew.
std::optional<std::string> Button::setIcon(std::unique_ptr<Icon>& icon, std::optional<std::string>& current,
                                           const std::optional<std::string>& text, double border, bool visible) {
  if (text == current) return text;
  current = text;
  // Empties the member before anything below can throw.
  std::unique_ptr<Icon> old = std::move(icon);
  if (old) {
    removeChild(old->sprite);
    // A replaced document's scripts end with it, as a dropped one's do.
    old->terminate();
  }
  if (!text) {
    draw();
    return text;
  }
  // A text that fails leaves the button without this icon, so that later
  // size and toggle changes have nothing stale to lay out.
  auto fresh = std::make_unique<Icon>(rt::Template(*text).execute(svgTemplateContext));
  fresh->render(iconSize(border));
  fresh->sprite->set_visible(visible);
  // Stored only once it has rendered, and before centerSvg, which reaches the icons through the
  // members.
  icon = std::move(fresh);
  centerSvg();
  addChild(icon->sprite);
  draw();
  return text;
}

// The plain icon shows unless toggle mode is on and toggled; outside toggle mode the value of
// `toggle` has no effect on it.
std::optional<std::string> Button::set_svg(const std::optional<std::string>& text) {
  return setIcon(icon_, svg_, text, svgBorder, !(toggleMode && toggle));
}

std::optional<std::string> Button::set_svgToggle(const std::optional<std::string>& text) {
  return setIcon(toggleIcon_, svgToggle_, text, svgToggleBorder, toggleMode && toggle);
}

// Outside toggle mode the value is stored, but renderSVG goes on showing the plain icon.
bool Button::set_toggle(bool value) {
  if (value != toggle) {
    toggle = value;
    renderSVG();
    draw();
  }
  return value;
}

int Button::set_borderColor(int value) {
  if (value != borderColor) {
    borderColor = value;
    draw();
  }
  return value;
}

double Button::set_borderThick(double value) {
  if (value != borderThick) {
    borderThick = value;
    draw();
  }
  return value;
}

double Button::set_backgroundAlpha(double value) {
  if (value != backgroundAlpha) {
    backgroundAlpha = value;
    draw();
  }
  return value;
}

// The icon follows the shorter side: widening 60 × 40 to 80 × 40 keeps it at 38 and only moves its
// x from 11 to 21.
double Button::set_width(double value) {
  if (value != _width) {
    _width = value;
    renderSVG();
    draw();
  }
  return value;
}

double Button::set_height(double value) {
  if (value != _height) {
    _height = value;
    renderSVG();
    draw();
  }
  return value;
}

// The state changes before reArrange, so that the panel lays out its row by the new one. An
// unchanged value costs no new layout.
bool Button::set_visible(bool value) {
  if (value == get_visible()) return value;
  DisplayObject::set_visible(value);
  if (auto panel = std::dynamic_pointer_cast<panel::Panel>(get_parent())) panel->reArrange();
  return value;
}

// Only the active icon is rendered again; the hidden one keeps its old size until its turn comes.
// Toggled on without a toggle icon, the button shows neither.
void Button::renderSVG() {
  bool toggled = toggleMode && toggle;
  Icon* active = toggled ? toggleIcon_.get() : icon_.get();
  Icon* other = toggled ? icon_.get() : toggleIcon_.get();
  if (other) other->sprite->set_visible(false);
  if (!active) {
    centerSvg();
    return;
  }
  active->sprite->set_visible(true);
  active->render(iconSize(toggled ? svgToggleBorder : svgBorder));
  centerSvg();
}

void Button::centerSvg() {
  for (Icon* icon : {icon_.get(), toggleIcon_.get()}) {
    if (!icon) continue;
    icon->sprite->set_x((_width - icon->minWidth) * 0.5);
    icon->sprite->set_y((_height - icon->minHeight) * 0.5);
  }
}

// Drawing is held back first, since clearing the icon texts below calls draw, which would fill the
// cleared graphics again. Going through the setters also removes the sprites and ends the
// documents' scripts.
void Button::destroy() {
  preventDraving = true;
  get_graphics()->clear();
  removeAllEvents();
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<Button>(shared_from_this()));
  set_svg(std::nullopt);
  set_svgToggle(std::nullopt);
}

nme::display::SpritePtr Button::get_svgSprite() const { return icon_ ? icon_->sprite : nullptr; }
nme::display::SpritePtr Button::get_svgToggleSprite() const { return toggleIcon_ ? toggleIcon_->sprite : nullptr; }
double Button::get_svgMinWidth() const { return icon_ ? icon_->minWidth : 0; }
double Button::get_svgMinHeight() const { return icon_ ? icon_->minHeight : 0; }
double Button::get_svgToggleMinWidth() const { return toggleIcon_ ? toggleIcon_->minWidth : 0; }
double Button::get_svgToggleMinHeight() const { return toggleIcon_ ? toggleIcon_->minHeight : 0; }

// Writes to a prop with a setter redraw or lay out at once. The plain fields, such as toggleMode
// and the two icon borders, take effect at the next renderSVG or new icon text.
QN_REGISTER_CLASS(Button, "ui.button.Button", nme::display::Sprite) {
  using T = Button;
  c.ctor<rt::Dynamic>(rt::declared);
  c.prop("width", &T::get_width, &T::set_width);
  c.prop("height", &T::get_height, &T::set_height);
  c.field("toggleMode", &T::toggleMode);
  c.prop("toggle", [](T* b) { return b->toggle; }, &T::set_toggle);
  c.prop("borderColor", [](T* b) { return b->borderColor; }, &T::set_borderColor);
  c.prop("borderThick", [](T* b) { return b->borderThick; }, &T::set_borderThick);
  c.prop("backgroundAlpha", [](T* b) { return b->backgroundAlpha; }, &T::set_backgroundAlpha);
  c.field("svgTemplateContext", &T::svgTemplateContext);
  c.field("svgBorder", &T::svgBorder);
  c.field("svgToggleBorder", &T::svgToggleBorder);
  c.field("preventDraving", &T::preventDraving);
  c.prop("svg", &T::get_svg, &T::set_svg);
  c.prop("svgToggle", &T::get_svgToggle, &T::set_svgToggle);
  c.prop("svgSprite", &T::get_svgSprite);
  c.prop("svgToggleSprite", &T::get_svgToggleSprite);
  c.prop("svgMinWidth", &T::get_svgMinWidth);
  c.prop("svgMinHeight", &T::get_svgMinHeight);
  c.prop("svgToggleMinWidth", &T::get_svgToggleMinWidth);
  c.prop("svgToggleMinHeight", &T::get_svgToggleMinHeight);
  c.prop("visible", [](T* b) { return b->get_visible(); }, &T::set_visible);
  c.method("set_svg", &T::set_svg);
  c.method("set_svgToggle", &T::set_svgToggle);
  c.method("set_toggle", &T::set_toggle);
  c.method("set_borderColor", &T::set_borderColor);
  c.method("set_borderThick", &T::set_borderThick);
  c.method("set_backgroundAlpha", &T::set_backgroundAlpha);
  c.method("draw", &T::draw);
  c.method("renderSVG", &T::renderSVG);
  c.method("centerSvg", &T::centerSvg);
  c.method("getSVGXML", &T::getSVGXML);
  c.method("destroy", &T::destroy);
}

}  // namespace ui::button
