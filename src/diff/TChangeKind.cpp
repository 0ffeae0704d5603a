#include "diff/TChangeKind.h"

namespace diff {

const rt::EnumInfo& tChangeKindInfo() {
  static const rt::EnumInfo info("diff.TChangeKind", {{"ckNone", 0}, {"ckAdd", 0}, {"ckDelete", 0}, {"ckModify", 0}});
  return info;
}

namespace {
// Known by name from the start.
const rt::EnumInfo& registered = tChangeKindInfo();
}  // namespace

}  // namespace diff
