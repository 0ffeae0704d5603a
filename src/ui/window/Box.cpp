/*
 * Builds, lays out and closes a modal window holding either a text message or a caller's panel.
 * showMessage and showPanel create the contents, finishOpening attaches the listeners, lays the
 * window out and shows it, and destroy takes it apart again. w is null while the box is closed,
 * and screenResize, scroll, the click handlers and destroy then do nothing. The content sits in
 * clip, whose scroll rectangle cuts it to the visible area, and scroll moves it inside. Open boxes
 * share one list, from which covered finds out whether another lies above.
 */
#include "ui/window/Box.h"

#include <algorithm>
#include <vector>

#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/events/Event.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextFormat.h"
#include "theme/Theme.h"
#include "ui/Stage.h"

namespace ui::window {

using env::Env;
using nme::events::EventDispatcher;
using nme::events::KeyboardEvent;
using nme::events::MouseEvent;

namespace {

// Puts the box's input listeners ahead of those registered with a lower priority on the same
// object.
constexpr int PRIORITY = 1000;
constexpr int ENTER = 13;
constexpr int ESCAPE = 27;
constexpr double WHEEL_STEP = 3;

// Every box that is open, in the order they opened.
std::vector<const Box*>& openBoxes() {
  static std::vector<const Box*> boxes;
  return boxes;
}

nme::text::TextFormatPtr boxFormat(int color) {
  return std::make_shared<nme::text::TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, color);
}

void setText(nme::text::TextField& field, const std::string& text, bool isHtml) {
  if (isHtml)
    field.set_htmlText(text);
  else
    field.set_text(text);
}

}  // namespace

// Call it only while the box is closed: w and the title field are replaced without taking an
// earlier window's listeners off the stage.
void Box::openWindow(const std::string& title, bool isHtml, const std::optional<double>& maxW,
                     const std::optional<double>& maxH) {
  maxWidth = maxW;
  maxHeight = maxH;
  w = std::make_shared<Window>(true, true);
  titleField = std::make_shared<nme::text::TextField>();
  titleField->set_defaultTextFormat(boxFormat(theme::Theme::MENU_FONT_COLOR));
  titleField->set_selectable(false);
  titleField->set_multiline(false);
  titleField->mouseEnabled = false;
  titleField->set_background(true);
  titleField->set_backgroundColor(theme::Theme::WINDOW_TITLE_BACKGROUND_COLOR);
  setText(*titleField, title, isHtml);
  titleField->set_x(2);
  titleField->set_y(2);
}

void Box::showMessage(const std::string& title, const std::string& message, bool isHtml,
                      const std::optional<double>& maxW, const std::optional<double>& maxH) {
  openWindow(title, isHtml, maxW, maxH);
  messageField = std::make_shared<nme::text::TextField>();
  // The format first: an empty field measures its line in its format.
  messageField->set_defaultTextFormat(boxFormat(0x000000));
  messageField->set_autoSize(nme::text::TextFieldAutoSize::LEFT);
  messageField->set_selectable(false);
  messageField->set_multiline(true);
  messageField->set_wordWrap(true);
  // A press on the message of a confirmation lands on the window, which
  // is where its drag starts.
  messageField->mouseEnabled = kind_ == Kind::Message;
  setText(*messageField, message, isHtml);
  messageField->set_x(2);
  w->addChild(titleField);
  clip = std::make_shared<nme::display::Sprite>();
  clip->addChild(messageField);
  w->addEventListener(MouseEvent::MOUSE_WHEEL, [this](MouseEvent& e) { mouseWheel(e); });
  w->addChild(clip);
  if (kind_ == Kind::Message) {
    // A message has nothing to confirm, so its one button closes the box directly and calls nobody
    // back.
    btnOk = makeButton("assets/icons/circle_ok.svg", &Box::destroy);
  } else {
    btnOk = makeButton("assets/icons/circle_ok.svg", &Box::okClick);
    btnCancel = makeButton("assets/icons/circle_cancel.svg", &Box::cancelClick);
  }
  finishOpening();
}

// The title is read as mark-up here. onConfirmed has to be set before the call, since it decides
// whether there is an OK button.
void Box::showPanel(const std::string& title, const nme::display::SpritePtr& panel,
                    const std::optional<double>& maxW, const std::optional<double>& maxH) {
  openWindow(title, true, maxW, maxH);
  panelSprite = panel;
  clip = std::make_shared<nme::display::Sprite>();
  clip->set_x(2);
  // A null panel gives an empty box that can still be cancelled.
  if (panelSprite) clip->addChild(panelSprite);
  w->addChild(titleField);
  w->addEventListener(MouseEvent::MOUSE_WHEEL, [this](MouseEvent& e) { mouseWheel(e); });
  w->addChild(clip);
  if (onConfirmed.isFunction()) btnOk = makeButton("assets/icons/circle_ok.svg", &Box::okClick);
  btnCancel = makeButton("assets/icons/circle_cancel.svg", &Box::cancelClick);
  finishOpening();
}

button::ButtonPtr Box::makeButton(const char* icon, void (Box::*onClick)()) {
  auto button = std::make_shared<button::Button>();
  button->set_borderThick(0);
  double size = Env::mmToPixels(7);
  button->set_width(size);
  button->set_height(size);
  button->set_svg(nme::Assets::getText(icon));
  button->addEventListener(MouseEvent::CLICK, [this, onClick](MouseEvent&) { (this->*onClick)(); });
  w->addChild(button);
  return button;
}

void Box::finishOpening() {
  auto background = w->modalBackground;
  background->addEventListener(MouseEvent::MOUSE_DOWN, [this](MouseEvent& e) { mouseDown(e); }, false, PRIORITY);
  background->addEventListener(MouseEvent::MOUSE_UP, [this](MouseEvent& e) { mouseUp(e); }, false, PRIORITY);
  background->addEventListener(MouseEvent::MOUSE_MOVE, [this](MouseEvent& e) { mouseMove(e); }, false, PRIORITY);
  onKey_ = EventDispatcher::makeListener([this](KeyboardEvent& e) { keyDown(e); });
  onStageResize_ = EventDispatcher::makeListener([this](nme::events::Event&) { screenResize(); });
  if (auto stage = currentStage()) {
    stage->addEventListener(KeyboardEvent::KEY_DOWN, onKey_, false, PRIORITY);
    stage->addEventListener(nme::events::Event::RESIZE, onStageResize_);
    // Remembers the stage that was listened to, so destroy removes the listeners from that one
    // whatever currentStage returns later.
    listenedStage_ = stage;
  }
  openBoxes().push_back(this);
  // Lays the window out before it is shown; a set onResize is therefore already called once during
  // opening.
  screenResize();
  w->show();
}

// The space between the title and the button row. The row takes 8 mm: a 7 mm button, 0.5 mm below
// it and 0.5 mm above.
double Box::visibleHeight() const { return w->get_height() - clip->get_y() - Env::mmToPixels(8); }

void Box::screenResize() {
  if (!w) return;
  auto stage = currentStage();
  double stageWidth = stage ? stage->get_stageWidth() : w->screenWidth;
  double stageHeight = stage ? stage->get_stageHeight() : w->screenHeight;
  double width = stageWidth * 0.8;
  // On a stage 1000 wide the box asks for 800, or 600 when maxWidth is 600. A bound only shrinks
  // the box, never widens it.
  if (maxWidth && width > *maxWidth) width = *maxWidth;
  double height = stageHeight * 0.8;
  if (maxHeight && height > *maxHeight) height = *maxHeight;
  w->set_width(width);
  w->set_height(height);
  // Read back so that the layout follows the size the window really has.
  width = w->get_width();
  height = w->get_height();
  titleField->set_width(width - 4);
  if (messageField) messageField->set_width(width - 4);
  // The order matters from here: the title's height sets clip's y, and visibleHeight reads that y
  // for the scroll rectangle.
  titleField->set_height(titleField->get_textHeight() + 4);
  clip->set_y(titleField->get_height() + 2);
  clip->set_scrollRect(std::make_shared<nme::geom::Rectangle>(0, 0, width - 4, visibleHeight()));
  double button = Env::mmToPixels(7);
  double buttonY = height - Env::mmToPixels(7.5);
  if (btnOk && btnCancel) {
    // Two 7 mm buttons with 1 mm between them make the 15 mm that are centred.
    btnOk->set_x((width - Env::mmToPixels(15)) * 0.5);
    btnCancel->set_x(btnOk->get_x() + btnOk->get_width() + Env::mmToPixels(1));
  } else if (btnOk || btnCancel) {
    (btnOk ? btnOk : btnCancel)->set_x((width - button) * 0.5);
  }
  for (const auto& b : {btnOk, btnCancel})
    if (b) b->set_y(buttonY);
  // Last, so the owner sees the finished layout and can fit its panel to it.
  if (onResize.isFunction()) onResize(w);
}

bool Box::covered() const {
  auto stage = listenedStage_.lock();
  // A box whose background is not directly on the stage it listens to counts as uncovered.
  if (!stage || !w || w->modalBackground->get_parent() != stage) return false;
  int mine = stage->getChildIndex(w->modalBackground);
  for (const Box* other : openBoxes()) {
    if (other == this || !other->w) continue;
    const auto& background = other->w->modalBackground;
    // A higher child index is drawn later, so that box lies on top. The order on the stage
    // decides, not the order of opening.
    if (background->get_parent() == stage && stage->getChildIndex(background) > mine) return true;
  }
  return false;
}

void Box::keyDown(KeyboardEvent& event) {
  // Keys are for the box on top.
  if (covered()) return;
  if (event.keyCode == ESCAPE) {
    // Escape counts as Cancel where there is a choice, so onCanceled is called; a message just
    // closes.
    if (kind_ == Kind::Message)
      destroy();
    else
      cancelClick();
    event.stopPropagation();
  } else if (event.keyCode == ENTER && kind_ != Kind::Message) {
    // Does nothing in a panel box opened without an OK button, though the key is still used up.
    okClick();
    event.stopPropagation();
  }
}

void Box::mouseDown(MouseEvent& event) {
  double x = w->get_x(), y = w->get_y() + clip->get_y();
  // A confirmation drags from its own background and from the message,
  // which takes no mouse itself; a panel box only from its background.
  bool onTarget = kind_ == Kind::Message || event.target == w || (kind_ == Kind::Confirm && event.target == clip);
  // The press must also fall in the scrolling area: a drag cannot start on the title or the button
  // row.
  if (onTarget && event.stageX >= x && event.stageX <= x + w->get_width() && event.stageY >= y &&
      event.stageY <= y + visibleHeight())
    isMouseDown = true;
  oldStageX = event.stageX;
  oldStageY = event.stageY;
  event.stopImmediatePropagation();
}

void Box::mouseMove(MouseEvent& event) {
  event.stopImmediatePropagation();
  // buttonDown stops a drag whose release never reached mouseUp, when isMouseDown would still be
  // set.
  if (!event.buttonDown || !isMouseDown) return;
  scroll(event.stageX - oldStageX, event.stageY - oldStageY);
  // Moving the reference point makes the next move scroll only by the distance since this one.
  oldStageX = event.stageX;
  oldStageY = event.stageY;
}

void Box::mouseUp(MouseEvent& event) {
  isMouseDown = false;
  event.stopImmediatePropagation();
}

void Box::mouseWheel(MouseEvent& event) {
  double y = w->get_y() + clip->get_y();
  // A delta of 2 moves the content 6 pixels down, towards its beginning.
  if (event.stageY >= y && event.stageY <= y + visibleHeight()) scroll(0, static_cast<double>(event.delta * 3));
  event.stopImmediatePropagation();
}

void Box::scroll(double dx, double dy) {
  if (!w) return;
  if (messageField) {
    // The text may leave the area upwards, two pixels beyond its height.
    double y = messageField->get_y(), h = messageField->get_textHeight();
    // With a text height of 100 and y at -90, a dy of -5 gives -95, while -20 would pass the end
    // and stops at -102. Downwards, y stops at 0.
    if (y + dy > 0)
      y = 0;
    else if (y + h + 2 + dy <= 0)
      y = -(h + 2);
    else
      y += dy;
    messageField->set_y(y);
    return;
  }
  if (!panelSprite) return;
  double x = panelSprite->get_x(), y = panelSprite->get_y();
  double width = panelSprite->get_width(), height = panelSprite->get_height();
  // Without a scroll rectangle the visible width counts as 0, so a panel with some width may move
  // sideways.
  double visibleWidth = clip->get_scrollRect() ? clip->get_scrollRect()->width : 0;
  // A panel that fits across stays where it is horizontally; the vertical move below has no such
  // test.
  if (width > visibleWidth) {
    if (x + dx > 0)
      x = 0;
    else if (x + width + dx <= 0)
      x = -width;
    else
      x += dx;
  }
  if (y + dy > 0)
    y = 0;
  else if (y + height + dy <= 0)
    y = -height;
  else
    y += dy;
  panelSprite->set_x(x);
  panelSprite->set_y(y);
}

void Box::okClick() {
  // Enter also leads here, so a missing OK button has to be ruled out.
  if (!w || !btnOk) return;
  // Copied first because destroy clears the callbacks. Closing before the call leaves the box
  // free, so the callback may open it again.
  rt::Dynamic callback = onConfirmed;
  destroy();
  if (callback.isFunction()) callback();
}

void Box::cancelClick() {
  if (!w) return;
  rt::Dynamic callback = onCanceled;
  destroy();
  if (callback.isFunction()) callback();
}

void Box::destroy() {
  // Makes a second close harmless, for instance when the owner closes a box that a button has
  // already closed.
  if (!w) return;
  if (auto stage = listenedStage_.lock()) {
    stage->removeEventListener(KeyboardEvent::KEY_DOWN, onKey_, false);
    stage->removeEventListener(nme::events::Event::RESIZE, onStageResize_);
  }
  listenedStage_.reset();
  auto& boxes = openBoxes();
  // Taken out before the window goes, so covered in other boxes no longer meets this one.
  boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
  // Callbacks last for one opening; the owner sets them again for the next.
  onConfirmed = onCanceled = onResize = rt::Dynamic();
  for (auto* b : {&btnOk, &btnCancel}) {
    if (*b) (*b)->destroy();
    *b = nullptr;
  }
  w->removeChild(clip);
  if (messageField) {
    clip->removeChild(messageField);
    messageField->removeAllEvents();
    messageField = nullptr;
  }
  // The panel belongs to the caller: it is only taken off, with its own listeners and children
  // left as they are.
  if (panelSprite) clip->removeChild(panelSprite);
  clip->removeAllEvents();
  clip = nullptr;
  panelSprite = nullptr;
  w->removeChild(titleField);
  titleField = nullptr;
  w->destroy();
  // From here on the box counts as closed and can be opened again.
  w = nullptr;
}

}  // namespace ui::window
