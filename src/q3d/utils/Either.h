#pragma once

#include "rt/Dynamic.h"
#include "rt/Enum.h"
#include "rt/Object.h"

namespace q3d::utils {

// `q3d.utils.Either`: a tagged value of two cases, Left (index 0) and
// Right (index 1), each carrying one value; the engine's list helpers use
// Left for a general list and Right for a typed vector.
const rt::EnumInfo& eitherInfo();

// What the list helpers take: no state beyond the Either it wraps, which
// it is at run time.
class AcceptEither : public rt::Object {
  QN_OBJECT(AcceptEither)

 public:
  static rt::Dynamic _new(const rt::Dynamic& either) { return either; }
  static rt::Dynamic fromA(const rt::Dynamic& list);
  static rt::Dynamic fromB(const rt::Dynamic& vector);
  // The carried value of either case; null for anything else.
  static rt::Dynamic get_value(const rt::Dynamic& wrapper);
  static rt::Dynamic get_type(const rt::Dynamic& wrapper) { return wrapper; }
};

}  // namespace q3d::utils
