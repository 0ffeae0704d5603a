/*
 * Holds a text as UTF-8 in a gap buffer, with a list of paragraphs beside it that carry counts,
 * format runs and laid-out lines. Paragraph starts are stored sums plus one pending shift for the
 * entries from shiftFrom_ on, so an edit need not rewrite those behind it. Callers give character
 * indexes, which are clamped and then found by binary search over the starts. Replacing text
 * splices buffer and list together, while formatting rewrites runs only; both record in `damage`
 * what to lay out or paint again. The gap is left at a paragraph's edge, because views of a
 * paragraph need its bytes in one piece.
 */
#include "nme/backend/text/TextDocument.h"

#include <algorithm>
#include <cstring>

#include "rt/Assert.h"
#include "rt/Utf8.h"

namespace nme::backend::text {

namespace {

// The least room an edit opens; a larger text gets a gap in proportion, so
// that widening it (a move of the text behind) is rare while typing.
constexpr std::size_t MIN_GAP = 1024;

// The last of n ascending starts at or before a value, the first when
// none is: startsBy(i) tells whether start i is.
template <class StartsBy>
std::size_t lastStartingBy(std::size_t n, StartsBy startsBy) {
  // Starts before `lo` are known to be at or before the value, those from `hi` on behind it. With
  // starts 0, 5, 9 and the value 6, `lo` ends at 2 and the result is 1.
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (startsBy(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? 0 : lo - 1;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters of well-formed UTF-8.
std::int32_t countChars(std::string_view s) {
  // Counts the bytes that start a character: "é" is two bytes, one of them a continuation, and
  // counts 1. Malformed input would be miscounted, hence sanitize before text is stored.
  std::int32_t n = 0;
  for (char c : s) n += isContinuation(c) ? 0 : 1;
  return n;
}

}  // namespace

std::uint32_t Paragraph::formatAt(std::int32_t i) const {
  // Finds the first run that starts behind `i` and steps back one: with runs at 0 and 5, character
  // 4 is in the first and 5 in the second. `runs` must not be empty.
  auto it = std::upper_bound(runs.begin(), runs.end(), i, [](std::int32_t v, const FormatRun& r) { return v < r.start; });
  return it == runs.begin() ? runs.front().format : std::prev(it)->format;
}

void TextDocument::Damage::markLayout(std::size_t from, std::size_t to) {
  // An empty range is replaced, not joined, or its stale bounds would widen the result. Otherwise
  // one range spans all marks: [2,3) and [7,8) become [2,8).
  if (dirtyFrom >= dirtyTo) {
    dirtyFrom = from;
    dirtyTo = to;
  } else {
    dirtyFrom = std::min(dirtyFrom, from);
    dirtyTo = std::max(dirtyTo, to);
  }
  repaint = true;
}

// Even an empty text has one paragraph, which the uses of paras_[0] and paras_.back() rely on.
TextDocument::TextDocument() { setText("", 0); }

std::string TextDocument::sanitize(std::string_view utf8) {
  if (rt::Utf8::validate(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size() + 16);
  std::uint32_t code;
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t n = rt::Utf8::decodeAt(utf8, pos, code);
    // A well-formed character of one byte is below 0x80, so a single-byte step at a higher byte
    // means malformed input; that byte becomes U+FFFD.
    if (n == 1 && static_cast<unsigned char>(utf8[pos]) >= 0x80)
      out += "\xEF\xBF\xBD";
    else
      out.append(utf8.substr(pos, n));
    pos += n;
  }
  return out;
}

void TextDocument::decode(std::string_view utf8, std::u32string& out) {
  out.clear();
  // One slot per byte is enough, since no character takes less than a byte.
  out.reserve(utf8.size());
  std::uint32_t code;
  for (std::size_t pos = 0; pos < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out.push_back(b);
      ++pos;
      continue;
    }
    pos += rt::Utf8::decodeAt(utf8, pos, code);
    out.push_back(static_cast<char32_t>(code));
  }
}

// Works on the stored starts without the shift, so the result holds only while both paragraphs lie
// ahead of shiftFrom_; placeAll corrects the others afterwards.
void TextDocument::storeBehind(std::size_t p) {
  const Paragraph& prev = *paras_[p - 1];
  Paragraph& para = *paras_[p];
  para.storedChar = prev.storedChar + prev.length();
  // `bytes` leaves out the line break, so its byte is added here.
  para.storedByte = prev.storedByte + prev.bytes + (prev.lineBreak ? 1 : 0);
  para.storedLine = prev.storedLine + static_cast<std::int32_t>(prev.lines.size());
  para.storedTop = prev.storedTop + prev.height;
}

void TextDocument::rebuildPrefix() {
  const std::size_t n = paras_.size();
  Paragraph& first = *paras_[0];
  first.storedChar = first.storedLine = 0;
  first.storedByte = 0;
  first.storedTop = 0;
  for (std::size_t p = 1; p < n; ++p) storeBehind(p);
  // With the boundary behind the last paragraph, no start takes a shift.
  shiftFrom_ = n;
  shiftChars_ = 0;
  shiftBytes_ = 0;
  shiftLines_ = 0;
  shiftTop_ = 0;
}

// Recomputes the starts from the current counts, lines and heights but leaves the pending shift in
// force. The first loop stores true starts; the second takes the shift off where reading adds it:
// a true start of 100 under a shift of 3 is stored as 97.
void TextDocument::placeAll() {
  const std::size_t n = paras_.size();
  // The first paragraph never takes a shift: its starts are all 0.
  paras_[0]->storedLine = 0;
  paras_[0]->storedTop = 0;
  for (std::size_t p = 1; p < n; ++p) storeBehind(p);
  // The stored starts take the pending shift off, as the others do.
  for (std::size_t p = shiftFrom_; p < n; ++p) {
    Paragraph& para = *paras_[p];
    para.storedChar -= shiftChars_;
    para.storedByte -= static_cast<std::size_t>(shiftBytes_);
    para.storedLine -= shiftLines_;
    para.storedTop -= shiftTop_;
  }
}

// Moves the lines and tops of paragraph `p` and all behind it. Only the entries between the old
// and new boundary are rewritten, so repeated calls close together cost little.
void TextDocument::moveFrom(std::size_t p, int lines, double height) {
  if (lines == 0 && height == 0) return;
  if (p >= paras_.size()) return;
  moveShiftTo(p);
  shiftLines_ += lines;
  shiftTop_ += height;
}

std::size_t TextDocument::paragraphAtLine(int line) const {
  // Paragraphs without lines share their start with the next one, and the last of those is
  // returned. A line past the end gives the last paragraph.
  return lastStartingBy(paras_.size(), [&](std::size_t p) { return firstLine(p) <= line; });
}

std::size_t TextDocument::paragraphAtY(double y) const {
  return lastStartingBy(paras_.size(), [&](std::size_t p) { return top(p) <= y; });
}

void TextDocument::moveShiftTo(std::size_t p) {
  const std::size_t n = paras_.size();
  p = std::min(p, n);
  // With nothing pending the boundary can move without touching an entry.
  if (noShift()) {
    shiftFrom_ = p;
    return;
  }
  if (p < shiftFrom_) {
    // The entries [p, shiftFrom_) are stored as they stand: they take the
    // shift off.
    for (std::size_t i = p; i < shiftFrom_; ++i) {
      paras_[i]->storedChar -= shiftChars_;
      paras_[i]->storedByte -= static_cast<std::size_t>(shiftBytes_);
      paras_[i]->storedLine -= shiftLines_;
      paras_[i]->storedTop -= shiftTop_;
    }
  } else {
    // These entries leave the shifted part, so they take the shift in: stored starts 40 and 50
    // under a shift of 3 become 43 and 53.
    for (std::size_t i = shiftFrom_; i < p; ++i) {
      paras_[i]->storedChar += shiftChars_;
      paras_[i]->storedByte += static_cast<std::size_t>(shiftBytes_);
      paras_[i]->storedLine += shiftLines_;
      paras_[i]->storedTop += shiftTop_;
    }
  }
  shiftFrom_ = p;
  // No paragraph is left to carry the shift, so it is dropped.
  if (shiftFrom_ == n) {
    shiftChars_ = 0;
    shiftBytes_ = 0;
    shiftLines_ = 0;
    shiftTop_ = 0;
  }
}

// `to` is an offset in the text, not counting the gap. The text itself does not change, but views
// into the buffer may no longer match it.
void TextDocument::moveGap(std::size_t to) const {
  if (gapStart_ == gapEnd_) {
    gapStart_ = gapEnd_ = to;
    return;
  }
  // The bytes between `to` and the gap slide to the gap's far end: "abc__def" with `to` 1 becomes
  // "a__bcdef". The two ranges can overlap, hence memmove.
  if (to < gapStart_) {
    const std::size_t n = gapStart_ - to;
    std::memmove(buf_.data() + gapEnd_ - n, buf_.data() + to, n);
    gapStart_ = to;
    gapEnd_ -= n;
  } else if (to > gapStart_) {
    const std::size_t n = to - gapStart_;
    std::memmove(buf_.data() + gapStart_, buf_.data() + gapEnd_, n);
    gapStart_ += n;
    gapEnd_ += n;
  }
}

void TextDocument::widenGap(std::size_t need) {
  if (gapSize() >= need) return;
  // For 10 bytes in a text of 128000 the gap becomes 10 + 2000, as 128000 / 64 exceeds MIN_GAP.
  const std::size_t grown = need + std::max(MIN_GAP, byteLength() / 64);
  // Tail size and old gap end must be taken before the resize, which changes the buffer's size;
  // the tail then moves to the new end.
  const std::size_t tail = buf_.size() - gapEnd_;
  const std::size_t oldEnd = gapEnd_;
  buf_.resize(gapStart_ + grown + tail);
  std::memmove(buf_.data() + gapStart_ + grown, buf_.data() + oldEnd, tail);
  gapEnd_ = gapStart_ + grown;
}

const std::string& TextDocument::text() const {
  // Closes the gap by moving it to the end and cutting it off, so the buffer is the plain text.
  // The next insertion has to open a gap again.
  if (gapEnd_ != buf_.size() || gapStart_ != gapEnd_) {
    moveGap(byteLength());
    buf_.resize(gapStart_);
    gapEnd_ = gapStart_;
  }
  return buf_;
}

std::string TextDocument::bytes(std::size_t b, std::size_t e) const {
  e = std::min(e, byteLength());
  std::string out;
  if (b >= e) return out;
  out.reserve(e - b);
  // Copies the part before the gap and the part behind it without moving the gap. With a gap of 10
  // at offset 5, the range [3,8) takes two bytes at 3 and three at 15.
  if (b < gapStart_) out.append(buf_, b, std::min(e, gapStart_) - b);
  if (e > gapStart_) {
    const std::size_t from = std::max(b, gapStart_);
    out.append(buf_, from + gapSize(), e - from);
  }
  return out;
}

std::string_view TextDocument::textFrom(std::size_t b) {
  b = std::min(b, byteLength());
  // The gap goes to the start of the paragraph that holds `b`, not to `b`, so that this paragraph
  // stays in one piece. Views taken earlier are stale after the move.
  if (b < gapStart_) moveGap(byteStartOf(paragraphAtByte(b)));
  return std::string_view(buf_).substr(b + gapSize(), byteLength() - b);
}

int TextDocument::length() { return charStartOf(paras_.size() - 1) + paras_.back()->length(); }

int TextDocument::paragraphStart(std::size_t p) { return charStartOf(p); }

std::size_t TextDocument::paragraphByteStart(std::size_t p) { return byteStartOf(p); }

std::size_t TextDocument::paragraphAt(int charIndex) {
  // The last paragraph whose start is at or before the character.
  return lastStartingBy(paras_.size(), [&](std::size_t p) { return charStartOf(p) <= charIndex; });
}

std::size_t TextDocument::paragraphAtByte(std::size_t byte) {
  // A line break's byte belongs to the paragraph it ends, as the next one starts a byte later.
  return lastStartingBy(paras_.size(), [&](std::size_t p) { return byteStartOf(p) <= byte; });
}

std::string_view TextDocument::paragraphText(std::size_t p) {
  const std::size_t start = byteStartOf(p);
  const auto n = static_cast<std::size_t>(paras_[p]->bytes);
  // A gap inside the paragraph would make the view include unused bytes. The view lasts only until
  // the next edit or gap move.
  QN_ASSERT(start >= gapStart_ || start + n <= gapStart_);
  return std::string_view(buf_).substr(slot(start), n);
}

std::size_t TextDocument::byteInParagraph(std::size_t p, int local) {
  const Paragraph& para = *paras_[p];
  // `local` equal to `chars` is the place before the line break, anything larger the place behind
  // it.
  if (local >= para.chars) return static_cast<std::size_t>(para.bytes) + (local > para.chars && para.lineBreak ? 1 : 0);
  if (local <= 0) return 0;
  // Equal counts mean that each character is one byte, so no scan is needed.
  if (para.chars == para.bytes) return static_cast<std::size_t>(local);
  std::string_view s = paragraphText(p);
  std::size_t pos = 0;
  // Each round passes one character: in "aéb", `local` 2 gives byte 3.
  for (int n = 0; n < local; ++n) {
    ++pos;
    while (pos < s.size() && isContinuation(s[pos])) ++pos;
  }
  return pos;
}

std::size_t TextDocument::byteOffset(int charIndex) {
  int len = length();
  charIndex = std::clamp(charIndex, 0, len);
  std::size_t p = paragraphAt(charIndex);
  return byteStartOf(p) + byteInParagraph(p, charIndex - charStartOf(p));
}

std::string TextDocument::substring(int begin, int end) {
  int len = length();
  begin = std::clamp(begin, 0, len);
  // Clamping `end` to at least `begin` turns a reversed range into an empty one.
  end = std::clamp(end, begin, len);
  return bytes(byteOffset(begin), byteOffset(end));
}

std::uint32_t TextDocument::formatAt(int charIndex) {
  int len = length();
  charIndex = std::clamp(charIndex, 0, len);
  std::size_t p = paragraphAt(charIndex);
  return paras_[p]->formatAt(charIndex - charStartOf(p));
}

void TextDocument::addRun(std::vector<FormatRun>& runs, std::int32_t start, std::uint32_t format) {
  // Keeps starts ascending and neighbours different in format. A run at the same start replaces
  // the empty one before it: adding A at 5 to A at 0 and B at 5 leaves only A at 0.
  if (!runs.empty() && runs.back().start >= start) {
    runs.back().format = format;  // the previous run was empty
    if (runs.size() > 1 && runs[runs.size() - 2].format == format) runs.pop_back();
    return;
  }
  if (!runs.empty() && runs.back().format == format) return;
  runs.push_back(FormatRun{start, format});
}

void TextDocument::copyRuns(const Paragraph& src, std::int32_t from, std::int32_t to, std::int32_t shift,
                            std::vector<FormatRun>& out) {
  if (from >= to) return;
  // Begins with the run that covers `from` and cuts its start to `from`. Runs A at 0 and B at 4,
  // copied for [2,6) with a shift of 10, become A at 12 and B at 14.
  auto it = std::upper_bound(src.runs.begin(), src.runs.end(), from,
                             [](std::int32_t v, const FormatRun& r) { return v < r.start; });
  if (it != src.runs.begin()) --it;
  for (; it != src.runs.end() && it->start < to; ++it) addRun(out, std::max(it->start, from) + shift, it->format);
}

void TextDocument::setText(std::string_view utf8, std::uint32_t format) {
  buf_ = sanitize(utf8);
  gapStart_ = gapEnd_ = buf_.size();
  paras_.clear();
  std::size_t pos = 0;
  while (true) {
    std::size_t nl = buf_.find('\n', pos);
    auto para = std::make_unique<Paragraph>();
    std::string_view piece = std::string_view(buf_).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    para->bytes = static_cast<std::int32_t>(piece.size());
    para->chars = countChars(piece);
    // Only the last paragraph has no line break, so "a\n" makes two paragraphs, the second one
    // empty.
    para->lineBreak = nl != std::string::npos;
    para->runs.push_back(FormatRun{0, format});
    paras_.push_back(std::move(para));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  rebuildPrefix();
  // Earlier damage refers to paragraphs that no longer exist, so it is dropped before everything
  // is marked.
  damage = Damage();
  damage.allWidthsGone = true;
  damage.markLayout(0, paras_.size());
}

void TextDocument::replace(int begin, int end, std::string_view utf8, std::uint32_t format) {
  int len = length();
  begin = std::clamp(begin, 0, len);
  end = std::clamp(end, begin, len);
  // `ins` is a copy, so `utf8` may even point into the buffer that is moved below.
  std::string ins = sanitize(utf8);
  if (begin == end && ins.empty()) return;

  std::size_t pb = paragraphAt(begin), pe = paragraphAt(end);
  std::int32_t lb = begin - charStartOf(pb), le = end - charStartOf(pe);
  // An end just past a line break lies at the start of the next paragraph,
  // never at the break itself, so paragraphAt already gives that one.
  std::size_t bb = byteStartOf(pb) + byteInParagraph(pb, lb);
  std::size_t be = byteStartOf(pe) + byteInParagraph(pe, le);

  const Paragraph& first = *paras_[pb];
  const Paragraph& last = *paras_[pe];
  std::int32_t tailChars = last.chars - le;
  std::int32_t tailBytes = last.bytes - static_cast<std::int32_t>(byteInParagraph(pe, le));
  std::int32_t headBytes = static_cast<std::int32_t>(byteInParagraph(pb, lb));

  // The new paragraphs are the head of the first, the inserted pieces, and the tail of the last:
  // "X\nY" over [1,3) of "abcd" makes "aX" and "Yd". All is built from the old paragraphs and
  // buffer before either changes.
  std::vector<std::unique_ptr<Paragraph>> made;
  std::size_t pos = 0;
  auto cur = std::make_unique<Paragraph>();
  copyRuns(first, 0, lb, 0, cur->runs);
  cur->chars = lb;
  cur->bytes = headBytes;
  while (true) {
    std::size_t nl = ins.find('\n', pos);
    std::string_view piece = std::string_view(ins).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    std::int32_t pc = countChars(piece);
    // An empty piece still adds a run. The tail's first run overwrites it, or it remains as the
    // format of a paragraph left empty.
    addRun(cur->runs, cur->chars, format);
    cur->chars += pc;
    cur->bytes += static_cast<std::int32_t>(piece.size());
    if (nl == std::string::npos) break;
    cur->lineBreak = true;
    made.push_back(std::move(cur));
    cur = std::make_unique<Paragraph>();
    pos = nl + 1;
  }
  // The shift puts character `le` of the old paragraph at the current end. Going up to length()
  // also keeps the format of the line break.
  copyRuns(last, le, last.length(), cur->chars - le, cur->runs);
  cur->chars += tailChars;
  cur->bytes += tailBytes;
  cur->lineBreak = last.lineBreak;
  made.push_back(std::move(cur));
  for (auto& m : made) {
    // Runs past the end (an empty inserted piece) carry no character.
    std::int32_t n = m->length();
    while (m->runs.size() > 1 && m->runs.back().start >= n) m->runs.pop_back();
    if (m->runs.empty()) m->runs.push_back(FormatRun{0, format});
  }

  moveGap(bb);
  // Removal copies nothing: the bytes right behind the gap simply become part of it. This must
  // come after moveGap has placed the gap at `bb`.
  gapEnd_ += be - bb;
  widenGap(ins.size());
  std::memcpy(buf_.data() + gapStart_, ins.data(), ins.size());
  gapStart_ += ins.size();
  std::size_t removed = pe - pb + 1, inserted = made.size();
  // The totals of the touched paragraphs before and after the edit; their differences are added to
  // the pending shift.
  std::int64_t oldChars = 0, oldBytes = 0, newChars = 0, newBytes = 0;
  std::int64_t oldLines = 0, newLines = 0;
  double oldHeight = 0, newHeight = 0;
  for (std::size_t p = pb; p <= pe; ++p) {
    Paragraph& para = *paras_[p];
    oldChars += para.length();
    oldBytes += para.bytes + (para.lineBreak ? 1 : 0);
    oldLines += static_cast<std::int64_t>(para.lines.size());
    oldHeight += para.height;
    if (removed == inserted) {
      // Paragraph for paragraph, the new ones take the old ones' lines, so
      // that the layout moves the lines behind only if their number or
      // height changed.
      Paragraph& to = *made[p - pb];
      to.lines = std::move(para.lines);
      to.height = para.height;
      to.width = para.width;
    } else if (!para.lines.empty()) {
      // Only a paragraph laid out before has its width counted.
      damage.removedWidths.push_back(para.width);
    }
  }
  for (const auto& m : made) {
    newChars += m->length();
    newBytes += m->bytes + (m->lineBreak ? 1 : 0);
    newLines += static_cast<std::int64_t>(m->lines.size());
    newHeight += m->height;
  }
  // The starts behind the edit move by its size: the paragraphs after the
  // first one of the edit take the shift, which starts behind the edit.
  moveShiftTo(pb + 1);
  // The edit does not move its first paragraph, but the object that holds these starts is replaced
  // below, so they are saved first.
  const std::int32_t firstStart = charStartOf(pb);
  const std::size_t firstByte = byteStartOf(pb);
  const std::int32_t firstLineStart = firstLine(pb);
  const double firstTop = top(pb);
  const auto at = static_cast<std::ptrdiff_t>(pb);
  // The paragraphs behind move only when the number changes.
  const std::size_t common = std::min(removed, inserted);
  for (std::size_t i = 0; i < common; ++i) paras_[pb + i] = std::move(made[i]);
  if (inserted < removed)
    paras_.erase(paras_.begin() + at + static_cast<std::ptrdiff_t>(common),
                 paras_.begin() + static_cast<std::ptrdiff_t>(pe + 1));
  else if (inserted > removed)
    paras_.insert(paras_.begin() + at + static_cast<std::ptrdiff_t>(common),
                  std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(common)),
                  std::make_move_iterator(made.end()));
  // The paragraphs behind keep their stored starts (and the shift) in
  // their new places.
  shiftFrom_ = pb + inserted;
  paras_[pb]->storedChar = firstStart;
  paras_[pb]->storedByte = firstByte;
  paras_[pb]->storedLine = firstLineStart;
  paras_[pb]->storedTop = firstTop;
  // These paragraphs all lie ahead of the new boundary, so their stored starts are the true ones.
  for (std::size_t p = pb + 1; p < pb + inserted; ++p) storeBehind(p);
  // The paragraphs made hold the lines they took over, none when new.
  shiftChars_ += static_cast<std::int32_t>(newChars - oldChars);
  shiftBytes_ += newBytes - oldBytes;
  shiftLines_ += static_cast<std::int32_t>(newLines - oldLines);
  shiftTop_ += newHeight - oldHeight;
  if (shiftFrom_ >= paras_.size()) {
    shiftFrom_ = paras_.size();
    shiftChars_ = 0;
    shiftBytes_ = 0;
    shiftLines_ = 0;
    shiftTop_ = 0;
  }
  // Back to where the last paragraph of the edit starts: a few bytes.
  moveGap(byteStartOf(pb + inserted - 1));

  // Pending damage after the edit moves with the paragraphs.
  if (damage.dirtyFrom < damage.dirtyTo) {
    // With one paragraph at 3 replaced by two, the damage [5,7) becomes [3,8): the end moves by
    // one, and the start is pulled to the edit, whose range is joined below anyway.
    if (damage.dirtyTo > pb + removed)
      damage.dirtyTo = damage.dirtyTo + inserted - removed;
    else if (damage.dirtyTo > pb)
      damage.dirtyTo = pb + inserted;
    if (damage.dirtyFrom > pb) damage.dirtyFrom = pb;
  }
  damage.markLayout(pb, pb + inserted);
}

void TextDocument::applyFormat(int begin, int end, const TextFormatData& data) {
  int len = length();
  begin = std::clamp(begin, 0, len);
  end = std::clamp(end, begin, len);
  if (begin >= end || data.empty()) return;
  // Looking up `end - 1` leaves out a paragraph that merely starts where the range ends.
  std::size_t pb = paragraphAt(begin), pe = paragraphAt(end - 1);
  TextFormatData paraPart = data.paragraphPart(), charPart = data.characterPart();
  struct Mapping {
    std::uint32_t from, to;
    bool moves;
  };
  // Holds each format id already mapped, so a format shared by many runs is changed and interned
  // once. It is cleared between the two passes because they apply different data.
  std::vector<Mapping> memo;
  bool moved = false;  // of the paragraph being rewritten
  auto mapped = [&](std::uint32_t id, const TextFormatData& d) {
    for (const Mapping& m : memo)
      if (m.from == id) {
        moved |= m.moves;
        return m.to;
      }
    // Other runs may use the same table entry, so a copy is changed and interned.
    CharFormat f = formats_[id];
    f.apply(d);
    std::uint32_t to = formats_.intern(f);
    // Re-applying what is there already (as highlighters do) or changing only
    // colours keeps the lines as they are.
    bool moves = !formats_[id].sameLayout(formats_[to]);
    memo.push_back(Mapping{id, to, moves});
    moved |= moves;
    return to;
  };
  std::vector<FormatRun> out;
  auto rewrite = [&](Paragraph& para, std::int32_t from, std::int32_t to, const TextFormatData& d) {
    out.clear();
    // An empty last paragraph has length 0; counting it as 1 lets its single run still take the
    // paragraph attributes.
    std::int32_t n = std::max<std::int32_t>(para.length(), 1);
    for (std::size_t i = 0; i < para.runs.size(); ++i) {
      std::int32_t s = para.runs[i].start;
      std::int32_t e = i + 1 < para.runs.size() ? para.runs[i + 1].start : n;
      std::uint32_t f = para.runs[i].format;
      if (e <= from || s >= to) {
        addRun(out, s, f);
        continue;
      }
      // A run can split in three: A over [0,10) with the range [3,6) gives A at 0, the mapped
      // format at 3 and A at 6. addRun joins them again when the format did not change.
      if (s < from) addRun(out, s, f);
      addRun(out, std::max(s, from), mapped(f, d));
      if (e > to) addRun(out, to, f);
    }
    para.runs.swap(out);
  };
  auto invalidate = [&](std::size_t p) {
    // Without a change that affects layout the lines stay valid, and the repaint set at the end is
    // enough. `moved` is reset for the next paragraph.
    if (!moved) return;
    paras_[p]->laidOut = false;
    damage.markLayout(p, p + 1);
    moved = false;
  };
  if (!paraPart.empty()) {
    memo.clear();
    for (std::size_t p = pb; p <= pe; ++p) {
      // Paragraph attributes go to all runs of a touched paragraph, even when the range covers
      // only part of it.
      rewrite(*paras_[p], 0, std::max(paras_[p]->length(), 1), paraPart);
      invalidate(p);
    }
  }
  if (!charPart.empty()) {
    memo.clear();
    for (std::size_t p = pb; p <= pe; ++p) {
      std::int32_t from = p == pb ? begin - charStartOf(p) : 0;
      std::int32_t to = p == pe ? end - charStartOf(p) : paras_[p]->length();
      rewrite(*paras_[p], from, to, charPart);
      invalidate(p);
    }
  }
  damage.repaint = true;
}

TextFormatData TextDocument::commonFormat(int begin, int end) {
  int len = length();
  begin = std::clamp(begin, 0, len);
  end = std::clamp(end, begin, len);
  // An empty range takes the format at its position, but at the end of a text that of the
  // character before it.
  if (begin == end) return formats_[formatAt(begin > 0 && begin == len ? begin - 1 : begin)].toData();
  std::size_t pb = paragraphAt(begin), pe = paragraphAt(end - 1);
  std::vector<std::uint32_t> seen;
  for (std::size_t p = pb; p <= pe; ++p) {
    const Paragraph& para = *paras_[p];
    std::int32_t from = p == pb ? begin - charStartOf(p) : 0;
    std::int32_t to = p == pe ? end - charStartOf(p) : para.length();
    std::int32_t n = std::max<std::int32_t>(para.length(), 1);
    for (std::size_t i = 0; i < para.runs.size(); ++i) {
      std::int32_t s = para.runs[i].start;
      std::int32_t e = i + 1 < para.runs.size() ? para.runs[i + 1].start : n;
      if (e <= from || s >= to) continue;
      // Gathers each format id once, however many runs use it. The range is not empty here, so at
      // least one run is found and seen.front() exists.
      if (std::find(seen.begin(), seen.end(), para.runs[i].format) == seen.end()) seen.push_back(para.runs[i].format);
    }
  }
  TextFormatData common = formats_[seen.front()].toData();
  for (std::size_t i = 1; i < seen.size(); ++i) common.keepCommon(formats_[seen[i]].toData());
  return common;
}

}  // namespace nme::backend::text
