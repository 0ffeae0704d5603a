#include "q3d/library/naming/ConflictPrecedence.h"

#include "rt/Bind.h"

namespace q3d::library::naming {

QN_REGISTER_CLASS(ConflictPrecedence, "q3d.library.naming.ConflictPrecedence", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.constants({{"FAVOR_OLD", ConflictPrecedence::FAVOR_OLD}, {"FAVOR_NEW", ConflictPrecedence::FAVOR_NEW}});
}

}  // namespace q3d::library::naming
