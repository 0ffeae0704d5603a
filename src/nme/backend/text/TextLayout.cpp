/*
 * Measures each stale paragraph, breaks it into line boxes and answers geometry queries from the
 * stored result. update() must run first: it decides what is stale, has layoutParagraph fill the
 * paragraph's advances and lines, then refreshes the line count and text extents. Boxes hold
 * positions relative to their paragraph, so queries add the document's start, top or first line
 * for that paragraph. Alignment offsets are not stored but worked out in lineX from the current
 * settings.
 */
#include "nme/backend/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nme/backend/text/FontRegistry.h"

namespace nme::backend::text {

// Also takes in the zero width joiner and the variation selectors, so a line is never broken in
// front of them.
bool isCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// U+2007, the figure space, is left out because it must not break; U+00A0 is not listed either, so
// it holds its neighbours together.
bool isBreakingSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200B && c != 0x2007); }

namespace {
constexpr float TAB_SPACES = 4;
}

// Measures all runs first, then breaks lines from those advances. Tabs and justified spaces are
// written back into the advances, so charX and painting need no special cases for them.
void TextLayout::layoutParagraph(std::size_t p) {
  Paragraph& para = doc_.paragraph(p);
  TextDocument::decode(doc_.paragraphText(p), chars_);
  const auto n = static_cast<std::int32_t>(chars_.size());
  // Masking comes before measuring, so widths and breaks are those of the asterisks. The character
  // count stays the same, and indexes remain valid.
  if (settings_.password) std::fill(chars_.begin(), chars_.end(), U'*');
  para.advances.resize(n);
  float* adv = para.advances.data();
  FormatTable& formats = doc_.formats();

  for (std::size_t r = 0; r < para.runs.size(); ++r) {
    std::int32_t s = para.runs[r].start;
    std::int32_t e = r + 1 < para.runs.size() ? std::min(para.runs[r + 1].start, n) : n;
    if (s >= e) continue;
    std::uint32_t id = para.runs[r].format;
    const CharFormat& f = formats[id];
    SizedFont& font = formats.font(id);
    if (f.kerning) {
      glyphs_.resize(e - s);
      font.measure(chars_.data() + s, e - s, adv + s, glyphs_.data());
      // Kerning goes into the left glyph's advance. The run's last glyph gets none, so pairs
      // across a format change are not kerned.
      for (std::int32_t i = 0; i + 1 < e - s; ++i) adv[s + i] += font.kerning(glyphs_[i], glyphs_[i + 1]);
    } else {
      font.measure(chars_.data() + s, e - s, adv + s);
    }
    if (f.letterSpacing != 0)
      for (std::int32_t i = s; i < e; ++i) adv[i] = std::max(0.0f, adv[i] + static_cast<float>(f.letterSpacing));
    // This zeroes tabs too; their width depends on where they fall and is set during line
    // breaking.
    for (std::int32_t i = s; i < e; ++i)
      if (chars_[i] < 0x20 || chars_[i] == 0x7F) adv[i] = 0;  // control characters take no room
  }

  // The first run's format supplies margins, indent, alignment and leading for the whole
  // paragraph.
  const CharFormat& pf = formats[para.runs.front().format];
  const float lm = static_cast<float>(pf.leftMargin + pf.blockIndent), rm = static_cast<float>(pf.rightMargin);
  const float room = static_cast<float>(settings_.width) - lm - rm;
  const bool wrap = settings_.wordWrap;
  auto tabStop = [&](std::int32_t i) {
    char32_t space = U' ';
    float w = 0;
    formats.font(para.formatAt(i)).measure(&space, 1, &w);
    return std::max(1.0f, w * TAB_SPACES);
  };

  para.lines.clear();
  float y = 0, widest = 0;
  std::int32_t ls = 0;
  // The body runs at least once, so an empty paragraph still gets one line.
  do {
    const float indent = ls == 0 ? static_cast<float>(pf.indent) : 0.0f;
    const float avail = wrap ? room - indent : std::numeric_limits<float>::infinity();
    float x = 0;
    std::int32_t lastBreak = -1, end = n, i = ls;
    for (; i < n; ++i) {
      char32_t c = chars_[i];
      if (c == '\t') {
        float stop = tabStop(i);
        // Advances to the next multiple of the stop: with stop 32 and x 50 the tab is 14 wide, and
        // at exactly 32 it takes a full 32.
        adv[i] = stop - std::fmod(x, stop);
      }
      bool space = isBreakingSpace(c);
      // Spaces hang past the edge and combining marks stay with their base.
      if (!space && i > ls && !isCombining(c) && x + adv[i] > avail) {
        // Breaks after the last space, or in mid-word if the line has none. With advances of 10
        // and 35 available, "ab cd" overflows at "c" and breaks at 3, leaving "ab " and "cd". The
        // i > ls test above gives every line at least one character, so the loop advances.
        end = lastBreak > ls ? lastBreak : i;
        break;
      }
      x += adv[i];
      if (space) lastBreak = i + 1;
    }
    if (i >= n) end = n;

    LineBox box;
    box.start = ls;
    // The paragraph's line break counts towards its last line only.
    box.length = end - ls + (end == n && para.lineBreak ? 1 : 0);
    std::int32_t ink = end;
    while (ink > ls && isBreakingSpace(chars_[ink - 1])) --ink;
    // Trailing spaces are left out of the width, so they don't shift centred or right-aligned
    // text.
    float width = 0;
    int spaces = 0;
    for (std::int32_t k = ls; k < ink; ++k) {
      width += adv[k];
      if (chars_[k] == ' ') ++spaces;
    }
    box.width = width;
    box.indent = lm + indent;
    box.rightMargin = rm;
    box.align = pf.align;
    // The paragraph's last line stays unjustified. With 200 available, a width of 180 and 4
    // spaces, each space grows by 5.
    if (pf.align == Align::Justify && wrap && end < n && spaces > 0 && avail > width) {
      float extra = (avail - width) / static_cast<float>(spaces);
      for (std::int32_t k = ls; k < ink; ++k)
        if (chars_[k] == ' ') adv[k] += extra;
      box.width = avail;
    }
    // The tallest font on the line sets its height; an empty line takes the
    // format at its position.
    double asc = 0, desc = 0;
    // Widens an empty line to one position, so that a run overlaps it and gives it a height.
    std::int32_t last = std::max(end, ls + 1);
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
      std::int32_t s = para.runs[r].start;
      std::int32_t e = r + 1 < para.runs.size() ? para.runs[r + 1].start : std::numeric_limits<std::int32_t>::max();
      if (e <= ls || s >= last) continue;
      SizedFont& font = formats.font(para.runs[r].format);
      asc = std::max(asc, font.ascent());
      desc = std::max(desc, font.descent());
    }
    box.ascent = static_cast<float>(asc);
    box.descent = static_cast<float>(desc);
    box.leading = static_cast<float>(pf.leading);
    box.y = y;
    // Tops must not decrease, since lineAtY searches them by bisection.
    y += std::max(0.0f, box.height());
    widest = std::max(widest, box.indent + box.width + rm);
    para.lines.push_back(box);
    ls = end;
  } while (ls < n);
  para.height = y;
  para.width = widest;
  para.laidOut = true;
  ++laidOutCount_;
}

void TextLayout::update(const Settings& s) {
  if (doc_.formats().refreshFonts()) all_ = true;
  // Width matters only when wrapping; otherwise a resize merely changes the offsets lineX
  // computes.
  if (s.wordWrap != settings_.wordWrap || s.password != settings_.password || (s.wordWrap && s.width != settings_.width))
    all_ = true;
  settings_ = s;
  TextDocument::Damage& dmg = doc_.damage;
  const std::size_t count = doc_.paragraphCount();
  if (all_) {
    for (std::size_t p = 0; p < count; ++p) doc_.paragraph(p).laidOut = false;
    dmg.dirtyFrom = 0;
    dmg.dirtyTo = count;
    dmg.allPlaces = true;
    all_ = false;
    dmg.allWidthsGone = true;
  }
  // When set, the counts are skipped during layout and rebuilt from all paragraphs at the end.
  const bool widths = dmg.allWidthsGone;
  dmg.allWidthsGone = false;
  if (!widths)
    for (float w : dmg.removedWidths) uncountWidth(w);
  dmg.removedWidths.clear();
  if (dmg.layoutPending()) {
    for (std::size_t p = dmg.dirtyFrom; p < std::min(dmg.dirtyTo, count); ++p) {
      Paragraph& para = doc_.paragraph(p);
      if (para.laidOut) continue;
      std::size_t lines = para.lines.size();
      float height = para.height;
      float width = para.width;
      layoutParagraph(p);
      if (!widths && para.width != width) {
        // A paragraph with lines was laid out before and counted.
        if (lines > 0) uncountWidth(width);
        // The branch below covers a new paragraph whose width equals its initial value: it has not
        // been counted yet.
        ++widthCount_[para.width];
      } else if (!widths && lines == 0) {
        ++widthCount_[para.width];
      }
      // The paragraphs behind move by what this one's lines changed.
      if (!dmg.allPlaces)
        doc_.moveFrom(p + 1, static_cast<int>(para.lines.size()) - static_cast<int>(lines),
                      static_cast<double>(para.height) - static_cast<double>(height));
    }
    dmg.dirtyFrom = dmg.dirtyTo = 0;
  }
  // Needs the new heights and line counts, and must precede the totals read from the last
  // paragraph.
  if (dmg.allPlaces) doc_.placeAll();
  dmg.allPlaces = false;
  Paragraph& lastPara = doc_.paragraph(count - 1);
  numLines_ = doc_.firstLine(count - 1) + static_cast<int>(lastPara.lines.size());
  textHeight_ = doc_.top(count - 1) + lastPara.height;
  if (widths) {
    widthCount_.clear();
    for (std::size_t p = 0; p < count; ++p) ++widthCount_[doc_.paragraph(p).width];
  }
  textWidth_ = widthCount_.empty() ? 0 : std::max(0.0, static_cast<double>(widthCount_.rbegin()->first));
}

void TextLayout::uncountWidth(float w) {
  auto it = widthCount_.find(w);
  // Entries at zero are erased because update() takes the largest key as the widest paragraph.
  if (it != widthCount_.end() && --it->second == 0) widthCount_.erase(it);
}

TextLayout::LineRef TextLayout::lineRef(int line) const {
  line = std::clamp(line, 0, numLines_ - 1);
  const std::size_t p = doc_.paragraphAtLine(line);
  return LineRef{p, line - doc_.firstLine(p)};
}

const LineBox& TextLayout::box(int line) const {
  LineRef r = lineRef(line);
  return doc_.paragraph(r.para).lines[r.line];
}

int TextLayout::lineStart(int line) {
  LineRef r = lineRef(line);
  return doc_.paragraphStart(r.para) + doc_.paragraph(r.para).lines[r.line].start;
}

double TextLayout::lineTop(int line) const {
  LineRef r = lineRef(line);
  return doc_.top(r.para) + doc_.paragraph(r.para).lines[r.line].y;
}

int TextLayout::lineAtY(double y) const {
  const std::size_t p = doc_.paragraphAtY(y);
  const auto& lines = doc_.paragraph(p).lines;
  double local = y - doc_.top(p);
  auto lt = std::upper_bound(lines.begin(), lines.end(), local, [](double v, const LineBox& b) { return v < b.y; });
  int k = lt == lines.begin() ? 0 : static_cast<int>(lt - lines.begin()) - 1;
  return doc_.firstLine(p) + k;
}

int TextLayout::lineOfChar(int charIndex) {
  charIndex = std::clamp(charIndex, 0, doc_.length());
  std::size_t p = doc_.paragraphAt(charIndex);
  int local = charIndex - doc_.paragraphStart(p);
  const auto& lines = doc_.paragraph(p).lines;
  auto lt = std::upper_bound(lines.begin(), lines.end(), local, [](int v, const LineBox& b) { return v < b.start; });
  int k = lt == lines.begin() ? 0 : static_cast<int>(lt - lines.begin()) - 1;
  return doc_.firstLine(p) + k;
}

double TextLayout::lineX(int line) const {
  const LineBox& b = box(line);
  // Lines wider than the room get offset 0 and so start at their indent.
  double room = settings_.width - b.indent - b.rightMargin;
  double offset = 0;
  if (b.align == Align::Center)
    offset = std::floor(std::max(0.0, (room - b.width) / 2));
  else if (b.align == Align::Right)
    offset = std::floor(std::max(0.0, room - b.width));
  return b.indent + offset;
}

double TextLayout::charAdvance(int line, int k) const {
  LineRef r = lineRef(line);
  const Paragraph& para = doc_.paragraph(r.para);
  const LineBox& b = para.lines[r.line];
  int i = b.start + k;
  // The line break has no stored advance and counts as 0.
  if (k < 0 || i >= para.chars || k >= b.length) return 0;
  return para.advances[i];
}

double TextLayout::charX(int line, int k) const {
  LineRef r = lineRef(line);
  const Paragraph& para = doc_.paragraph(r.para);
  const LineBox& b = para.lines[r.line];
  int stop = std::min(b.start + std::max(k, 0), para.chars);
  double x = lineX(line);
  for (int i = b.start; i < stop; ++i) x += para.advances[i];
  return x;
}

int TextLayout::offsetAtX(int line, double x) const {
  LineRef r = lineRef(line);
  const Paragraph& para = doc_.paragraph(r.para);
  const LineBox& b = para.lines[r.line];
  bool lastOfParagraph = r.line + 1 == static_cast<int>(para.lines.size());
  // A wrapped line stops one short of its length, as the next offset is already the following
  // line's first character.
  int limit = lastOfParagraph ? std::min(b.length, para.chars - b.start) : std::max(0, b.length - 1);
  double pos = lineX(line);
  for (int k = 0; k < limit; ++k) {
    double a = charAdvance(line, k);
    // Past a character's midpoint the next offset is nearer: for one at 10 with advance 8, x 13
    // gives k and 15 gives k + 1.
    if (x < pos + a / 2) return k;
    pos += a;
  }
  return limit;
}

}  // namespace nme::backend::text
