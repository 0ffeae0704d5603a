/*
 * Turns keys, mouse input, typed text and settings into edits of doc_, a selection and a scroll
 * position, and answers line and character queries from layout_. Edits go through setText or
 * replaceRange, which also keep anchor_ and caret_ inside the text and drop the decoded paragraph
 * that charAt holds. The layout is brought up to date lazily: entry points that need lines call
 * update() first, and helpers such as scrollLimitV, setScroll and lineEndOffset rely on their
 * caller having done so. Lines count from 0, but scroll positions count from 1. The host may be
 * null; it hears of repaints, scrolls and edits made by the user.
 */
#include "nme/backend/text/TextFieldCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nme/backend/text/Html.h"
#include "rt/Error.h"
#include "rt/Utf8.h"

namespace nme::backend::text {

namespace {

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_NUMPAD_ENTER = 108;
constexpr int KEY_PAGE_UP = 33;
constexpr int KEY_PAGE_DOWN = 34;
constexpr int KEY_END = 35;
constexpr int KEY_HOME = 36;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int KEY_DELETE = 46;
constexpr int KEY_A = 65;
constexpr int KEY_C = 67;
constexpr int KEY_V = 86;
constexpr int KEY_X = 88;

// 0 white space, 1 word characters, 2 punctuation.
int charClass(char32_t c) {
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || isBreakingSpace(c)) return 0;
  // The white space test must come first: 0xA0 and the wider Unicode spaces would otherwise pass c
  // >= 0x80 and count as word characters. Accented and non-Latin letters join words this way, and
  // so does punctuation outside ASCII.
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) return 1;
  return 2;
}

[[noreturn]] void outOfBounds() { throw rt::Error("The supplied index is out of bounds."); }

}  // namespace

TextFieldCore::TextFieldCore(TextFieldHost* host) : host_(host), layout_(doc_) {}

// Looked up anew for each edit, since the default format can change and setText resets the table
// the ids belong to.
std::uint32_t TextFieldCore::defaultId() { return doc_.formats().intern(defaultFormat_); }

// Reads and clears both sources of a repaint, the field's own flag and the document's damage, so a
// second call gives false until something changes again.
bool TextFieldCore::takeRepaint() {
  bool r = repaint_ || doc_.damage.repaint;
  repaint_ = false;
  doc_.damage.repaint = false;
  return r;
}

void TextFieldCore::markRepaint() {
  repaint_ = true;
  if (host_) host_->repaintNeeded();
}

// ------------------------------------------------------------------ content

void TextFieldCore::setText(std::string_view text) {
  // The reset has to precede the new text, which is stored with format 0: that id stands for the
  // default format once the table is reset.
  doc_.formats().reset(defaultFormat_);
  doc_.setText(text, 0);
  // The largest size_t matches no paragraph, so the next charAt decodes again instead of reading
  // characters of the old text.
  cachedPara_ = static_cast<std::size_t>(-1);
  int len = doc_.length();
  // The selection is cut to the new length, not reset: a caret at 10 goes to 4 when the new text
  // has 4 characters, and one at 2 stays.
  anchor_ = std::min(anchor_, len);
  caret_ = std::min(caret_, len);
  goalX_ = -1;
  markRepaint();
}

std::string TextFieldCore::htmlText() { return toHtml(doc_); }

void TextFieldCore::setHtmlText(std::string_view html) {
  std::vector<HtmlSpan> spans = parseHtml(html, defaultFormat_);
  std::string all;
  for (const HtmlSpan& s : spans) all += s.text;
  // The whole text goes in first in the default format, then each span's format is laid over its
  // own range: spans "ab" and "cde" cover [0, 2) and [2, 5).
  setText(all);
  // A bad byte is one character in the stored text, as Utf8::length counts it.
  int pos = 0;
  for (const HtmlSpan& s : spans) {
    int chars = rt::Utf8::length(s.text);
    if (!s.format.empty()) doc_.applyFormat(pos, pos + chars, s.format);
    pos += chars;
  }
}

// A caret standing at the end of the text moves along behind the appended text, because afterEdit
// shifts positions at or after the end of the edit.
void TextFieldCore::appendText(std::string_view text) { replaceRange(doc_.length(), doc_.length(), text); }

void TextFieldCore::replaceText(int begin, int end, std::string_view text) {
  int len = doc_.length();
  // The end is clamped against the clamped begin, so a reversed range becomes empty: (5, 2)
  // inserts at 5 and removes nothing.
  begin = std::clamp(begin, 0, len);
  end = std::clamp(end, begin, len);
  replaceRange(begin, end, text);
}

void TextFieldCore::replaceSelectedText(std::string_view text) {
  replaceRange(selectionBeginIndex(), selectionEndIndex(), text);
  moveCaret(caret_, false);
}

// Expects a range within the text, as the count of inserted characters is worked out from the
// lengths. Replacing [2, 5) in 10 characters by 4 new ones leaves 11, and 11 - 10 + 3 = 4.
// Measuring the document counts ill-formed bytes just as it stores them.
void TextFieldCore::replaceRange(int begin, int end, std::string_view text) {
  int before = doc_.length();
  doc_.replace(begin, end, text, defaultId());
  afterEdit(begin, end, doc_.length() - before + (end - begin));
}

// Keeps the selection on the same characters across an edit of [begin, end)
// that inserted `inserted` characters.
void TextFieldCore::afterEdit(int begin, int end, int inserted) {
  cachedPara_ = static_cast<std::size_t>(-1);
  // With [2, 5) replaced by 4 characters, position 7 becomes 8, 3 falls back to 2, and 2 stays.
  // For a pure insertion begin equals end, so the first test wins and a position right there moves
  // behind the new text.
  auto shift = [&](int p) {
    if (p >= end) return p + inserted - (end - begin);
    if (p > begin) return begin;
    return p;
  };
  anchor_ = shift(anchor_);
  caret_ = shift(caret_);
  goalX_ = -1;
  markRepaint();
}

// ------------------------------------------------------------------ formats

void TextFieldCore::setDefaultFormat(const TextFormatData& f) {
  defaultFormat_.apply(f);
  // An empty field stands on its default format, as it does once its text
  // is set to nothing: its empty line measures in that font, and what is
  // typed into it takes it.
  if (doc_.length() == 0) setText("");
  markRepaint();
}

void TextFieldCore::setTextFormat(const TextFormatData& f, int begin, int end) {
  int len = doc_.length();
  // A negative begin means the whole text; a negative end alone means the single character at
  // begin, so (3, -1) covers [3, 4).
  if (begin < 0) {
    begin = 0;
    end = len;
  } else if (end < 0) {
    end = begin < len ? begin + 1 : len;  // no overflow past INT_MAX
  }
  doc_.applyFormat(begin, std::min(end, len), f);
  markRepaint();
}

TextFormatData TextFieldCore::getTextFormat(int begin, int end) {
  int len = doc_.length();
  if (begin < 0) {
    begin = 0;
    end = len;
  } else if (end < 0) {
    end = begin < len ? begin + 1 : len;  // no overflow past INT_MAX
  }
  return doc_.commonFormat(begin, end);
}

void TextFieldCore::setTextColor(std::uint32_t color) {
  TextFormatData d;
  // The top byte is dropped: 0xFF336699 is stored as 0x336699. The colour goes into the default
  // format as well as the existing text, so that text typed later matches.
  d.color = static_cast<int>(color & 0xFFFFFF);
  defaultFormat_.apply(d);
  doc_.applyFormat(0, doc_.length(), d);
  markRepaint();
}

// ------------------------------------------------------------------ settings

void TextFieldCore::setWidth(double w) {
  // Written as a negated comparison so that NaN becomes 0 too; w < 0 would let it through.
  if (!(w >= 0)) w = 0;
  if (w == width_) return;
  width_ = w;
  markRepaint();
}

void TextFieldCore::setHeight(double h) {
  if (!(h >= 0)) h = 0;
  if (h == height_) return;
  height_ = h;
  markRepaint();
}

void TextFieldCore::setWordWrap(bool on) {
  wordWrap_ = on;
  markRepaint();
}

void TextFieldCore::setDisplayAsPassword(bool on) {
  password_ = on;
  markRepaint();
}

void TextFieldCore::setAutoSize(AutoSize a) {
  autoSize_ = a;
  markRepaint();
}

// Hands out the sideways move that auto-sizing has gathered and starts again from 0, so each move
// is applied once. The update comes first because it is what adds to the shift.
double TextFieldCore::takeShiftX() {
  update();
  double s = shiftX_;
  shiftX_ = 0;
  return s;
}

void TextFieldCore::setRestrict(std::optional<std::string> r) {
  restrict_ = std::move(r);
  rules_.clear();
  rulesStartAllowed_ = true;
  if (!restrict_ || restrict_->empty()) return;
  std::u32string s;
  TextDocument::decode(*restrict_, s);
  // "A-Z^Q": ranges and single characters, "^" switches between accepting
  // and excluding, "\" escapes the next character.
  bool allow = true;
  // A leading "^" starts from everything allowed and only takes away: "^a-z" refuses a to z.
  // Otherwise only what a rule accepts gets in.
  rulesStartAllowed_ = s[0] == '^';
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c == '^') {
      allow = !allow;
      continue;
    }
    // An escaped character skips the "^" test above, so it stands for itself. A lone backslash at
    // the very end is taken literally.
    if (c == '\\' && i + 1 < s.size()) c = s[++i];
    char32_t hi = c;
    // A range needs a character behind the hyphen; in "A-" both the A and the hyphen become single
    // characters. The upper end may be escaped as well, which takes one more step.
    if (i + 2 < s.size() && s[i + 1] == '-') {
      hi = s[i + 2];
      if (hi == '\\' && i + 3 < s.size()) {
        hi = s[i + 3];
        ++i;
      }
      i += 2;
    }
    // Ordering the two ends makes "Z-A" the same range as "A-Z".
    rules_.push_back(RestrictRule{std::min(c, hi), std::max(c, hi), allow});
  }
}

std::string TextFieldCore::filterInput(std::string_view text) {
  std::u32string in;
  TextDocument::decode(text, in);
  std::string out;
  int room = std::numeric_limits<int>::max();
  // The selection is going to be replaced, so its characters do not count: with a limit of 10, 9
  // characters and 3 of them selected, there is room for 4. In a text already over the limit room
  // can be negative, and the loop then lets nothing in.
  if (maxChars > 0) room = maxChars - (doc_.length() - (selectionEndIndex() - selectionBeginIndex()));
  for (std::size_t i = 0; i < in.size() && room > 0; ++i) {
    char32_t c = in[i];
    // Line breaks are stored as "\n": the "\r" of a pair is skipped and its "\n" follows, while a
    // lone "\r" is turned into one.
    if (c == '\r') {
      if (i + 1 < in.size() && in[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '\n' && !multiline) continue;
    // Line breaks bypass the rules; multiline alone decides on them.
    if (!rules_.empty() && c != '\n') {
      // The last rule that matches wins. For "A-Z^Q" the letter Q is first accepted by the range
      // and then refused by the later rule.
      bool ok = rulesStartAllowed_;
      for (const RestrictRule& r : rules_)
        if (c >= r.lo && c <= r.hi) ok = r.allow;
      if (!ok) continue;
    }
    rt::Utf8::appendCodePoint(out, c);
    --room;
  }
  return out;
}

// ------------------------------------------------------------------ update

void TextFieldCore::update() {
  TextLayout::Settings s;
  s.width = std::max(0.0, width_ - 2 * GUTTER);
  s.wordWrap = wordWrap_;
  s.password = password_;
  layout_.update(s);
  // markRepaint below calls the host, which may query the field and land here again. Such a nested
  // call still gets a current layout, but must not size or scroll a second time.
  if (updating_) return;
  updating_ = true;
  if (autoSize_ != AutoSize::None) {
    double h = std::ceil(layout_.textHeight() + 2 * GUTTER);
    if (h != height_) {
      height_ = h;
      markRepaint();
    }
    // The width follows the text of a field that does not wrap; an empty
    // field keeps the width it was given, so a field that is sized, set to
    // auto-size and only then to wrap still wraps at that width.
    if (!wordWrap_ && doc_.length() > 0) {
      double w = std::ceil(layout_.textWidth() + 2 * GUTTER);
      if (w != width_) {
        // The shift holds the anchored edge in place. Going from 100 to 60 wide, a right-anchored
        // field moves by 40, a centred one by 20.
        if (autoSize_ == AutoSize::Right)
          shiftX_ += width_ - w;
        else if (autoSize_ == AutoSize::Center)
          shiftX_ += (width_ - w) / 2;
        width_ = w;
        s.width = std::max(0.0, width_ - 2 * GUTTER);
        // Lines are aligned within the width, so the layout has to run again with the new one.
        layout_.update(s);
        markRepaint();
      }
    }
  }
  // Quietly: update runs inside queries and drawing; settle reports it.
  setScroll(scrollV_, scrollH_, false);
  updating_ = false;
}

// ------------------------------------------------------------------ selection

void TextFieldCore::setSelection(int begin, int end) {
  // The ends may come in either order; with begin behind end, the caret stands before the anchor.
  // The view is not scrolled, unlike in moveCaret.
  int len = doc_.length();
  anchor_ = std::clamp(begin, 0, len);
  caret_ = std::clamp(end, 0, len);
  goalX_ = -1;
  markRepaint();
}

// Clamps the index, so callers may pass caret_ - 1 or caret_ + 1 at the ends of the text. It
// leaves goalX_ alone: callers that move sideways reset it themselves, and vertical moves need it
// kept.
void TextFieldCore::moveCaret(int index, bool extend) {
  caret_ = std::clamp(index, 0, doc_.length());
  if (!extend) anchor_ = caret_;
  markRepaint();
  scrollToCaret();
}

// ------------------------------------------------------------------ scrolling

int TextFieldCore::scrollLimitV() {
  double visible = height_ - 2 * GUTTER;
  double total = layout_.textHeight();
  if (total <= visible) return 1;
  double from = total - visible;
  int line = layout_.lineAtY(from);
  if (layout_.lineTop(line) < from - 0.001) ++line;
  return std::clamp(line + 1, 1, layout_.numLines());
}

int TextFieldCore::scrollLimitH() {
  if (wordWrap_) return 0;
  // Rounded up so that the last fraction of a pixel can be reached: 130.4 of text in a width of
  // 100 gives 31.
  return std::max(0, static_cast<int>(std::ceil(layout_.textWidth() - (width_ - 2 * GUTTER))));
}

void TextFieldCore::setScroll(int v, int h, bool notify) {
  v = std::clamp(v, 1, scrollLimitV());
  h = std::clamp(h, 0, scrollLimitH());
  if (v != scrollV_ || h != scrollH_) {
    scrollV_ = v;
    scrollH_ = h;
    markRepaint();
  }
  // Quiet calls from update move the scroll but leave the reported values behind, so the next call
  // with notify tells the host about them.
  if (notify && (scrollV_ != reportedV_ || scrollH_ != reportedH_)) {
    // Stored before the host is called, so that a handler that reads or sets the scroll does not
    // set off the same report again.
    reportedV_ = scrollV_;
    reportedH_ = scrollH_;
    if (host_) host_->afterScroll();
  }
}

// Tells the host of scroll changes that earlier updates made quietly, for instance when text was
// removed and the limit shrank.
void TextFieldCore::settle() {
  update();
  setScroll(scrollV_, scrollH_, true);
}

int TextFieldCore::scrollV() {
  update();
  return scrollV_;
}

void TextFieldCore::setScrollV(int line) {
  update();
  setScroll(line, scrollH_, true);
}

int TextFieldCore::scrollH() {
  update();
  return scrollH_;
}

void TextFieldCore::setScrollH(int pixels) {
  update();
  setScroll(scrollV_, pixels, true);
}

int TextFieldCore::maxScrollV() {
  update();
  return scrollLimitV();
}

int TextFieldCore::maxScrollH() {
  update();
  return scrollLimitH();
}

int TextFieldCore::bottomScrollV() {
  update();
  double top = layout_.lineTop(scrollV_ - 1);
  double bottom = top + height_ - 2 * GUTTER;
  int last = layout_.lineAtY(bottom);
  if (layout_.lineBottom(last) > bottom + 0.001) --last;
  // A first line taller than the field still counts as visible, so the result is not below
  // scrollV_.
  return std::max(last, scrollV_ - 1) + 1;
}

void TextFieldCore::scrollToCaret() {
  update();
  // Scrolls no further than needed: a caret line above the view becomes the first line, one below
  // it the last, and one in view leaves the vertical position as it is.
  int line = layout_.lineOfChar(caret_);
  int v = scrollV_;
  if (line + 1 < v) {
    v = line + 1;
  } else {
    int bottom = bottomScrollV();
    if (line + 1 > bottom) {
      // Put the caret's line at the bottom: find the first line that keeps it in view.
      double visible = height_ - 2 * GUTTER;
      double need = layout_.lineBottom(line) - visible;
      int first = layout_.lineAtY(std::max(0.0, need));
      if (layout_.lineTop(first) < need - 0.001) ++first;
      // When the caret's line is taller than the view, first can end up behind it; the minimum
      // keeps the line itself at the top.
      v = std::min(first, line) + 1;
    }
  }
  int h = scrollH_;
  if (!wordWrap_) {
    double x = layout_.charX(line, caret_ - layout_.lineStart(line));
    double visibleW = width_ - 2 * GUTTER;
    if (x < h) h = static_cast<int>(std::floor(x));
    // Leaves one pixel for the caret inside the right edge: x = 250 with 100 visible asks for 151,
    // which setScroll may still cut to the limit.
    if (x > h + visibleW - 1) h = static_cast<int>(std::ceil(x - visibleW + 1));
  }
  setScroll(v, h, true);
}

bool TextFieldCore::wheel(int delta) {
  if (!mouseWheelEnabled || delta == 0) return false;
  int before = scrollV();
  // A positive delta scrolls towards the start. The position is clamped, so the comparison below
  // gives false when the field was already at that end.
  setScrollV(before - delta);
  return scrollV_ != before;
}

// ------------------------------------------------------------------ queries

int TextFieldCore::numLines() {
  update();
  return layout_.numLines();
}

double TextFieldCore::textWidth() {
  update();
  return layout_.textWidth();
}

double TextFieldCore::textHeight() {
  update();
  return layout_.textHeight();
}

// Updates before it checks, so the getters that call it can read layout_ directly afterwards.
void TextFieldCore::checkLine(int line) {
  update();
  if (line < 0 || line >= layout_.numLines()) outOfBounds();
}

int TextFieldCore::getLineIndexAtPoint(double x, double y) {
  update();
  // From field to text coordinates: the gutter comes off and the top of the first visible line is
  // added.
  double ty = y - GUTTER + layout_.lineTop(scrollV_ - 1);
  if (x < 0 || x > width_ || ty < 0 || ty >= layout_.textHeight()) return -1;
  return layout_.lineAtY(ty);
}

int TextFieldCore::getCharIndexAtPoint(double x, double y) {
  // x is clamped here so that y alone picks the line; whether x hits a character is decided below.
  int line = getLineIndexAtPoint(std::clamp(x, 0.0, width_), y);
  if (line < 0) return -1;
  double tx = x - GUTTER + scrollH_;
  double left = layout_.lineX(line);
  if (tx < left) return -1;
  // Leaves out the line break, so a point to the right of the last character gives -1 and not the
  // index of the break.
  int limit = lineEndOffset(line);
  double pos = left;
  for (int k = 0; k < limit; ++k) {
    double a = layout_.charAdvance(line, k);
    if (tx < pos + a) return layout_.lineStart(line) + k;
    pos += a;
  }
  return -1;
}

// Characters of the line before its line break (or the wrap's trailing space).
int TextFieldCore::lineEndOffset(int line) {
  TextLayout::LineRef r = layout_.lineRef(line);
  const Paragraph& para = doc_.paragraph(r.para);
  const LineBox& b = para.lines[r.line];
  // The box counts the line break, para.chars does not: "abc\n" has a box of length 4 but gives 3.
  // A wrapped line before the paragraph's last keeps its full box length.
  return std::min(b.length, para.chars - b.start);
}

std::optional<CharBox> TextFieldCore::getCharBoundaries(int charIndex) {
  update();
  // The position behind the last character has no box, although the line and paragraph queries
  // accept it as a caret position. The box returned does not take the scroll into account.
  if (charIndex < 0 || charIndex >= doc_.length()) return std::nullopt;
  int line = layout_.lineOfChar(charIndex);
  int k = charIndex - layout_.lineStart(line);
  const LineBox& b = layout_.box(line);
  return CharBox{GUTTER + layout_.charX(line, k), GUTTER + layout_.lineTop(line), layout_.charAdvance(line, k),
                 b.height()};
}

int TextFieldCore::getLineIndexOfChar(int charIndex) {
  update();
  if (charIndex < 0 || charIndex > doc_.length()) return -1;
  return layout_.lineOfChar(charIndex);
}

int TextFieldCore::getLineOffset(int line) {
  checkLine(line);
  return layout_.lineStart(line);
}

int TextFieldCore::getLineLength(int line) {
  checkLine(line);
  return layout_.box(line).length;
}

std::string TextFieldCore::getLineText(int line) {
  checkLine(line);
  int start = layout_.lineStart(line);
  return doc_.substring(start, start + layout_.box(line).length);
}

LineMetrics TextFieldCore::getLineMetrics(int line) {
  checkLine(line);
  const LineBox& b = layout_.box(line);
  return LineMetrics{GUTTER + layout_.lineX(line), b.width, b.height(), b.ascent, b.descent, b.leading};
}

int TextFieldCore::getParagraphIndexOfChar(int charIndex) {
  // No update is needed here or in the next two queries: edits keep the paragraphs current without
  // a layout.
  if (charIndex < 0 || charIndex > doc_.length()) return -1;
  return static_cast<int>(doc_.paragraphAt(charIndex));
}

int TextFieldCore::getFirstCharInParagraph(int charIndex) {
  if (charIndex < 0 || charIndex > doc_.length()) return -1;
  return doc_.paragraphStart(doc_.paragraphAt(charIndex));
}

int TextFieldCore::getParagraphLength(int charIndex) {
  if (charIndex < 0 || charIndex > doc_.length()) return -1;
  return doc_.paragraph(doc_.paragraphAt(charIndex)).length();
}

// ------------------------------------------------------------------ editing

char32_t TextFieldCore::charAt(int index) {
  if (index < 0 || index >= doc_.length()) return 0;
  std::size_t p = doc_.paragraphAt(index);
  // Decodes a whole paragraph at once, as the word scans read one neighbour after another. Every
  // edit has to reset cachedPara_, or stale characters would be returned.
  if (p != cachedPara_) {
    TextDocument::decode(doc_.paragraphText(p), cachedChars_);
    cachedPara_ = p;
  }
  int local = index - doc_.paragraphStart(p);
  return local < static_cast<int>(cachedChars_.size()) ? cachedChars_[local] : U'\n';
}

// Skips white space first, then one run of a single class: in "one two" 7 leads to 4, and 4 to 0.
// Line breaks are white space, so the scan can cross into the paragraph before.
int TextFieldCore::wordStart(int index) {
  while (index > 0 && charClass(charAt(index - 1)) == 0) --index;
  if (index == 0) return 0;
  int cls = charClass(charAt(index - 1));
  while (index > 0 && charClass(charAt(index - 1)) == cls) --index;
  return index;
}

// The mirror of wordStart, stopping at the end of a word and not at the start of the next: in "one
// two" 0 leads to 3, and 3 to 7.
int TextFieldCore::wordEnd(int index) {
  int len = doc_.length();
  while (index < len && charClass(charAt(index)) == 0) ++index;
  if (index >= len) return len;
  int cls = charClass(charAt(index));
  while (index < len && charClass(charAt(index)) == cls) ++index;
  return index;
}

void TextFieldCore::insertTyped(std::string text, bool announced) {
  // Text that was filtered down to nothing ends here, so the selection survives and the host is
  // not asked.
  if (text.empty()) return;
  if (host_ && !announced && !host_->beforeTextInput(text)) return;
  replaceRange(selectionBeginIndex(), selectionEndIndex(), text);
  // After the edit the selection's end lies right behind the new text: "xy" over [2, 5) puts both
  // ends at 4.
  anchor_ = caret_ = selectionEndIndex();
  if (host_) host_->afterChange();
  // Runs after the host's handler, so it scrolls to where the caret is once that handler is done.
  scrollToCaret();
}

void TextFieldCore::textInput(std::string_view text, bool announced) {
  if (!editable) return;
  insertTyped(filterInput(text), announced);
}

bool TextFieldCore::keyDown(const KeyInput& key) {
  // A read-only field that is selectable still handles navigation and copying; the editing keys
  // are turned away further down.
  if (!editable && !selectable) return false;
  update();
  const bool shortcut = key.ctrl || key.command;
  const bool word = shortcut || key.alt;
  const int len = doc_.length();
  const int b = selectionBeginIndex(), e = selectionEndIndex();
  auto remove = [&](int from, int to) {
    if (from >= to) return;
    replaceRange(from, to, "");
    anchor_ = caret_ = from;
    if (host_) host_->afterChange();
    scrollToCaret();
  };
  switch (key.keyCode) {
    case KEY_LEFT:
      // With a selection and no modifier, the arrow only collapses it to its near side. Word moves
      // start from the caret instead.
      if (!key.shift && b != e && !word) {
        moveCaret(b, false);
      } else {
        moveCaret(word ? wordStart(caret_) : caret_ - 1, key.shift);
      }
      goalX_ = -1;
      return true;
    case KEY_RIGHT:
      if (!key.shift && b != e && !word) {
        moveCaret(e, false);
      } else {
        moveCaret(word ? wordEnd(caret_) : caret_ + 1, key.shift);
      }
      goalX_ = -1;
      return true;
    case KEY_UP:
    case KEY_DOWN:
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN: {
      int line = layout_.lineOfChar(caret_);
      // The x of the first vertical move is kept over the following ones: from x = 80 through a
      // line that ends at 30, the caret returns to 80 on the next long line. A negative value
      // means none is kept.
      if (goalX_ < 0) goalX_ = layout_.charX(line, caret_ - layout_.lineStart(line));
      double goal = goalX_;
      int step = 1;
      if (key.keyCode == KEY_PAGE_UP || key.keyCode == KEY_PAGE_DOWN) {
        step = std::max(1, bottomScrollV() - scrollV_ + 1);
        int v = scrollV_ + (key.keyCode == KEY_PAGE_UP ? -step : step);
        setScroll(v, scrollH_, true);
      }
      bool up = key.keyCode == KEY_UP || key.keyCode == KEY_PAGE_UP;
      int target = line + (up ? -step : step);
      if (target < 0) {
        moveCaret(0, key.shift);
      } else if (target >= layout_.numLines()) {
        moveCaret(len, key.shift);
      } else {
        moveCaret(layout_.lineStart(target) + layout_.offsetAtX(target, goal), key.shift);
      }
      goalX_ = goal;
      return true;
    }
    case KEY_HOME:
    case KEY_END: {
      // End looks for an offset infinitely far to the right and does not use the box length: that
      // counts the line break, and would put the caret on the next line.
      int line = layout_.lineOfChar(caret_);
      int to;
      if (shortcut)
        to = key.keyCode == KEY_HOME ? 0 : len;
      else
        to = layout_.lineStart(line) +
             (key.keyCode == KEY_HOME ? 0 : layout_.offsetAtX(line, std::numeric_limits<double>::infinity()));
      moveCaret(to, key.shift);
      goalX_ = -1;
      return true;
    }
    default:
      break;
  }
  // These keys count as handled even when they do nothing, as when copying in password mode, where
  // neither copy nor cut writes to the clipboard.
  if (shortcut) {
    switch (key.keyCode) {
      case KEY_A:
        anchor_ = 0;
        caret_ = len;
        markRepaint();
        return true;
      case KEY_C:
        if (b != e && !password_ && host_) host_->writeClipboard(doc_.substring(b, e));
        return true;
      case KEY_X:
        if (b != e && !password_ && editable) {
          if (host_) host_->writeClipboard(doc_.substring(b, e));
          remove(b, e);
        }
        return true;
      case KEY_V:
        if (editable && host_) {
          // Pasted text passes the same filter as typed text, so the rules, the length limit and
          // the line break handling apply to it.
          if (auto clip = host_->readClipboard()) insertTyped(filterInput(*clip));
        }
        return true;
      default:
        break;
    }
  }
  if (!editable) return false;
  switch (key.keyCode) {
    case KEY_BACKSPACE:
      if (b != e)
        remove(b, e);
      else if (caret_ > 0)
        remove(caret_ - 1, caret_);
      return true;
    case KEY_DELETE:
      if (b != e)
        remove(b, e);
      else if (caret_ < len)
        remove(caret_, caret_ + 1);
      return true;
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      // The break goes through filterInput so that it counts against maxChars. A single-line field
      // still swallows the key.
      if (multiline) insertTyped(filterInput("\n"));
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ mouse

int TextFieldCore::indexNear(double x, double y) {
  update();
  // Unlike getCharIndexAtPoint, this gives an index for any point. While the field is scrolled, a
  // point above it falls on a line before the view, and a drag there scrolls back through
  // moveCaret.
  double ty = y - GUTTER + layout_.lineTop(scrollV_ - 1);
  if (ty < 0) return 0;
  if (ty >= layout_.textHeight()) return doc_.length();
  int line = layout_.lineAtY(ty);
  return layout_.lineStart(line) + layout_.offsetAtX(line, x - GUTTER + scrollH_);
}

void TextFieldCore::mouseDown(double x, double y, bool shift, int clickCount) {
  if (!selectable) return;
  int i = indexNear(x, y);
  goalX_ = -1;
  if (clickCount == 2) {
    // Double click: grows both ways over characters of the same class. Line breaks are tested
    // apart, since they share the class of spaces and a run of spaces would otherwise reach into
    // the next line. On a break or at the end of the text the selection is empty.
    int cls = charClass(charAt(i));
    int s = i, t = i;
    int len = doc_.length();
    if (i < len && charAt(i) != '\n') {
      while (s > 0 && charClass(charAt(s - 1)) == cls && charAt(s - 1) != '\n') --s;
      while (t < len && charClass(charAt(t)) == cls && charAt(t) != '\n') ++t;
    }
    anchor_ = s;
    caret_ = t;
    markRepaint();
    return;
  }
  if (clickCount >= 3) {
    // Takes the visual line, not the paragraph, together with its line break if it has one.
    int line = layout_.lineOfChar(i);
    anchor_ = layout_.lineStart(line);
    caret_ = anchor_ + layout_.box(line).length;
    markRepaint();
    return;
  }
  moveCaret(i, shift);
  dragging_ = true;
}

void TextFieldCore::mouseMove(double x, double y) {
  if (!dragging_) return;
  int i = indexNear(x, y);
  // Skipping an unchanged index saves a repaint and a scroll for each small movement; the anchor
  // stays where the press put it.
  if (i != caret_) moveCaret(i, true);
}

}  // namespace nme::backend::text
