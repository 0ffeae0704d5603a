/*
 * Turns a compare record into the values scripts read, encoding its stored code points as UTF-8
 * texts on the way.
 */
#include "diff/CompareRecord.h"

#include "rt/Record.h"
#include "rt/Utf8.h"

namespace diff {

std::optional<std::string> CompareRecord::textOf(std::int32_t code) {
  // Only NO_CHAR gives no text; code point 0 is still encoded as a character.
  if (code == NO_CHAR) return std::nullopt;
  std::string s;
  rt::Utf8::appendCodePoint(s, code);
  return s;
}

rt::Dynamic CompareRecord::toDynamic() const {
  auto text = [](std::int32_t code) {
    auto s = textOf(code);
    return s ? rt::Dynamic(*s) : rt::Dynamic();
  };
  return rt::makeRecord({{"Kind", rt::Conv<TChangeKind>::to(Kind)},
                         {"oldIndex1", rt::Dynamic(oldIndex1)},
                         {"oldIndex2", rt::Dynamic(oldIndex2)},
                         {"int1", text(int1)},
                         {"int2", text(int2)}});
}

}  // namespace diff
