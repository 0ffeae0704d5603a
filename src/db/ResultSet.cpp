#include "db/ResultSet.h"

#include "rt/Bind.h"

namespace db {

// Known by name so that scripts can test for it; the members live on the
// implementing classes.
QN_REGISTER_CLASS(ResultSet, "ResultSet", rt::Object) {}

}  // namespace db
