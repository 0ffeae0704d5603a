#include "q3d/library/naming/ConflictStrategy.h"

#include "q3d/library/naming/ErrorConflictStrategy.h"
#include "q3d/library/naming/IgnoreConflictStrategy.h"
#include "q3d/library/naming/NumSuffixConflictStrategy.h"
#include "rt/Bind.h"

namespace q3d::library::naming {

ConflictStrategyBasePtr ConflictStrategy::APPEND_NUM_SUFFIX = std::make_shared<NumSuffixConflictStrategy>(".");
ConflictStrategyBasePtr ConflictStrategy::IGNORE = std::make_shared<IgnoreConflictStrategy>();
ConflictStrategyBasePtr ConflictStrategy::THROW_ERROR = std::make_shared<ErrorConflictStrategy>();

QN_REGISTER_CLASS(ConflictStrategy, "q3d.library.naming.ConflictStrategy", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticField("APPEND_NUM_SUFFIX", &ConflictStrategy::APPEND_NUM_SUFFIX);
  c.staticField("IGNORE", &ConflictStrategy::IGNORE);
  c.staticField("THROW_ERROR", &ConflictStrategy::THROW_ERROR);
}

}  // namespace q3d::library::naming
