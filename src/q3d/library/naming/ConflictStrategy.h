#pragma once

#include "q3d/library/naming/ConflictStrategyBase.h"

namespace q3d::library::naming {

// The templates of the three strategies; libraries use copies of them.
class ConflictStrategy : public rt::Object {
  QN_OBJECT(ConflictStrategy)
 public:
  static ConflictStrategyBasePtr APPEND_NUM_SUFFIX;
  static ConflictStrategyBasePtr IGNORE;
  static ConflictStrategyBasePtr THROW_ERROR;
};

}  // namespace q3d::library::naming
