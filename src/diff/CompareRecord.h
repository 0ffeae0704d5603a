#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diff/TChangeKind.h"
#include "rt/Dynamic.h"

namespace diff {

// One position of an alignment of two texts: a character of both (a match
// or a replacement) or of one of them. The characters are held as code
// points; text1 and text2 give them as one-character texts.
struct CompareRecord {
  static constexpr std::int32_t NO_CHAR = -1;

  TChangeKind Kind = TChangeKind::ckNone;
  // Code-point indexes into the first and second text (see TextDiffP.h).
  std::int32_t oldIndex1 = -1;
  std::int32_t oldIndex2 = -1;
  // The character of the first and of the second text, or NO_CHAR.
  std::int32_t int1 = NO_CHAR;
  std::int32_t int2 = NO_CHAR;

  std::optional<std::string> text1() const { return textOf(int1); }
  std::optional<std::string> text2() const { return textOf(int2); }
  // The record as scripts read it: Kind, oldIndex1, oldIndex2, int1, int2,
  // with the characters as texts (null for none).
  rt::Dynamic toDynamic() const;

  static std::optional<std::string> textOf(std::int32_t code);
};

using CompareList = std::vector<CompareRecord>;

// The code points [offset1, offset1 + len1) of the first text are still to be
// compared with [offset2, offset2 + len2) of the second.
struct DiffRange {
  std::int32_t offset1 = 0;
  std::int32_t offset2 = 0;
  std::int32_t len1 = 0;
  std::int32_t len2 = 0;
};

// The number of records of each kind in a compare list.
struct DiffStatistics {
  std::int32_t matches = 0;
  std::int32_t adds = 0;
  std::int32_t deletes = 0;
  std::int32_t modifies = 0;
};

}  // namespace diff
