/*
 * Registers the strategy with the runtime under its dotted name, with a constructor that takes no
 * arguments.
 */
#include "q3d/library/naming/IgnoreConflictStrategy.h"

#include "rt/Bind.h"

namespace q3d::library::naming {

QN_REGISTER_CLASS(IgnoreConflictStrategy, "q3d.library.naming.IgnoreConflictStrategy", ConflictStrategyBase) {
  c.ctor<>();
}

}  // namespace q3d::library::naming
