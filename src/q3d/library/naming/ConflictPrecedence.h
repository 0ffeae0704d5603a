#pragma once

#include "rt/Object.h"

namespace q3d::library::naming {

// Which of two assets that clash keeps the contested name. Strategies test
// for FAVOR_NEW only: any other text acts as FAVOR_OLD.
class ConflictPrecedence : public rt::Object {
  QN_OBJECT(ConflictPrecedence)
 public:
  static constexpr const char* FAVOR_OLD = "favorOld";
  static constexpr const char* FAVOR_NEW = "favorNew";
};

}  // namespace q3d::library::naming
