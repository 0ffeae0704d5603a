#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nme/backend/text/CharFormat.h"

namespace nme::backend::text {

// A format from a character on, up to the next run of the paragraph.
struct FormatRun {
  std::int32_t start;  // character index within the paragraph
  std::uint32_t format;
};

// One visual line of a paragraph, as the layout made it.
struct LineBox {
  std::int32_t start = 0;   // first character, within the paragraph
  std::int32_t length = 0;  // characters, trailing white space and line break included
  float width = 0;          // without trailing white space
  float ascent = 0;
  float descent = 0;
  float leading = 0;
  float y = 0;           // top, within the paragraph
  float indent = 0;       // offset from the text area's left edge before alignment
  float rightMargin = 0;  // kept free at the right edge
  Align align = Align::Left;
  float height() const { return ascent + descent + leading; }
};

// A run of text up to and including its line break ("\n"); the last one
// has none. Holds the layout of its lines once it was laid out.
struct Paragraph {
  std::int32_t chars = 0;  // without the line break
  std::int32_t bytes = 0;  // without the line break
  bool lineBreak = false;
  std::vector<FormatRun> runs;  // never empty; the first starts at 0

  bool laidOut = false;
  std::vector<LineBox> lines;
  std::vector<float> advances;  // per character, line break excluded; spaces of justified lines widened
  float height = 0;
  float width = 0;  // widest line, margins included

  // Where the paragraph starts (character, byte, line and top), as the
  // document stores it: read through the document, which adds the shift
  // pending behind an edit. Kept with the paragraph so that adding or
  // removing one moves no array of starts.
  std::int32_t storedChar = 0;
  std::int32_t storedLine = 0;
  std::size_t storedByte = 0;
  double storedTop = 0;

  std::int32_t length() const { return chars + (lineBreak ? 1 : 0); }
  std::uint32_t formatAt(std::int32_t i) const;
};

// The text of a field as UTF-8 with per-character formats, split into
// paragraphs so that edits and formats touch only the paragraphs they
// change. Positions count characters (code points); every ill-formed byte
// is stored as U+FFFD and counts as one character.
class TextDocument {
 public:
  TextDocument();

  // The whole text, contiguous. Costs a move of the text behind the last
  // edit; readers of a part use the calls below, which never do.
  const std::string& text() const;
  // The size of the text in bytes.
  std::size_t byteLength() const { return buf_.size() - gapSize(); }
  // The bytes [b, e) of the text.
  std::string bytes(std::size_t b, std::size_t e) const;
  // The bytes from b to the end, contiguous until the text changes; moves
  // the text between the last edit and b when b lies before it.
  std::string_view textFrom(std::size_t b);
  int length();
  std::size_t paragraphCount() const { return paras_.size(); }
  Paragraph& paragraph(std::size_t p) { return *paras_[p]; }
  int paragraphStart(std::size_t p);
  std::size_t paragraphByteStart(std::size_t p);
  // The paragraph holding the character; the length of the text gives the last.
  std::size_t paragraphAt(int charIndex);
  // The paragraph holding the byte; the length of the text gives the last.
  std::size_t paragraphAtByte(std::size_t byte);
  std::string_view paragraphText(std::size_t p);
  std::size_t byteOffset(int charIndex);
  std::string substring(int begin, int end);

  // Where the layout put each paragraph: its first line and its top. Kept
  // here to move with the paragraphs and their starts: an edit counts the
  // lines of the paragraphs it made as none until they are laid out, and
  // the layout moves those behind a paragraph whose lines changed, both by
  // the pending shift, so that neither pass goes over the paragraphs behind.
  int firstLine(std::size_t p) const { return paras_[p]->storedLine + (p >= shiftFrom_ ? shiftLines_ : 0); }
  double top(std::size_t p) const { return paras_[p]->storedTop + (p >= shiftFrom_ ? shiftTop_ : 0.0); }
  // The last paragraph whose first line (top) is at or before the value.
  std::size_t paragraphAtLine(int line) const;
  std::size_t paragraphAtY(double y) const;
  // Places every paragraph anew from the lines and heights it has.
  void placeAll();
  // Every paragraph from p on moves by the lines and the height.
  void moveFrom(std::size_t p, int lines, double height);

  FormatTable& formats() { return formats_; }
  std::uint32_t formatAt(int charIndex);

  // Replaces everything; all characters get the format.
  void setText(std::string_view utf8, std::uint32_t format);
  // Replaces [begin, end) (clamped) by the text in the format.
  void replace(int begin, int end, std::string_view utf8, std::uint32_t format);
  // Paragraph attributes apply to every paragraph the range touches.
  void applyFormat(int begin, int end, const TextFormatData& data);
  // The attributes that [begin, end) has in common.
  TextFormatData commonFormat(int begin, int end);

  // What the layout must redo: paragraphs in [dirtyFrom, dirtyTo) may have
  // lost their layout; every paragraph must be placed anew when allPlaces.
  struct Damage {
    std::size_t dirtyFrom = 0, dirtyTo = 0;
    bool allPlaces = true;
    bool repaint = false;
    // The widths of laid-out paragraphs an edit removed, so that the layout
    // knows whether the widest line may have gone; every paragraph was
    // replaced when allWidthsGone.
    std::vector<float> removedWidths;
    bool allWidthsGone = false;
    void markLayout(std::size_t from, std::size_t to);
    bool layoutPending() const { return dirtyFrom < dirtyTo; }
  };
  Damage damage;

  // The characters of a text as code points, ill-formed bytes as U+FFFD.
  static void decode(std::string_view utf8, std::u32string& out);
  static std::string sanitize(std::string_view utf8);

 private:
  // The starts of the paragraphs from shiftFrom_ on are stored less the
  // move of the edits before them (shiftChars_, shiftBytes_, and the lines
  // and height the layout added, shiftLines_, shiftTop_): an edit moves
  // every paragraph behind it, and rewriting them all would cost a pass over
  // the whole text for each key. Typing in one place costs nothing, an edit
  // elsewhere the distance between the two.
  bool noShift() const { return shiftChars_ == 0 && shiftBytes_ == 0 && shiftLines_ == 0 && shiftTop_ == 0; }
  std::int32_t charStartOf(std::size_t p) const { return paras_[p]->storedChar + (p >= shiftFrom_ ? shiftChars_ : 0); }
  std::size_t byteStartOf(std::size_t p) const {
    return paras_[p]->storedByte + (p >= shiftFrom_ ? static_cast<std::size_t>(shiftBytes_) : 0);
  }
  // Moves the pending shift's start to p, storing the entries in between as
  // they are.
  void moveShiftTo(std::size_t p);
  void rebuildPrefix();
  // Stores the starts of paragraph p right behind those of p - 1, both
  // stored alike.
  void storeBehind(std::size_t p);
  std::size_t byteInParagraph(std::size_t p, int local);
  static void addRun(std::vector<FormatRun>& runs, std::int32_t start, std::uint32_t format);
  static void copyRuns(const Paragraph& src, std::int32_t from, std::int32_t to, std::int32_t shift,
                       std::vector<FormatRun>& out);

  // The text is held with a gap at the place of the last edit, so that
  // typing in one place moves only the bytes between keys, never the text
  // behind: buf_ holds [0, gapStart_) of the text, the gap, then the rest.
  // The gap always stands where a paragraph starts (or at the end), so that
  // every paragraph lies on one side of it. Asking for the whole text moves
  // the gap to the end, which changes no content: hence mutable.
  std::size_t gapSize() const { return gapEnd_ - gapStart_; }
  // The place in buf_ of the byte of the text.
  std::size_t slot(std::size_t b) const { return b < gapStart_ ? b : b + gapSize(); }
  void moveGap(std::size_t to) const;
  // Makes the gap hold at least the bytes.
  void widenGap(std::size_t need);

  mutable std::string buf_;
  mutable std::size_t gapStart_ = 0, gapEnd_ = 0;
  std::vector<std::unique_ptr<Paragraph>> paras_;
  std::size_t shiftFrom_ = 0;
  std::int32_t shiftChars_ = 0;
  std::int64_t shiftBytes_ = 0;
  std::int32_t shiftLines_ = 0;
  double shiftTop_ = 0;
  FormatTable formats_;
};

}  // namespace nme::backend::text
