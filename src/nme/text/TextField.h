#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "nme/backend/text/TextFieldCore.h"
#include "nme/display/InteractiveObject.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/Enums.h"
#include "nme/text/TextFormat.h"

namespace nme::text {

// A display object that shows text, static (DYNAMIC) or edited by the user
// (INPUT), with per-range formats, word wrapping, scrolling and line and
// character queries.
//
// Character indexes count Unicode code points of the UTF-8 text, as the
// editor's positions do (never bytes); an ill-formed byte of a text given
// to the field is stored and shown as U+FFFD and counts as one character.
// Line indexes are 0-based, scrollV and bottomScrollV 1-based.
//
// Events: "textInput" (cancelable) before typed, entered or pasted text
// goes in; "change" after every edit by the user; "scroll" when the first
// visible line or the horizontal offset moves. Edits by code send none.
class TextField : public display::InteractiveObject, private backend::text::TextFieldHost {
  QN_OBJECT(TextField)
 public:
  TextField();

  const std::string& get_text() const { return core_.text(); }
  // The characters [beginIndex, endIndex) of the text, found through its
  // paragraphs rather than by counting from the start.
  std::string textRange(int beginIndex, int endIndex) { return core_.document().substring(beginIndex, endIndex); }
  // The size of the text in bytes, and its bytes from one on (valid until
  // the next edit): for readers of a part that need not make the whole.
  std::size_t textBytes() const { return core_.document().byteLength(); }
  std::string_view textFrom(std::size_t byte) { return core_.document().textFrom(byte); }
  std::string set_text(const std::string& v);
  std::string get_htmlText() { return core_.htmlText(); }
  std::string set_htmlText(const std::string& v);
  TextFieldType get_type() const { return core_.editable ? TextFieldType::INPUT : TextFieldType::DYNAMIC; }
  TextFieldType set_type(TextFieldType v);
  bool get_selectable() const { return core_.selectable; }
  bool set_selectable(bool v);
  bool get_multiline() const { return core_.multiline; }
  bool set_multiline(bool v);
  bool get_wordWrap() const { return core_.wordWrap(); }
  bool set_wordWrap(bool v);
  TextFieldAutoSize get_autoSize() const;
  TextFieldAutoSize set_autoSize(TextFieldAutoSize v);
  bool get_mouseWheelEnabled() const { return core_.mouseWheelEnabled; }
  bool set_mouseWheelEnabled(bool v);
  bool get_border() const { return core_.border; }
  bool set_border(bool v);
  int get_borderColor() const { return static_cast<int>(core_.borderColor); }
  int set_borderColor(int v);
  bool get_background() const { return core_.background; }
  bool set_background(bool v);
  int get_backgroundColor() const { return static_cast<int>(core_.backgroundColor); }
  int set_backgroundColor(int v);
  int get_textColor() const { return static_cast<int>(core_.textColor()); }
  int set_textColor(int v);
  // A copy with every attribute set; setting merges the attributes given.
  TextFormatPtr get_defaultTextFormat() const;
  TextFormatPtr set_defaultTextFormat(const TextFormatPtr& f);
  bool get_displayAsPassword() const { return core_.displayAsPassword(); }
  bool set_displayAsPassword(bool v);
  std::optional<std::string> get_restrict() const { return core_.restrict(); }
  std::optional<std::string> set_restrict(const std::optional<std::string>& v);
  int get_maxChars() const { return core_.maxChars; }
  int set_maxChars(int v);

  double get_textWidth() { return core_.textWidth(); }
  double get_textHeight() { return core_.textHeight(); }
  int get_numLines() { return core_.numLines(); }
  int get_length() { return core_.length(); }
  int get_scrollV() { return core_.scrollV(); }
  int set_scrollV(int v);
  int get_scrollH() { return core_.scrollH(); }
  int set_scrollH(int v);
  int get_maxScrollV() { return core_.maxScrollV(); }
  int get_maxScrollH() { return core_.maxScrollH(); }
  int get_bottomScrollV() { return core_.bottomScrollV(); }
  int get_selectionBeginIndex() const { return core_.selectionBeginIndex(); }
  int get_selectionEndIndex() const { return core_.selectionEndIndex(); }
  int get_caretIndex() const { return core_.caretIndex(); }

  // The field's own size; scaling stays as it is.
  double get_width() override;
  double set_width(double v) override;
  double get_height() override;
  double set_height(double v) override;

  // Kept for scripts; the field always draws with its own anti-aliasing.
  bool embedFonts = false;
  AntiAliasType antiAliasType = AntiAliasType::NORMAL;
  GridFitType gridFitType = GridFitType::PIXEL;
  double sharpness = 0;
  double thickness = 0;
  bool condenseWhite = false;
  bool alwaysShowSelection = false;
  bool scrollToLastLine = false;
  // The gap between the field's edge and its text, on every side.
  static constexpr double GAP = backend::text::TextFieldCore::GUTTER;

  void appendText(const std::string& text);
  void replaceText(int beginIndex, int endIndex, const std::string& newText);
  void replaceSelectedText(const std::string& value);
  void setSelection(int beginIndex, int endIndex);
  void setTextFormat(const TextFormatPtr& format, int beginIndex = -1, int endIndex = -1);
  TextFormatPtr getTextFormat(int beginIndex = -1, int endIndex = -1);
  int getLineIndexAtPoint(double x, double y) { return core_.getLineIndexAtPoint(x, y); }
  int getCharIndexAtPoint(double x, double y) { return core_.getCharIndexAtPoint(x, y); }
  // Null for an index outside the text.
  geom::RectanglePtr getCharBoundaries(int charIndex);
  int getLineIndexOfChar(int charIndex) { return core_.getLineIndexOfChar(charIndex); }
  int getLineOffset(int lineIndex) { return core_.getLineOffset(lineIndex); }
  int getLineLength(int lineIndex) { return core_.getLineLength(lineIndex); }
  std::string getLineText(int lineIndex) { return core_.getLineText(lineIndex); }
  std::shared_ptr<TextLineMetrics> getLineMetrics(int lineIndex);
  int getParagraphIndexOfChar(int charIndex) { return core_.getParagraphIndexOfChar(charIndex); }
  int getFirstCharInParagraph(int charIndex) { return core_.getFirstCharInParagraph(charIndex); }
  int getParagraphLength(int charIndex) { return core_.getParagraphLength(charIndex); }

  // ---- platform internals
  backend::text::TextFieldCore& nmeCore() { return core_; }
  void nmeOnKeyDown(events::KeyboardEvent& e) override;
  void nmeOnTextInput(events::TextEvent& e) override;
  void nmeOnMouse(events::MouseEvent& e) override;
  void nmeOnFocus(bool gained) override;
  bool nmeTakesFocusOnPress() override { return core_.editable || core_.selectable; }
  geom::Rectangle nmeContentBounds(bool withStrokes) override;
  bool nmeContentHit(double localX, double localY) override;
  void nmeRenderContent(display::render::PaintContext& ctx) override;
  std::uint64_t nmeContentVersion() override;

 private:
  bool beforeTextInput(const std::string& text) override;
  void afterChange() override;
  void afterScroll() override;
  void repaintNeeded() override;
  std::optional<std::string> readClipboard() override;
  void writeClipboard(const std::string& text) override;
  // After a change of text, size or layout: auto-size moves and scroll reports.
  void settle();
  // After a change the core does not see (border, background, focus).
  void drawingChanged();

  backend::text::TextFieldCore core_;
  std::uint64_t version_ = 0;
  double lastDownTime_ = -1e9;
  double lastDownX_ = 0, lastDownY_ = 0;
  int clicks_ = 0;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace nme::text
