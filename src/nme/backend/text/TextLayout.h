#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "nme/backend/text/TextDocument.h"

namespace nme::backend::text {

// Breaks the paragraphs of a document into lines and answers line and
// position queries. Coordinates are those of the text area: x from its left
// edge (inside the field's gutter), y from the top of the first line.
//
// Only paragraphs that changed are laid out again; the line numbers and
// tops of those behind move with the document's pending shift.
class TextLayout {
 public:
  struct Settings {
    double width = 0;  // of the text area (the field less its gutters)
    bool wordWrap = false;
    bool password = false;
    bool operator==(const Settings&) const = default;
  };

  explicit TextLayout(TextDocument& doc) : doc_(doc) {}

  // Lays out what is stale; every query below expects a call first.
  void update(const Settings& s);
  void invalidateAll() { all_ = true; }

  // Paragraphs laid out since the layout was made: what edits cost.
  std::size_t paragraphsLaidOut() const { return laidOutCount_; }

  int numLines() const { return numLines_; }
  double textWidth() const { return textWidth_; }
  double textHeight() const { return textHeight_; }

  struct LineRef {
    std::size_t para;
    int line;  // within the paragraph
  };
  LineRef lineRef(int line) const;
  const LineBox& box(int line) const;
  int firstLineOf(std::size_t para) const { return doc_.firstLine(para); }
  int lineStart(int line);  // first character
  double lineTop(int line) const;
  double lineBottom(int line) const { return lineTop(line) + box(line).height(); }
  // The line at height y (clamped to the first and last line).
  int lineAtY(double y) const;
  // The line holding the character; the end of the text is on the last line.
  int lineOfChar(int charIndex);
  // Left edge of the line's first character.
  double lineX(int line) const;
  // Left edge of the character at offset k of the line (k may be its length).
  double charX(int line, int k) const;
  double charAdvance(int line, int k) const;
  // The offset within the line nearest to x (never past its last
  // character before the line break).
  int offsetAtX(int line, double x) const;

 private:
  void layoutParagraph(std::size_t p);

  TextDocument& doc_;
  Settings settings_;
  bool all_ = true;
  int numLines_ = 1;
  double textWidth_ = 0;
  // How many laid-out paragraphs have each width, so that the widest is
  // known again in a step when it narrows or goes (as typing into the
  // longest line of a large text does at each key).
  std::map<float, std::size_t> widthCount_;
  void uncountWidth(float w);
  double textHeight_ = 0;
  std::size_t laidOutCount_ = 0;
  std::u32string chars_;  // scratch
  std::vector<std::uint32_t> glyphs_;
};

bool isCombining(char32_t c);
bool isBreakingSpace(char32_t c);

}  // namespace nme::backend::text
