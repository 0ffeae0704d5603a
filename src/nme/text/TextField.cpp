/*
 * Wraps a text-editing core, which holds the text, layout, selection and scroll state, in a
 * display object for scripts. Setters and input handlers pass their values to the core and call
 * settle() where text or layout may have moved. The core calls back through the host methods to
 * send events, use the clipboard and ask for repaints. Changes it cannot see, such as the border
 * or focus, raise a version counter that nmeContentVersion() reports together with the core's own
 * repaints.
 */
#include "nme/text/TextField.h"

#include <chrono>
#include <cmath>

#include "nme/backend/text/TextPainter.h"
#include "nme/desktop/Clipboard.h"
#include "nme/display/Damage.h"
#include "nme/display/render/Painter.h"
#include "nme/events/Event.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "rt/Bind.h"
#include "nme/events/TextEvent.h"
#include "rt/Error.h"

namespace nme::text {

namespace {

using backend::text::AutoSize;

constexpr double DOUBLE_CLICK_SECONDS = 0.5;
constexpr double DOUBLE_CLICK_DISTANCE = 4;

double nowSeconds() {
  using namespace std::chrono;
  // A steady clock, so that setting the system time cannot turn two presses into a double click or
  // break one up. Only differences between readings have a meaning.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Set before anything else happens, since the core reaches events, the clipboard and repaints
// through its host.
TextField::TextField() { core_.setHost(this); }

void TextField::settle() {
  core_.settle();
  // Auto-sizing can move the left edge, and the core reports that move in the field's own units.
  // Multiplying by the scale turns it into a move of x: at scaleX 2 a shift of -10 moves x by -20.
  double dx = core_.takeShiftX();
  if (dx != 0) set_x(get_x() + dx * get_scaleX());
}

std::string TextField::set_text(const std::string& v) {
  core_.setText(v);
  settle();
  // The stored text can differ from v, as ill-formed bytes become U+FFFD.
  return core_.text();
}

std::string TextField::set_htmlText(const std::string& v) {
  core_.setHtmlText(v);
  settle();
  return v;
}

TextFieldType TextField::set_type(TextFieldType v) {
  core_.editable = v == TextFieldType::INPUT;
  drawingChanged();  // an input field shows its caret
  return v;
}

bool TextField::set_selectable(bool v) {
  core_.selectable = v;
  return v;
}

bool TextField::set_multiline(bool v) {
  core_.multiline = v;
  return v;
}

bool TextField::set_wordWrap(bool v) {
  core_.setWordWrap(v);
  settle();
  return v;
}

TextFieldAutoSize TextField::get_autoSize() const {
  switch (core_.autoSize()) {
    case AutoSize::Left:
      return TextFieldAutoSize::LEFT;
    case AutoSize::Center:
      return TextFieldAutoSize::CENTER;
    case AutoSize::Right:
      return TextFieldAutoSize::RIGHT;
    default:
      return TextFieldAutoSize::NONE;
  }
}

TextFieldAutoSize TextField::set_autoSize(TextFieldAutoSize v) {
  // NONE needs no test: it is the value left when none of the three below matches.
  AutoSize a = AutoSize::None;
  if (v == TextFieldAutoSize::LEFT) a = AutoSize::Left;
  if (v == TextFieldAutoSize::CENTER) a = AutoSize::Center;
  if (v == TextFieldAutoSize::RIGHT) a = AutoSize::Right;
  core_.setAutoSize(a);
  settle();
  return v;
}

bool TextField::set_mouseWheelEnabled(bool v) {
  core_.mouseWheelEnabled = v;
  return v;
}

bool TextField::set_border(bool v) {
  core_.border = v;
  drawingChanged();
  return v;
}

int TextField::set_borderColor(int v) {
  // Keeps the low 24 bits: 0xFFFF0000 is stored as 0xFF0000. The setter still returns v unmasked,
  // so the getter can give another number.
  core_.borderColor = static_cast<std::uint32_t>(v) & 0xFFFFFF;
  drawingChanged();
  return v;
}

bool TextField::set_background(bool v) {
  core_.background = v;
  drawingChanged();
  return v;
}

int TextField::set_backgroundColor(int v) {
  core_.backgroundColor = static_cast<std::uint32_t>(v) & 0xFFFFFF;
  drawingChanged();
  return v;
}

int TextField::set_textColor(int v) {
  // This goes through a method of the core and not a plain field, so no drawingChanged() follows.
  core_.setTextColor(static_cast<std::uint32_t>(v));
  return v;
}

TextFormatPtr TextField::get_defaultTextFormat() const {
  // A new object on each call: changing it does not touch the field until it is passed to the
  // setter.
  auto f = std::make_shared<TextFormat>(core_.defaultFormat().toData());
  // Setting merges only the attributes given, so with strike unset, a format read here and set
  // again does not alter strike.
  f->strike.reset();
  return f;
}

TextFormatPtr TextField::set_defaultTextFormat(const TextFormatPtr& f) {
  core_.setDefaultFormat(rt::deref(f).data());
  return f;
}

bool TextField::set_displayAsPassword(bool v) {
  core_.setDisplayAsPassword(v);
  settle();
  return v;
}

std::optional<std::string> TextField::set_restrict(const std::optional<std::string>& v) {
  core_.setRestrict(v);
  return v;
}

int TextField::set_maxChars(int v) {
  // A negative limit is stored as 0.
  core_.maxChars = std::max(0, v);
  return v;
}

int TextField::set_scrollV(int v) {
  // Returns the line asked for; get_scrollV() tells where the core stands.
  core_.setScrollV(v);
  return v;
}

int TextField::set_scrollH(int v) {
  core_.setScrollH(v);
  return v;
}

double TextField::get_width() {
  // Pending layout is applied before measuring, because the content bounds are the core's size and
  // auto-sizing changes that.
  core_.update();
  return DisplayObject::get_width();
}

double TextField::set_width(double v) {
  double s = std::abs(get_scaleX());
  // The scale stays and the core's width gives way: 200 at scaleX 2 makes the core 100 wide. The
  // absolute value keeps the width of a mirrored field positive, and a scale of 0, which cannot
  // divide, takes v as it is.
  core_.setWidth(s > 0 ? v / s : v);
  settle();
  return v;
}

double TextField::get_height() {
  core_.update();
  return DisplayObject::get_height();
}

double TextField::set_height(double v) {
  double s = std::abs(get_scaleY());
  // As with the width: 50 at scaleY 0.5 makes the core 100 high.
  core_.setHeight(s > 0 ? v / s : v);
  settle();
  return v;
}

void TextField::appendText(const std::string& text) {
  core_.appendText(text);
  settle();
}

void TextField::replaceText(int beginIndex, int endIndex, const std::string& newText) {
  core_.replaceText(beginIndex, endIndex, newText);
  settle();
}

void TextField::replaceSelectedText(const std::string& value) {
  core_.replaceSelectedText(value);
  settle();
}

void TextField::setSelection(int beginIndex, int endIndex) { core_.setSelection(beginIndex, endIndex); }

void TextField::setTextFormat(const TextFormatPtr& format, int beginIndex, int endIndex) {
  core_.setTextFormat(rt::deref(format).data(), beginIndex, endIndex);
  // With auto-size a new format can resize and shift the field, so the move has to reach x now. A
  // field of fixed size has no such move.
  if (core_.autoSize() != AutoSize::None) settle();
}

TextFormatPtr TextField::getTextFormat(int beginIndex, int endIndex) {
  auto f = std::make_shared<TextFormat>(core_.getTextFormat(beginIndex, endIndex));
  f->strike.reset();
  return f;
}

geom::RectanglePtr TextField::getCharBoundaries(int charIndex) {
  auto b = core_.getCharBoundaries(charIndex);
  if (!b) return nullptr;
  return std::make_shared<geom::Rectangle>(b->x, b->y, b->width, b->height);
}

std::shared_ptr<TextLineMetrics> TextField::getLineMetrics(int lineIndex) {
  backend::text::LineMetrics m = core_.getLineMetrics(lineIndex);
  return std::make_shared<TextLineMetrics>(m.x, m.width, m.height, m.ascent, m.descent, m.leading);
}

// ---- input

void TextField::nmeOnKeyDown(events::KeyboardEvent& e) {
  // A listener that swallowed the key keeps it from the field.
  if (e.isDefaultPrevented() || e.nmeIsStoppedNow()) return;
  backend::text::KeyInput k;
  k.keyCode = e.keyCode;
  k.charCode = e.charCode;
  k.shift = e.shiftKey;
  k.ctrl = e.ctrlKey;
  k.alt = e.altKey;
  k.command = e.commandKey;
  // The core tells whether it acted on the key; otherwise there is nothing to settle.
  if (core_.keyDown(k)) settle();
}

void TextField::nmeOnTextInput(events::TextEvent& e) {
  core_.textInput(e.text, true);
  settle();
}

void TextField::nmeOnMouse(events::MouseEvent& e) {
  const std::string& t = e.type;
  if (t == events::MouseEvent::MOUSE_DOWN) {
    double now = nowSeconds();
    // Each press is compared with the one before it, not with the first of the run. Presses on one
    // spot at 10.0, 10.3 and 10.7 seconds count 1, 2 and 3, and one at 11.5 starts again at 1. The
    // distance is checked on each axis in local coordinates. lastDownTime_ starts far in the past,
    // so the first press counts as 1.
    bool again = now - lastDownTime_ < DOUBLE_CLICK_SECONDS && std::abs(e.localX - lastDownX_) <= DOUBLE_CLICK_DISTANCE &&
                 std::abs(e.localY - lastDownY_) <= DOUBLE_CLICK_DISTANCE;
    clicks_ = again ? clicks_ + 1 : 1;
    lastDownTime_ = now;
    lastDownX_ = e.localX;
    lastDownY_ = e.localY;
    // The count has no upper limit here; the core decides what a high one selects.
    core_.mouseDown(e.localX, e.localY, e.shiftKey, clicks_);
  } else if (t == events::MouseEvent::MOUSE_MOVE) {
    if (core_.dragging()) {
      // A move with the button up means that the release never arrived here, so the drag ends now
      // and the selection stops following the pointer.
      if (e.buttonDown)
        core_.mouseMove(e.localX, e.localY);
      else
        core_.mouseUp();
    }
  } else if (t == events::MouseEvent::MOUSE_UP) {
    core_.mouseUp();
  } else if (t == events::MouseEvent::MOUSE_WHEEL) {
    core_.wheel(e.delta);
  }
}

void TextField::nmeOnFocus(bool gained) {
  core_.setFocused(gained);
  // Without this a drag cut off by the loss of focus would go on selecting at the next move.
  if (!gained) core_.mouseUp();
  drawingChanged();
}

bool TextField::beforeTextInput(const std::string& text) {
  // Bubbling and cancelable. The event is held here so that its prevented flag can be read once
  // the listeners have run; false keeps the text out.
  auto e = std::make_shared<events::TextEvent>(events::TextEvent::TEXT_INPUT, true, true, text);
  dispatchEvent(e);
  return !e->isDefaultPrevented();
}

// Not cancelable, because the edit has already been made.
void TextField::afterChange() { dispatchEvent(std::make_shared<events::Event>(events::Event::CHANGE, true, false)); }

// No version is raised here: nmeContentVersion() collects the core's own repaints through
// takeRepaint().
void TextField::repaintNeeded() { display::Damage::displayChanged(); }

void TextField::drawingChanged() {
  // The version must move along with the repaint request, or a renderer that compares versions
  // would take the old picture for the current one.
  ++version_;
  display::Damage::displayChanged();
}

// Does not bubble, unlike the change event.
void TextField::afterScroll() { dispatchEvent(std::make_shared<events::Event>(events::Event::SCROLL, false, false)); }

std::optional<std::string> TextField::readClipboard() {
  rt::Dynamic d = desktop::Clipboard::get_generalClipboard()->getData(desktop::ClipboardFormats::TEXT_FORMAT);
  // A clipboard without text gives nothing, which the core can tell from an empty string.
  if (!d.isString()) return std::nullopt;
  return d.asString();
}

void TextField::writeClipboard(const std::string& text) {
  desktop::Clipboard::get_generalClipboard()->setData(desktop::ClipboardFormats::TEXT_FORMAT, rt::Dynamic(text));
}

// ---- display

geom::Rectangle TextField::nmeContentBounds(bool) { return geom::Rectangle(0, 0, core_.width(), core_.height()); }

bool TextField::nmeContentHit(double x, double y) {
  // The whole rectangle counts, blank parts included. Left and top edges are inside, right and
  // bottom ones outside: in a field 100 wide, x 0 hits and x 100 does not.
  return x >= 0 && y >= 0 && x < core_.width() && y < core_.height();
}

void TextField::nmeRenderContent(display::render::PaintContext& ctx) {
  // Comes first, since the core is painted in the field's own coordinates.
  ctx.applyMatrix();
  // Colours are set through ctx so that its own colour handling applies to them. The last argument
  // is true only when the field is not drawn as a mask and no colour transform is in force.
  backend::text::paintTextField(
      ctx.cr, core_, [&ctx](std::uint32_t rgb, double alpha) { ctx.setSourceColor(rgb, alpha); },
      !ctx.forMask && ctx.color.isIdentity());
}

std::uint64_t TextField::nmeContentVersion() {
  // Taking the repaint note also clears it, so one change raises the version once and later calls
  // repeat the same number until something changes again.
  if (core_.takeRepaint()) ++version_;
  return DisplayObject::nmeContentVersion() + version_;
}

QN_REGISTER_CLASS(TextField, "nme.text.TextField", display::InteractiveObject) {
  using T = TextField;
  c.ctor<>();
  c.prop("text", &T::get_text, &T::set_text);
  c.prop("htmlText", &T::get_htmlText, &T::set_htmlText);
  c.prop("type", &T::get_type, &T::set_type);
  c.prop("selectable", &T::get_selectable, &T::set_selectable);
  c.prop("multiline", &T::get_multiline, &T::set_multiline);
  c.prop("wordWrap", &T::get_wordWrap, &T::set_wordWrap);
  c.prop("autoSize", &T::get_autoSize, &T::set_autoSize);
  c.prop("mouseWheelEnabled", &T::get_mouseWheelEnabled, &T::set_mouseWheelEnabled);
  c.prop("border", &T::get_border, &T::set_border);
  c.prop("borderColor", &T::get_borderColor, &T::set_borderColor);
  c.prop("background", &T::get_background, &T::set_background);
  c.prop("backgroundColor", &T::get_backgroundColor, &T::set_backgroundColor);
  c.prop("textColor", &T::get_textColor, &T::set_textColor);
  c.prop("defaultTextFormat", &T::get_defaultTextFormat, &T::set_defaultTextFormat);
  c.prop("displayAsPassword", &T::get_displayAsPassword, &T::set_displayAsPassword);
  c.prop("restrict", &T::get_restrict, &T::set_restrict);
  c.prop("maxChars", &T::get_maxChars, &T::set_maxChars);
  // Properties registered without a setter are read-only for scripts; their values follow from the
  // text, layout or selection.
  c.prop("textWidth", &T::get_textWidth);
  c.prop("textHeight", &T::get_textHeight);
  c.prop("numLines", &T::get_numLines);
  c.prop("length", &T::get_length);
  c.prop("scrollV", &T::get_scrollV, &T::set_scrollV);
  c.prop("scrollH", &T::get_scrollH, &T::set_scrollH);
  c.prop("maxScrollV", &T::get_maxScrollV);
  c.prop("maxScrollH", &T::get_maxScrollH);
  c.prop("bottomScrollV", &T::get_bottomScrollV);
  c.prop("selectionBeginIndex", &T::get_selectionBeginIndex);
  c.prop("selectionEndIndex", &T::get_selectionEndIndex);
  c.prop("caretIndex", &T::get_caretIndex);
  // Plain fields: a script's write goes straight to the member, with no layout and no repaint.
  c.field("embedFonts", &T::embedFonts);
  c.field("antiAliasType", &T::antiAliasType);
  c.field("gridFitType", &T::gridFitType);
  c.field("sharpness", &T::sharpness);
  c.field("thickness", &T::thickness);
  c.field("condenseWhite", &T::condenseWhite);
  c.field("alwaysShowSelection", &T::alwaysShowSelection);
  c.field("scrollToLastLine", &T::scrollToLastLine);
  // staticField() takes an address, and a static local gives the constant storage that outlasts
  // this registration.
  static const double gap = T::GAP;
  c.staticField("gap", &gap);
  c.method("appendText", &T::appendText);
  c.method("replaceText", &T::replaceText);
  c.method("replaceSelectedText", &T::replaceSelectedText);
  c.method("setSelection", &T::setSelection);
  // Bound by hand because scripts may leave out the indexes: a missing one becomes -1, as in the
  // C++ declaration.
  c.methodFn("setTextFormat", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<T*>(o)->setTextFormat(rt::argAt<TextFormatPtr>(a, 0), rt::argOr<int>(a, 1, -1),
                                      rt::argOr<int>(a, 2, -1));
    return rt::Dynamic();
  });
  c.methodFn("getTextFormat", 2, [](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(static_cast<T*>(o)->getTextFormat(rt::argOr<int>(a, 0, -1),
                                                         rt::argOr<int>(a, 1, -1)));
  });
  c.method("getLineIndexAtPoint", &T::getLineIndexAtPoint);
  c.method("getCharIndexAtPoint", &T::getCharIndexAtPoint);
  c.method("getCharBoundaries", &T::getCharBoundaries);
  c.method("getLineIndexOfChar", &T::getLineIndexOfChar);
  c.method("getLineOffset", &T::getLineOffset);
  c.method("getLineLength", &T::getLineLength);
  c.method("getLineText", &T::getLineText);
  c.method("getLineMetrics", &T::getLineMetrics);
  c.method("getParagraphIndexOfChar", &T::getParagraphIndexOfChar);
  c.method("getFirstCharInParagraph", &T::getFirstCharInParagraph);
  c.method("getParagraphLength", &T::getParagraphLength);
}

}  // namespace nme::text
