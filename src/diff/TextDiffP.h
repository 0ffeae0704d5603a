#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diff/CompareRecord.h"
#include "diff/TChangeKind.h"
#include "rt/Object.h"

namespace diff {

// Compares two UTF-8 texts code point by code point into a compare list: in
// text order, one record per position of the alignment (CompareRecord.h).
// Create one engine per comparison, Execute, then read getCompareList.
//
// The alignment is a shortest edit script (Myers's O(ND) search for a middle
// snake, split and repeated on an explicit stack of range pairs, in space
// linear in the texts). A comparison that runs past timeLimitSeconds fails,
// as a cancelled one does. Callers that would rather have a quick
// approximation can lower the search limits: a range pair whose search
// passes costLimit rounds is split at the furthest point either frontier
// reached, and once one Execute has spent workLimit steps every search
// stops after SPENT_COST_LIMIT rounds, which bounds the rest by a small
// multiple of the texts' length. The list stays a valid alignment either
// way, only no longer the shortest.
//
// Records of a compare list, by kind:
//   ckNone    both characters; oldIndex1/2 are their indexes.
//   ckAdd     int2 only; oldIndex2 its index, oldIndex1 the first text's
//             position when it was appended (-1 before any).
//   ckDelete  int1 only; oldIndex1 its index, oldIndex2 the second text's
//             position when it was appended (-1 before any).
//   ckModify  both characters, a replacement; oldIndex1/2 their indexes.
// Runs of deletions and additions that meet are paired into replacements
// as they are recorded; a pair of equal characters left by that counts as
// a match.
class TextDiffP : public rt::Object {
  QN_OBJECT(TextDiffP)
 public:
  TextDiffP() = default;

  // Builds fCompareList and fDiffStats anew (a list held from an earlier
  // call stays as it was). False, with a trace line, when the comparison
  // failed: texts of more than MAX_DIAGONAL code points together, a cancel,
  // or a failure while comparing (fCompareList then holds what was made).
  bool Execute(const std::string& text1, const std::string& text2);
  // Safe from any thread: the Execute running (or the next one to start)
  // stops and returns false as a failed comparison.
  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // The list of the last Execute itself; null before the first.
  std::shared_ptr<const CompareList> getCompareList() const { return fCompareList; }

  // Rounds of one middle-snake search before it settles for a coarser
  // split, and search steps of one Execute before its searches are cut
  // short (no limit by default), and the time one Execute may take before
  // it fails. Shared by all engines; set them before comparing.
  static std::int32_t costLimit;
  static std::int64_t workLimit;
  static double timeLimitSeconds;
  static constexpr std::int32_t SPENT_COST_LIMIT = 64;

  const std::int32_t MAX_DIAGONAL = 0xFFFFFF;
  const std::int32_t MAXINT = 0x7FFFFFFF;
  // Null until the first Execute.
  std::optional<DiffStatistics> fDiffStats;
  // The record under construction; its indexes are the current position in
  // both texts and its kind that of the last change recorded.
  std::optional<CompareRecord> fLastCompareRec;
  std::shared_ptr<CompareList> fCompareList;
  // Only while Execute runs: the range pairs still to compare (a stack) and
  // the code points of the two texts.
  std::optional<std::vector<DiffRange>> fDiffList;
  std::optional<std::vector<std::int32_t>> _u8arr1;
  std::optional<std::vector<std::int32_t>> _u8arr2;
  // The forward and backward frontiers of the search by diagonal (furthest
  // y from the start, smallest y from the end); kept and reused.
  std::optional<std::vector<std::int32_t>> DiagF;
  std::optional<std::vector<std::int32_t>> DiagB;

 protected:
  void addLastCompareRec();
  // The code point at index of the first or the second text as a
  // one-character text (code point 0 outside it).
  std::string getChar1(std::int32_t index);
  std::string getChar2(std::int32_t index);

 private:
  struct Point {
    std::int32_t x;
    std::int32_t y;
  };
  void PushDiff(std::int32_t offset1, std::int32_t offset2, std::int32_t len1, std::int32_t len2);
  void DiffInt(std::int32_t offset1, std::int32_t offset2, std::int32_t len1, std::int32_t len2);
  // Makes room for the diagonals of a len1 x len2 pair; returns the index
  // of diagonal 0.
  std::int32_t InitDiagArrays(std::int32_t len1, std::int32_t len2);
  // A point on a shortest path through the pair (after trimming: the first
  // and the last characters differ, both lengths are at least 1), or the
  // coarser split when the search grows too costly; never a corner.
  Point middleSnake(const std::int32_t* a1, const std::int32_t* a2, std::int32_t len1, std::int32_t len2);
  template <bool ODD>
  Point search(const std::int32_t* a1, const std::int32_t* a2, std::int32_t len1, std::int32_t len2);
  void AddChangeInt(std::int32_t offset1, std::int32_t range, TChangeKind kind);
  // Appends count matches from the current position on.
  void appendMatches(std::int32_t count);
  void checkCancelled();

  std::int64_t work_ = 0;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  std::atomic<bool> cancelled_{false};
  // First record of the run of equal kinds that ends the list.
  std::size_t runStart_ = 0;
};

}  // namespace diff
