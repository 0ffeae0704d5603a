/*
 * Draws a bordered pop-up rectangle, keeps it centred if asked, and puts a stage-sized background
 * around it when it is modal. Setters store a changed value and call draw, which repaints
 * everything from the stored fields; a stage resize ends in the same draw. The constructor draws
 * but does not display: show puts the window on the stage, and destroy takes it off and stops
 * further drawing.
 */
#include "ui/window/Window.h"

#include <cmath>

#include "nme/events/MouseEvent.h"
#include "rt/Bind.h"
#include "ui/Stage.h"

namespace ui::window {

using nme::display::CapsStyle;
using nme::display::JointStyle;
using nme::display::LineScaleMode;
using nme::events::MouseEvent;

namespace {

constexpr std::uint32_t BACKGROUND = 0xFFFFFF;
constexpr double MODAL_ALPHA = 0.7;

}  // namespace

Window::Window(bool centered, bool modal) {
  auto stage = currentStage();
  if (stage) {
    screenWidth = stage->get_stageWidth();
    screenHeight = stage->get_stageHeight();
  }
  isCentered = centered;
  isModal = modal;
  // Setters that change a value redraw at once; the flag holds this back during set-up, and
  // screenResize at the end does the first drawing.
  preventDraving = true;
  set_borderThick(2);
  set_borderColor(0);
  set_backgroundAlpha(0.5);
  preventDraving = false;
  if (isModal) {
    modalBackground = std::make_shared<nme::display::Sprite>();
    for (const char* type :
         {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_WHEEL})
      modalBackground->addEventListener(type, [](MouseEvent& e) { e.stopImmediatePropagation(); });
  }
  // The listener captures a bare this, so it must be off the stage before the window dies. It is
  // kept in a member because removal needs the same listener object.
  onResize_ = nme::events::EventDispatcher::makeListener([this](nme::events::Event& e) { screenResize(&e); });
  if (stage) {
    stage->addEventListener(nme::events::Event::RESIZE, onResize_);
    listenedStage_ = stage;
  }
  // The size was read from the stage above and would count as unchanged; the null event forces the
  // drawing anyway.
  screenResize(nullptr);
}

// Covers a window released without destroy; after destroy the stage pointer is already reset and
// nothing happens here.
Window::~Window() { stopListening(); }

void Window::stopListening() {
  if (auto stage = listenedStage_.lock()) stage->removeEventListener(nme::events::Event::RESIZE, onResize_);
  listenedStage_.reset();
}

int Window::set_borderColor(int value) {
  if (value != borderColor) {
    borderColor = value;
    draw();
  }
  return value;
}

double Window::set_borderThick(double value) {
  if (value != borderThick) {
    borderThick = value;
    draw();
  }
  return value;
}

double Window::set_backgroundAlpha(double value) {
  if (value != backgroundAlpha) {
    backgroundAlpha = value;
    draw();
  }
  return value;
}

double Window::set_width(double value) {
  // Rounds before comparing: on a width of 100, setting 100.4 gives 100 and draws nothing, while
  // 100.5 gives 101 and redraws.
  double whole = std::floor(value + 0.5);
  if (whole != _width) {
    _width = whole;
    draw();
  }
  return whole;
}

double Window::set_height(double value) {
  double whole = std::floor(value + 0.5);
  if (whole != _height) {
    _height = whole;
    draw();
  }
  return whole;
}

void Window::screenResize(nme::events::Event* event) {
  auto stage = currentStage();
  // With no current stage the last known size stays in use.
  int w = stage ? stage->get_stageWidth() : screenWidth;
  int h = stage ? stage->get_stageHeight() : screenHeight;
  if (w == screenWidth && h == screenHeight && event) return;
  screenWidth = w;
  screenHeight = h;
  draw();
}

void Window::draw() {
  // Changes made while the flag is set are stored but not painted, and clearing it paints nothing
  // by itself: call draw afterwards.
  if (preventDraving) return;
  if (modalBackground) {
    auto g = modalBackground->get_graphics();
    g->clear();
    g->beginFill(BACKGROUND, MODAL_ALPHA);
    g->drawRect(0, 0, screenWidth, screenHeight);
    g->endFill();
  }
  auto g = get_graphics();
  g->clear();
  g->beginFill(BACKGROUND, backgroundAlpha);
  // With a thickness of 0 or less no line style is set after the clear, so the rectangle has a
  // fill and no outline.
  if (borderThick > 0)
    g->lineStyle(borderThick, static_cast<std::uint32_t>(borderColor), 1, false, LineScaleMode::NORMAL,
                 CapsStyle::SQUARE);
  if (isCentered) {
    // Recomputed on every draw, so a centred window overrides any position set by hand. On a stage
    // 800 wide, a width of 300 gives x = 250, and 301 gives 249.5.
    set_x((screenWidth - _width) * 0.5);
    set_y((screenHeight - _height) * 0.5);
  }
  g->drawRect(0, 0, _width, _height);
  g->endFill();
}

void Window::show() {
  // Needs a window already owned by a shared_ptr, so this cannot be called from the constructor.
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  // Removing first and adding again brings a window that is already shown back to the top.
  if (auto parent = get_parent()) parent->removeChild(self);
  auto stage = currentStage();
  if (modalBackground) {
    if (auto parent = modalBackground->get_parent()) parent->removeChild(modalBackground);
    if (stage) stage->addChild(modalBackground);
    modalBackground->addChild(self);
  } else if (stage) {
    stage->addChild(self);
  }
}

void Window::destroy() {
  // Stays set for good, so later setter calls cannot repaint the graphics cleared at the end.
  preventDraving = true;
  removeAllEvents();
  stopListening();
  if (modalBackground) {
    modalBackground->removeAllEvents();
    // Takes the window off the stage together with its background; the next step then separates
    // the window from the background.
    if (auto parent = modalBackground->get_parent()) parent->removeChild(modalBackground);
  }
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<Window>(shared_from_this()));
  get_graphics()->clear();
}

QN_REGISTER_CLASS(Window, "ui.window.Window", nme::display::Sprite) {
  using T = Window;
  c.ctor<bool, bool>(rt::declared, rt::declared);
  // Bound as plain fields: writing _width or _height skips the rounding and redraw that width and
  // height go through.
  c.field("_width", &T::_width);
  c.field("_height", &T::_height);
  c.prop("borderColor", [](T* w) { return w->borderColor; }, &T::set_borderColor);
  c.prop("borderThick", [](T* w) { return w->borderThick; }, &T::set_borderThick);
  c.prop("backgroundAlpha", [](T* w) { return w->backgroundAlpha; }, &T::set_backgroundAlpha);
  c.prop("width", &T::get_width, &T::set_width);
  c.prop("height", &T::get_height, &T::set_height);
  c.field("preventDraving", &T::preventDraving);
  c.field("isCentered", &T::isCentered);
  c.field("isModal", &T::isModal);
  c.field("screenWidth", &T::screenWidth);
  c.field("screenHeight", &T::screenHeight);
  c.prop("modalBackground", [](T* w) { return w->modalBackground; });
  c.method("set_borderColor", &T::set_borderColor);
  c.method("set_borderThick", &T::set_borderThick);
  c.method("set_backgroundAlpha", &T::set_backgroundAlpha);
  c.methodFn("screenResize", 1, [](rt::Object* o, rt::DynamicArgs args) {
    // Called without arguments, the event stays null and the window redraws even at an unchanged
    // size.
    auto event = args.empty() ? nullptr : args[0].as<nme::events::Event>();
    static_cast<T*>(o)->screenResize(event.get());
    return rt::Dynamic();
  });
  c.method("draw", &T::draw);
  c.method("show", &T::show);
  c.method("destroy", &T::destroy);
}

}  // namespace ui::window
