#include "diff/TextDiffP.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Record.h"
#include "rt/Trace.h"
#include "rt/Utf8.h"

namespace diff {

// The alignment is the shortest unless a caller asks for less: a search step
// takes a few nanoseconds, so even large, widely changed texts take seconds.
// What bounds the work is the time limit and the cancel, which fail the
// comparison rather than settle for a longer alignment.
std::int32_t TextDiffP::costLimit = INT32_MAX;
std::int64_t TextDiffP::workLimit = INT64_MAX;
double TextDiffP::timeLimitSeconds = 60;

namespace {

// Calls each(code) for the code points of a UTF-8 text; ASCII, the bulk of
// source text, is taken as it stands.
template <class F>
void forEachCodePoint(const std::string& text, F each) {
  for (std::size_t pos = 0; pos < text.size();) {
    auto byte = static_cast<unsigned char>(text[pos]);
    std::uint32_t code = byte;
    pos += byte < 0x80 ? 1 : rt::Utf8::decodeAt(text, pos, code);
    each(static_cast<std::int32_t>(code));
  }
}

std::size_t countCodePoints(const std::string& text) {
  std::size_t n = 0;
  forEachCodePoint(text, [&](std::int32_t) { ++n; });
  return n;
}

std::vector<std::int32_t> codePoints(const std::string& text, std::size_t count) {
  std::vector<std::int32_t> out(count);
  std::int32_t* p = out.data();
  forEachCodePoint(text, [&](std::int32_t code) { *p++ = code; });
  return out;
}

// Outside Execute the steps have no texts to work on.
template <class T>
T& held(std::optional<T>& v) {
  if (!v) rt::throwNullReference();
  return *v;
}

std::int32_t charAt(const std::vector<std::int32_t>& chars, std::int32_t index) {
  return index >= 0 && std::size_t(index) < chars.size() ? chars[index] : 0;
}

}  // namespace

bool TextDiffP::Execute(const std::string& text1, const std::string& text2) {
  // Texts over the limit are refused before they take any memory.
  std::size_t count1 = countCodePoints(text1), count2 = countCodePoints(text2);
  bool tooLong = count1 + count2 > std::size_t(MAX_DIAGONAL);
  _u8arr1 = tooLong ? std::vector<std::int32_t>() : codePoints(text1, count1);
  _u8arr2 = tooLong ? std::vector<std::int32_t>() : codePoints(text2, count2);
  auto len1 = static_cast<std::int32_t>(_u8arr1->size());
  auto len2 = static_cast<std::int32_t>(_u8arr2->size());
  fLastCompareRec = CompareRecord{TChangeKind::ckNone, -1, -1, CompareRecord::NO_CHAR, CompareRecord::NO_CHAR};
  fDiffStats = DiffStatistics{};
  fCompareList = std::make_shared<CompareList>();
  fDiffList.emplace();
  DiagF.emplace();
  DiagB.emplace();
  work_ = 0;
  runStart_ = 0;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(timeLimitSeconds));
  try {
    if (tooLong)
      throw rt::Error("The texts are too long to compare: more than " + std::to_string(MAX_DIAGONAL) +
                      " characters together");
    // Room for a list of small changes: a little more than the longer text.
    fCompareList->reserve(std::size_t(std::max(len1, len2)) + std::size_t(std::min(len1, len2)) / 16);
    PushDiff(0, 0, len1, len2);
    while (!fDiffList->empty()) {
      checkCancelled();
      DiffRange r = fDiffList->back();
      fDiffList->pop_back();
      DiffInt(r.offset1, r.offset2, r.len1, r.len2);
    }
  } catch (const std::exception& e) {
    cancelled_.store(false, std::memory_order_relaxed);
    rt::trace(rt::errorValue(e), rt::PosInfos{"diff.TextDiffP", "Execute", __LINE__, "TextDiffP.cpp"});
    return false;
  }
  CompareList& list = *fCompareList;
  for (std::size_t i = 1; i < list.size(); ++i) {
    CompareRecord& r = list[i];
    if (r.Kind == TChangeKind::ckModify && r.int1 == r.int2) {
      r.Kind = TChangeKind::ckNone;
      --fDiffStats->modifies;
      ++fDiffStats->matches;
    }
  }
  std::int32_t o = fLastCompareRec->oldIndex1;
  AddChangeInt(o, len1 - o - 1, TChangeKind::ckNone);
  if (list.capacity() > list.size() + list.size() / 4) list.shrink_to_fit();
  fDiffList.reset();
  _u8arr1.reset();
  _u8arr2.reset();
  return true;
}

void TextDiffP::PushDiff(std::int32_t offset1, std::int32_t offset2, std::int32_t len1, std::int32_t len2) {
  held(fDiffList).push_back(DiffRange{offset1, offset2, len1, len2});
}

void TextDiffP::DiffInt(std::int32_t offset1, std::int32_t offset2, std::int32_t len1, std::int32_t len2) {
  const std::int32_t* a1 = held(_u8arr1).data();
  const std::int32_t* a2 = held(_u8arr2).data();
  while (len1 > 0 && len2 > 0 && a1[offset1] == a2[offset2]) ++offset1, ++offset2, --len1, --len2;
  while (len1 > 0 && len2 > 0 && a1[offset1 + len1 - 1] == a2[offset2 + len2 - 1]) --len1, --len2;
  if (len1 == 0) {
    AddChangeInt(offset1, len2, TChangeKind::ckAdd);
  } else if (len2 == 0) {
    AddChangeInt(offset1, len1, TChangeKind::ckDelete);
  } else if (len1 == 1 && len2 == 1) {
    // The additions pair with the deletions into replacements.
    AddChangeInt(offset1, len1, TChangeKind::ckDelete);
    AddChangeInt(offset1, len2, TChangeKind::ckAdd);
  } else {
    Point p = middleSnake(a1 + offset1, a2 + offset2, len1, len2);
    // A corner would split off the pair itself and never end.
    if (p.x < 0 || p.y < 0 || p.x > len1 || p.y > len2 || (p.x == 0 && p.y == 0) || (p.x == len1 && p.y == len2))
      throw rt::Error("Bad split of a comparison");
    // The head is popped first, so changes are recorded in text order.
    PushDiff(offset1 + p.x, offset2 + p.y, len1 - p.x, len2 - p.y);
    PushDiff(offset1, offset2, p.x, p.y);
  }
}

std::int32_t TextDiffP::InitDiagArrays(std::int32_t len1, std::int32_t len2) {
  // Diagonals -(len1 + 1) .. len2 + 1; the search writes its own sentinels,
  // so entries from earlier pairs are never read.
  std::size_t span = std::size_t(len1) + std::size_t(len2) + 3;
  if (DiagF->size() < span) DiagF->resize(span);
  if (DiagB->size() < span) DiagB->resize(span);
  return len1 + 1;
}

// Diagonal k = y - x. The forward frontier holds, for each diagonal of the
// current round, the furthest y a path from (0, 0) of that many edits
// reaches; the backward frontier the smallest y a path to (len1, len2)
// reaches. A round of either side touches every other diagonal of its span,
// which grows by one each way until it meets the edges of the box. The
// first time the frontiers meet on a diagonal the point lies on a shortest
// path (the parity test makes it the first meeting in total edits).
TextDiffP::Point TextDiffP::middleSnake(const std::int32_t* a1, const std::int32_t* a2, std::int32_t len1,
                                        std::int32_t len2) {
  return ((len2 - len1) & 1) != 0 ? search<true>(a1, a2, len1, len2) : search<false>(a1, a2, len1, len2);
}

// ODD: the diagonals of the two corners differ in parity, so the frontiers
// can first meet in a forward round; otherwise in a backward one.
template <bool ODD>
TextDiffP::Point TextDiffP::search(const std::int32_t* a1, const std::int32_t* a2, std::int32_t len1,
                                   std::int32_t len2) {
  const std::int32_t d = InitDiagArrays(len1, len2);
  std::int32_t* fd = DiagF->data() + d;
  std::int32_t* bd = DiagB->data() + d;
  const std::int32_t NEG = -MAXINT, POS = MAXINT;
  const std::int32_t dmin = -len1, dmax = len2, delta = len2 - len1;

  std::int32_t fmin = 0, fmax = 0, bmin = delta, bmax = delta;
  {
    std::int32_t y = 0;
    while (y < len1 && y < len2 && a1[y] == a2[y]) ++y;
    fd[0] = y;
    std::int32_t x = len1;
    y = len2;
    while (x > 0 && y > 0 && a1[x - 1] == a2[y - 1]) --x, --y;
    bd[delta] = y;
  }
  fd[-1] = fd[1] = NEG;
  bd[delta - 1] = bd[delta + 1] = POS;

  // Steps of this search: a diagonal visited or a character passed.
  std::int64_t steps = 0;
  auto done = [&](std::int32_t x, std::int32_t y) {
    work_ += steps;
    return Point{x, y};
  };
  for (std::int32_t c = 1;; ++c) {
    if (fmin > dmin) fd[--fmin - 1] = NEG;
    else ++fmin;
    if (fmax < dmax) fd[++fmax + 1] = NEG;
    else --fmax;
    steps += (fmax - fmin) / 2 + 1;
    for (std::int32_t k = fmax; k >= fmin; k -= 2) {
      const std::int32_t lo = fd[k - 1], hi = fd[k + 1];
      std::int32_t y = hi > lo ? hi : lo + 1;
      std::int32_t x = y - k;
      const std::int32_t room = std::min(len1 - x, len2 - y);
      std::int32_t n = 0;
      while (n < room && a1[x + n] == a2[y + n]) ++n;
      steps += n;
      y += n;
      fd[k] = y;
      if (ODD && bmin <= k && k <= bmax && bd[k] <= y) return done(x + n, y);
    }

    if (bmin > dmin) bd[--bmin - 1] = POS;
    else ++bmin;
    if (bmax < dmax) bd[++bmax + 1] = POS;
    else --bmax;
    steps += (bmax - bmin) / 2 + 1;
    for (std::int32_t k = bmax; k >= bmin; k -= 2) {
      const std::int32_t lo = bd[k - 1], hi = bd[k + 1];
      std::int32_t y = lo < hi ? lo : hi - 1;
      std::int32_t x = y - k;
      const std::int32_t room = std::min(x, y);
      std::int32_t n = 0;
      while (n < room && a1[x - 1 - n] == a2[y - 1 - n]) ++n;
      steps += n;
      y -= n;
      bd[k] = y;
      if (!ODD && fmin <= k && k <= fmax && y <= fd[k]) return done(x - n, y);
    }

    checkCancelled();
    if (c >= (work_ + steps > workLimit ? SPENT_COST_LIMIT : costLimit)) {
      // Too costly to finish: split where either side got furthest. Each
      // side has made c edits, so both points leave the corners behind.
      std::int64_t bestF = -1, bestB = -1;
      Point pf{0, 0}, pb{len1, len2};
      for (std::int32_t k = fmax; k >= fmin; k -= 2) {
        std::int32_t y = fd[k], x = y - k;
        if (x <= len1 && y <= len2 && x + y > bestF) bestF = x + y, pf = Point{x, y};
      }
      for (std::int32_t k = bmax; k >= bmin; k -= 2) {
        std::int32_t y = bd[k], x = y - k;
        std::int64_t gain = std::int64_t(len1) + len2 - x - y;
        if (x >= 0 && y >= 0 && gain > bestB) bestB = gain, pb = Point{x, y};
      }
      Point p = bestF >= bestB ? pf : pb;
      return done(p.x, p.y);
    }
  }
}

void TextDiffP::checkCancelled() {
  if (cancelled_.load(std::memory_order_relaxed)) throw rt::Error("The comparison was cancelled");
  if (std::chrono::steady_clock::now() >= deadline_)
    throw rt::Error("The comparison took too long: more than " + rt::NumberText::floatToString(timeLimitSeconds) +
                    " seconds");
}

void TextDiffP::appendMatches(std::int32_t count) {
  if (count <= 0) return;
  CompareRecord& L = *fLastCompareRec;
  CompareList& list = *fCompareList;
  const std::vector<std::int32_t>& a1 = *_u8arr1;
  const std::vector<std::int32_t>& a2 = *_u8arr2;
  L.Kind = TChangeKind::ckNone;
  if (list.empty() || list.back().Kind != L.Kind) runStart_ = list.size();
  for (std::int32_t n = 0; n < count; ++n) {
    ++L.oldIndex1;
    ++L.oldIndex2;
    L.int1 = charAt(a1, L.oldIndex1);
    L.int2 = charAt(a2, L.oldIndex2);
    list.push_back(L);
  }
  fDiffStats->matches += count;
}

void TextDiffP::AddChangeInt(std::int32_t offset1, std::int32_t range, TChangeKind kind) {
  CompareRecord& L = held(fLastCompareRec);
  CompareList& list = rt::deref(fCompareList);
  const std::vector<std::int32_t>& a1 = held(_u8arr1);
  const std::vector<std::int32_t>& a2 = held(_u8arr2);
  DiffStatistics& stats = *fDiffStats;
  appendMatches(offset1 - 1 - L.oldIndex1);
  if (kind == TChangeKind::ckModify) throw rt::Error("what?");
  if (kind == TChangeKind::ckNone) {
    appendMatches(range);
    return;
  }
  for (std::int32_t n = 0; n < range; ++n) {
    switch (kind) {
      case TChangeKind::ckAdd:
        if (L.Kind == TChangeKind::ckDelete) {
          // The oldest deletion of the open run not yet paired.
          CompareRecord& r = list[runStart_];
          r.Kind = TChangeKind::ckModify;
          --stats.deletes;
          ++stats.modifies;
          r.oldIndex2 = ++L.oldIndex2;
          r.int2 = charAt(a2, L.oldIndex2);
          if (++runStart_ == list.size()) L.Kind = TChangeKind::ckModify;
        } else {
          L.Kind = TChangeKind::ckAdd;
          L.int1 = CompareRecord::NO_CHAR;
          L.int2 = charAt(a2, ++L.oldIndex2);
          addLastCompareRec();
          ++stats.adds;
        }
        break;
      case TChangeKind::ckDelete:
        if (L.Kind == TChangeKind::ckAdd) {
          CompareRecord& r = list[runStart_];
          r.Kind = TChangeKind::ckModify;
          --stats.adds;
          ++stats.modifies;
          r.oldIndex1 = ++L.oldIndex1;
          r.int1 = charAt(a1, L.oldIndex1);
          if (++runStart_ == list.size()) L.Kind = TChangeKind::ckModify;
        } else {
          L.Kind = TChangeKind::ckDelete;
          L.int2 = CompareRecord::NO_CHAR;
          L.int1 = charAt(a1, ++L.oldIndex1);
          addLastCompareRec();
          ++stats.deletes;
        }
        break;
      case TChangeKind::ckNone:
      case TChangeKind::ckModify:
        break;
    }
  }
}

void TextDiffP::addLastCompareRec() {
  CompareList& list = rt::deref(fCompareList);
  const CompareRecord& L = held(fLastCompareRec);
  // Where the run of equal kinds at the end of the list begins: the next
  // record that an opposite change pairs with.
  if (list.empty() || list.back().Kind != L.Kind) runStart_ = list.size();
  list.push_back(L);
}

std::string TextDiffP::getChar1(std::int32_t index) { return *CompareRecord::textOf(charAt(held(_u8arr1), index)); }

std::string TextDiffP::getChar2(std::int32_t index) { return *CompareRecord::textOf(charAt(held(_u8arr2), index)); }

// ------------------------------------------------------------ reflection

namespace {

template <class V>
rt::Dynamic intArray(const std::optional<std::vector<V>>& v) {
  if (!v) return rt::Dynamic();
  return rt::Conv<std::vector<V>>::to(*v);
}

rt::Dynamic statsRecord(const std::optional<DiffStatistics>& s) {
  if (!s) return rt::Dynamic();
  return rt::makeRecord({{"matches", rt::Dynamic(s->matches)},
                         {"adds", rt::Dynamic(s->adds)},
                         {"deletes", rt::Dynamic(s->deletes)},
                         {"modifies", rt::Dynamic(s->modifies)}});
}

rt::Dynamic rangeList(const std::optional<std::vector<DiffRange>>& ranges) {
  if (!ranges) return rt::Dynamic();
  auto a = std::make_shared<rt::Array>();
  for (const DiffRange& r : *ranges)
    a->push(rt::makeRecord({{"offset1", rt::Dynamic(r.offset1)},
                            {"offset2", rt::Dynamic(r.offset2)},
                            {"len1", rt::Dynamic(r.len1)},
                            {"len2", rt::Dynamic(r.len2)}}));
  return rt::Dynamic::fromObject(a);
}

rt::Dynamic recordList(const std::shared_ptr<const CompareList>& list) {
  if (!list) return rt::Dynamic();
  auto a = std::make_shared<rt::Array>();
  a->items.reserve(list->size());
  for (const CompareRecord& r : *list) a->push(r.toDynamic());
  return rt::Dynamic::fromObject(a);
}

}  // namespace

// Scripts get copies: the records, frontiers and code points as plain values.
QN_REGISTER_CLASS(TextDiffP, "diff.TextDiffP", rt::Object) {
  using T = TextDiffP;
  c.ctor<>();
  c.field("MAX_DIAGONAL", &T::MAX_DIAGONAL);
  c.field("MAXINT", &T::MAXINT);
  c.propFn("fDiffStats", [](rt::Object* o) { return statsRecord(static_cast<T*>(o)->fDiffStats); });
  c.propFn("fLastCompareRec", [](rt::Object* o) {
    const auto& r = static_cast<T*>(o)->fLastCompareRec;
    return r ? r->toDynamic() : rt::Dynamic();
  });
  c.propFn("fCompareList", [](rt::Object* o) { return recordList(static_cast<T*>(o)->fCompareList); });
  c.propFn("fDiffList", [](rt::Object* o) { return rangeList(static_cast<T*>(o)->fDiffList); });
  c.propFn("DiagF", [](rt::Object* o) { return intArray(static_cast<T*>(o)->DiagF); });
  c.propFn("DiagB", [](rt::Object* o) { return intArray(static_cast<T*>(o)->DiagB); });
  c.propFn("_u8arr1", [](rt::Object* o) { return intArray(static_cast<T*>(o)->_u8arr1); });
  c.propFn("_u8arr2", [](rt::Object* o) { return intArray(static_cast<T*>(o)->_u8arr2); });
  c.method("Execute", &T::Execute);
  c.method("cancel", &T::cancel);
  c.methodFn("getCompareList", 0,
             [](rt::Object* o, rt::DynamicArgs) { return recordList(static_cast<T*>(o)->getCompareList()); });
  struct ReachStep : TextDiffP {
    using TextDiffP::addLastCompareRec;
    using TextDiffP::getChar1;
    using TextDiffP::getChar2;
  };
  c.method("addLastCompareRec", &ReachStep::addLastCompareRec);
  c.method("getChar1", &ReachStep::getChar1);
  c.method("getChar2", &ReachStep::getChar2);
}

}  // namespace diff
