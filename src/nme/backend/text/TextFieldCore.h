#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nme/backend/text/CharFormat.h"
#include "nme/backend/text/TextDocument.h"
#include "nme/backend/text/TextLayout.h"

namespace nme::backend::text {

enum class AutoSize { None, Left, Center, Right };

// What a field reports to its owner, which turns it into events.
class TextFieldHost {
 public:
  virtual ~TextFieldHost() = default;
  // Before typed or pasted text goes in; false keeps it out.
  virtual bool beforeTextInput(const std::string& text) = 0;
  // After the user changed the text.
  virtual void afterChange() = 0;
  // After the first visible line or the horizontal offset moved.
  virtual void afterScroll() = 0;
  virtual std::optional<std::string> readClipboard() = 0;
  virtual void writeClipboard(const std::string& text) = 0;
  // Something the field draws changed.
  virtual void repaintNeeded() {}
};

struct KeyInput {
  int keyCode = 0;
  int charCode = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool command = false;
};

struct CharBox {
  double x, y, width, height;
};

struct LineMetrics {
  double x, width, height, ascent, descent, leading;
};

// The state and behaviour of one text field apart from the display list:
// its text and formats, selection, scrolling, size, the line and character
// queries, and editing by keys, typed text and the mouse.
//
// Character indexes count code points of the UTF-8 text (the unit of the
// editor's positions); line indexes are 0-based, scrollV and bottomScrollV
// 1-based. Field coordinates put (0, 0) at the field's top left corner; the
// text starts GUTTER pixels in.
class TextFieldCore {
 public:
  static constexpr double GUTTER = 2;

  explicit TextFieldCore(TextFieldHost* host = nullptr);
  void setHost(TextFieldHost* host) { host_ = host; }

  // Content.
  const std::string& text() const { return doc_.text(); }
  void setText(std::string_view text);
  std::string htmlText();
  void setHtmlText(std::string_view html);
  void appendText(std::string_view text);
  // Replaces [begin, end) by the text in the default format.
  void replaceText(int begin, int end, std::string_view text);
  void replaceSelectedText(std::string_view text);
  int length() { return doc_.length(); }

  // Formats. A begin of -1 means the whole text; an end of -1 the one
  // character at begin.
  const CharFormat& defaultFormat() const { return defaultFormat_; }
  void setDefaultFormat(const TextFormatData& f);
  void setTextFormat(const TextFormatData& f, int begin = -1, int end = -1);
  TextFormatData getTextFormat(int begin = -1, int end = -1);
  std::uint32_t textColor() const { return defaultFormat_.color; }
  void setTextColor(std::uint32_t color);

  // Geometry and behaviour.
  // Auto-sized fields fit their text first.
  double width() {
    update();
    return width_;
  }
  double height() {
    update();
    return height_;
  }
  void setWidth(double w);
  void setHeight(double h);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);
  bool multiline = false;
  bool editable = false;  // an input field
  bool selectable = true;
  bool mouseWheelEnabled = true;
  bool border = false;
  std::uint32_t borderColor = 0x000000;
  bool background = false;
  std::uint32_t backgroundColor = 0xFFFFFF;
  int maxChars = 0;  // 0: no limit
  bool displayAsPassword() const { return password_; }
  void setDisplayAsPassword(bool on);
  const std::optional<std::string>& restrict() const { return restrict_; }
  void setRestrict(std::optional<std::string> r);
  AutoSize autoSize() const { return autoSize_; }
  void setAutoSize(AutoSize a);
  // The move of the field's x that the last size change asks for (autoSize
  // RIGHT and CENTER keep their right edge or centre); read once.
  double takeShiftX();

  // Selection and caret.
  int selectionBeginIndex() const { return std::min(anchor_, caret_); }
  int selectionEndIndex() const { return std::max(anchor_, caret_); }
  int caretIndex() const { return caret_; }
  void setSelection(int begin, int end);
  bool focused() const { return focused_; }
  void setFocused(bool on) { focused_ = on; }

  // Scrolling.
  int scrollV();
  void setScrollV(int line);
  int scrollH();
  void setScrollH(int pixels);
  int maxScrollV();
  int maxScrollH();
  int bottomScrollV();

  // Queries.
  int numLines();
  double textWidth();
  double textHeight();
  int getLineIndexAtPoint(double x, double y);
  int getCharIndexAtPoint(double x, double y);
  std::optional<CharBox> getCharBoundaries(int charIndex);
  int getLineIndexOfChar(int charIndex);
  int getLineOffset(int line);  // throws for a line that does not exist
  int getLineLength(int line);
  std::string getLineText(int line);
  LineMetrics getLineMetrics(int line);
  int getParagraphIndexOfChar(int charIndex);
  int getFirstCharInParagraph(int charIndex);
  int getParagraphLength(int charIndex);

  // Input (the owner checks focus). keyDown returns whether it acted.
  bool keyDown(const KeyInput& key);
  // Typed text; `announced` when its "textInput" went out already.
  void textInput(std::string_view text, bool announced = false);
  void mouseDown(double x, double y, bool shift, int clickCount);
  void mouseMove(double x, double y);
  void mouseUp() { dragging_ = false; }
  bool dragging() const { return dragging_; }
  bool wheel(int delta);

  // Brings layout, size and scrolling up to date; queries call it. A first
  // line that moved because the text shrank is reported by the next settle
  // (or user action), never from inside a query.
  void update();
  void settle();
  TextDocument& document() { return doc_; }
  const TextDocument& document() const { return doc_; }
  TextLayout& layout() {
    update();
    return layout_;
  }
  // Whether anything drawn changed since the last call.
  bool takeRepaint();

 private:
  void checkLine(int line);
  std::uint32_t defaultId();
  void afterEdit(int begin, int end, int inserted);
  void replaceRange(int begin, int end, std::string_view text);
  void insertTyped(std::string text, bool announced = false);
  std::string filterInput(std::string_view text);
  void moveCaret(int index, bool extend);
  void scrollToCaret();
  int indexNear(double x, double y);
  char32_t charAt(int index);
  int wordStart(int index);
  int wordEnd(int index);
  int lineEndOffset(int line);
  void setScroll(int v, int h, bool notify);
  int scrollLimitV();
  int scrollLimitH();
  void markRepaint();

  TextFieldHost* host_;
  TextDocument doc_;
  TextLayout layout_;
  CharFormat defaultFormat_;
  double width_ = 100, height_ = 100;
  bool wordWrap_ = false;
  bool password_ = false;
  AutoSize autoSize_ = AutoSize::None;
  std::optional<std::string> restrict_;
  struct RestrictRule {
    char32_t lo, hi;
    bool allow;
  };
  std::vector<RestrictRule> rules_;
  bool rulesStartAllowed_ = true;
  double shiftX_ = 0;
  int anchor_ = 0, caret_ = 0;
  int scrollV_ = 1, scrollH_ = 0;
  int reportedV_ = 1, reportedH_ = 0;  // as the host last heard
  double goalX_ = -1;  // x kept across vertical caret moves
  bool focused_ = false;
  bool dragging_ = false;
  bool updating_ = false;
  bool repaint_ = true;
  std::size_t cachedPara_ = static_cast<std::size_t>(-1);
  std::u32string cachedChars_;
};

}  // namespace nme::backend::text
