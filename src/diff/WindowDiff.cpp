/*
 * Turns a compare list into two strings of HTML mark-up and shows them in two text fields that
 * share one clipped container. The constructor builds the display objects, hooks up the mouse and
 * the stage's resize event, and then lays out through screenResize, which ends in draw. Drag and
 * wheel both go through movePanes, which gives the two fields the same y. A null tfContainer marks
 * a window taken down; layout, drawing and scrolling test it before they touch the children. The
 * last part exposes the class to scripts and converts their records into a CompareList.
 */
#include "diff/WindowDiff.h"

#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/events/MouseEvent.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/Enums.h"
#include "nme/text/TextFormat.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Trace.h"
#include "rt/Utf8.h"
#include "theme/Theme.h"
#include "ui/Stage.h"

namespace diff {

using env::Env;
using nme::events::MouseEvent;
using nme::text::TextField;
using nme::text::TextFieldAutoSize;
using nme::text::TextFormat;

namespace {

constexpr double WHEEL_STEP = 10;
const char* const STRUCK_OPEN = "<s><font color='#a9a9a9'>";
const char* const STRUCK_CLOSE = "</font></s>";
const char* const RED_OPEN = "<font color='#FF0000'>";
const char* const RED_CLOSE = "</font>";

double mm(double v) { return Env::mmToPixels(v); }

// The panes take their text as HTML, so the three characters that could start or end mark-up are
// written as entities; otherwise compared source containing a tag would be parsed instead of
// shown.
void appendEscaped(std::string& out, std::int32_t code) {
  switch (code) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      rt::Utf8::appendCodePoint(out, code);
  }
}

// A comparison shows even when the program's icon cannot be read; the
// button stays, without its picture, and the trace says why.
std::optional<std::string> closeIcon() {
  try {
    return nme::Assets::getText("assets/icons/exit.svg");
  } catch (const std::exception& e) {
    rt::trace(rt::errorValue(e), rt::PosInfos{"diff.WindowDiff", "new", __LINE__, "WindowDiff.cpp"});
    return std::nullopt;
  }
}

nme::text::TextFieldPtr field(const nme::text::TextFormatPtr& format) {
  auto f = std::make_shared<TextField>();
  // The field's size follows its text; caption centring and the scroll limit in movePanes rely on
  // the height this gives.
  f->set_autoSize(TextFieldAutoSize::LEFT);
  f->set_defaultTextFormat(format);
  f->set_selectable(false);
  f->mouseEnabled = false;
  return f;
}

}  // namespace

// Records are taken in runs of equal Kind, so neighbouring changes share one pair of tags.
// Unchanged a, then b replaced by x and c by y, then an added d: the left pane gets plain a, red
// bc, struck d; the right one plain a, red xy, plain d.
std::pair<std::string, std::string> WindowDiff::render(const CompareList& compareList) {
  std::string left, right;
  for (std::size_t i = 0; i < compareList.size();) {
    const TChangeKind kind = compareList[i].Kind;
    // The scan starts at the run's first record, which matches its own kind, so end passes i and
    // the outer loop advances.
    std::size_t end = i;
    while (end < compareList.size() && compareList[end].Kind == kind) ++end;
    std::string chars1, chars2;
    for (std::size_t j = i; j < end; ++j) {
      appendEscaped(chars1, compareList[j].int1);
      appendEscaped(chars2, compareList[j].int2);
    }
    switch (kind) {
      case TChangeKind::ckNone:
        left += chars1;
        // Equal records are written from int1 on both sides; int2 is not consulted here.
        right += chars1;
        break;
      case TChangeKind::ckAdd:
        left += STRUCK_OPEN + chars2 + STRUCK_CLOSE;
        right += chars2;
        break;
      case TChangeKind::ckDelete:
        left += chars1;
        right += STRUCK_OPEN + chars1 + STRUCK_CLOSE;
        break;
      case TChangeKind::ckModify:
        left += RED_OPEN + chars1 + RED_CLOSE;
        right += RED_OPEN + chars2 + RED_CLOSE;
        break;
    }
    i = end;
  }
  return {std::move(left), std::move(right)};
}

WindowDiff::WindowDiff(const CompareList& compareList, const std::string& caption) {
  auto stage = ui::currentStage();
  if (stage) {
    screenWidth = stage->get_stageWidth();
    screenHeight = stage->get_stageHeight();
  }

  btnClose = std::make_shared<ui::button::Button>(rt::makeRecord({{"color", rt::Dynamic(theme::Theme::BUTTON_COLOR)}}));
  btnClose->set_y(mm(1));
  btnClose->set_borderThick(0);
  btnClose->set_width(mm(7));
  btnClose->set_height(mm(7));
  btnClose->set_svg(closeIcon());
  btnClose->addEventListener(MouseEvent::CLICK, [this](MouseEvent&) { destroy(); });

  tfContainer = std::make_shared<nme::display::Sprite>();
  // Needs the button's height, so it comes after set_height above.
  tfContainer->set_y(mm(2) + btnClose->get_height());
  addChild(tfContainer);

  auto captionFormat =
      std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, theme::Theme::MENU_FONT_COLOR);
  tf1Label = field(captionFormat);
  tf1Label->set_text(caption);
  tf1Label->set_x(mm(1));
  // Centres the caption in the strip above the panes: with the container at y 40 and a label 20
  // high, y is 10. The text is set first because it decides the height.
  tf1Label->set_y((tfContainer->get_y() - tf1Label->get_height()) * 0.5);
  addChild(tf1Label);
  tf2Label = field(captionFormat);
  tf2Label->set_text("Cloud");
  tf2Label->set_y(tf1Label->get_y());
  addChild(tf2Label);

  auto paneFormat = std::make_shared<TextFormat>(Env::defaultSystemFontName, Env::defaultSystemFontSize, 0x000000);
  auto [left, right] = render(compareList);
  for (auto* pane : {&tf1, &tf2}) {
    *pane = field(paneFormat);
    (*pane)->set_background(true);
    (*pane)->set_wordWrap(true);
    (*pane)->set_multiline(true);
  }
  tf1->set_htmlText(left);
  tf2->set_htmlText(right);
  tfContainer->addChild(tf1);
  tfContainer->addChild(tf2);

  // Kept in a member because removeEventListener must be given this same listener again.
  onResize_ = nme::events::EventDispatcher::makeListener([this](nme::events::Event& e) { screenResize(&e); });
  if (stage) {
    stage->addEventListener(nme::events::Event::RESIZE, onResize_);
    // Remembers the stage that was listened to, which need not be the current one later, without
    // keeping it alive.
    listenedStage_ = stage;
  }
  addEventListener(MouseEvent::MOUSE_DOWN, [this](MouseEvent& e) { mouseDown(e); });
  addEventListener(MouseEvent::MOUSE_MOVE, [this](MouseEvent& e) { mouseMove(e); });
  addEventListener(MouseEvent::MOUSE_UP, [this](MouseEvent& e) { mouseUp(e); });
  addEventListener(MouseEvent::MOUSE_WHEEL, [this](MouseEvent& e) { mouseWheel(e); });

  addChild(btnClose);
  // Null forces the first layout: the size was already stored above, so an event with an unchanged
  // size would return early.
  screenResize(nullptr);
}

// The resize listener holds this window by address, so it must leave the stage before the object
// goes. destroy() cannot run here, as shared_from_this fails during destruction.
WindowDiff::~WindowDiff() { stopListening(); }

// May be called repeatedly: after the reset, lock() yields null and nothing is removed twice.
void WindowDiff::stopListening() {
  if (auto stage = listenedStage_.lock()) stage->removeEventListener(nme::events::Event::RESIZE, onResize_);
  listenedStage_.reset();
}

void WindowDiff::screenResize(nme::events::Event* event) {
  auto stage = ui::currentStage();
  int w = stage ? stage->get_stageWidth() : screenWidth;
  int h = stage ? stage->get_stageHeight() : screenHeight;
  if (event && w == screenWidth && h == screenHeight) return;
  screenWidth = w;
  screenHeight = h;
  if (!tfContainer) return;  // taken down
  btnClose->set_x(screenWidth - mm(1) - btnClose->get_width());
  // Each pane gives up mm(0.5) at the middle. If that is 2 pixels on a stage 1000 wide, both are
  // 498 wide and the right one starts at 502, ending at the stage's edge.
  tf1->set_width(screenWidth * 0.5 - mm(0.5));
  tf2->set_width(tf1->get_width());
  tf2->set_x(mm(0.5) + screenWidth * 0.5);
  tf2Label->set_x(tf2->get_x() + mm(1));
  draw();
}

void WindowDiff::draw() {
  auto g = get_graphics();
  g->clear();
  if (!tfContainer) return;
  g->beginFill(static_cast<std::uint32_t>(theme::Theme::BACKGROUND_COLOR), 1.0);
  g->drawRect(0, 0, screenWidth, screenHeight);
  g->endFill();
  // Clips the panes to the area below the captions, so that text scrolled to a negative y does not
  // run over them.
  tfContainer->set_scrollRect(
      std::make_shared<nme::geom::Rectangle>(0, 0, screenWidth, screenHeight - tfContainer->get_y()));
}

// The panes move together and stay between the top of the visible area
// (the left pane's bottom edge at most that far up) and y 0.
void WindowDiff::movePanes(double dy) {
  // With a left pane 500 high at y -480, a dy of -50 gives -530, which is held at -500.
  double y = tf1->get_y() + dy;
  if (y > 0) y = 0;
  else if (y + tf1->get_height() < 0) y = -tf1->get_height();
  tf1->set_y(y);
  tf2->set_y(y);
}

void WindowDiff::mouseDown(MouseEvent& e) {
  // A press on the caption strip starts no drag. The test compares a stage position with the
  // container's own y, so it assumes the window sits at the stage's top.
  if (tfContainer && e.stageY >= tfContainer->get_y()) {
    pressed = true;
    lastY = e.stageY;
  }
  e.stopPropagation();
}

void WindowDiff::mouseMove(MouseEvent& e) {
  if (pressed && tfContainer) {
    movePanes(e.stageY - lastY);
    // Each move applies just the distance since the last one. lastY follows the pointer even when
    // the panes are held at a limit, so turning back moves them at once.
    lastY = e.stageY;
  }
  e.stopPropagation();
}

void WindowDiff::mouseUp(MouseEvent& e) {
  pressed = false;
  e.stopPropagation();
}

void WindowDiff::mouseWheel(MouseEvent& e) {
  // A delta of -3 moves the panes 30 pixels up, towards the end of the text.
  if (tfContainer && e.stageY >= tfContainer->get_y()) movePanes(e.delta * WHEEL_STEP);
  e.stopPropagation();
}

void WindowDiff::destroy() {
  // Once down, a further call finds nothing to take down.
  if (!tfContainer) return;
  // Removal from the parent may drop the last other reference; this one keeps the object alive to
  // the end of the method. The window must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  removeAllEvents();
  // The resize listener sits on the stage, out of reach of removeAllEvents. It goes before
  // btnClose is cleared, so no resize event meets a null button while tfContainer is still set.
  stopListening();
  btnClose->destroy();
  btnClose = nullptr;
  for (const auto& pane : {tf1, tf2}) {
    tfContainer->removeChild(pane);
    pane->set_text("");
  }
  removeChild(tfContainer);
  tfContainer = nullptr;
  for (const auto& label : {tf1Label, tf2Label}) {
    removeChild(label);
    label->set_text("");
  }
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<DisplayObject>(self));
  get_graphics()->clear();
}

// ------------------------------------------------------------ reflection

namespace {

// A compare list as scripts hold it: records with Kind, int1 and int2.
CompareList listOf(const rt::Dynamic& value) {
  CompareList out;
  const rt::Array* a = value.asArray();
  if (!a) return out;
  out.reserve(a->length());
  auto code = [](const rt::Dynamic& text) {
    // A missing or empty text stands for no character; of a longer one just the first code point
    // counts, so "ab" gives a.
    if (!text.isString() || text.asString().empty()) return CompareRecord::NO_CHAR;
    std::uint32_t c;
    rt::Utf8::decodeAt(text.asString(), 0, c);
    return static_cast<std::int32_t>(c);
  };
  for (const rt::Dynamic& r : a->items) {
    CompareRecord rec;
    rec.Kind = rt::Conv<TChangeKind>::from(r.get("Kind"));
    rec.int1 = code(r.get("int1"));
    rec.int2 = code(r.get("int2"));
    out.push_back(rec);
  }
  return out;
}

}  // namespace

QN_REGISTER_CLASS(WindowDiff, "diff.WindowDiff", nme::display::Sprite) {
  using T = WindowDiff;
  c.ctorFn(
      [](rt::DynamicArgs args) -> std::shared_ptr<rt::Object> {
        // Both arguments may be left out: the list is then empty and the caption blank.
        return std::make_shared<T>(listOf(args.size() > 0 ? args[0] : rt::Dynamic()),
                                   rt::argOr<std::string>(args, 1, ""));
      },
      2);
  c.field("screenWidth", &T::screenWidth);
  c.field("screenHeight", &T::screenHeight);
  c.field("btnClose", &T::btnClose);
  c.field("tfContainer", &T::tfContainer);
  c.field("tf1", &T::tf1);
  c.field("tf2", &T::tf2);
  c.field("tf1Label", &T::tf1Label);
  c.field("tf2Label", &T::tf2Label);
  c.methodFn("screenResize", 1, [](rt::Object* o, rt::DynamicArgs args) {
    // Called without an argument, it passes null and so forces a layout.
    auto event = args.empty() ? nullptr : args[0].as<nme::events::Event>();
    static_cast<T*>(o)->screenResize(event.get());
    return rt::Dynamic();
  });
  c.method("draw", &T::draw);
  c.method("destroy", &T::destroy);
}

}  // namespace diff
