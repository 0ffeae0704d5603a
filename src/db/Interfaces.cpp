#include "rt/Bind.h"
#include "db/Connection.h"
#include "db/ResultSet.h"

namespace db {

// Known by name so that scripts can test for them; the members live on the
// implementing classes.
QN_REGISTER_CLASS(Connection, "Connection", rt::Object) {}
QN_REGISTER_CLASS(ResultSet, "ResultSet", rt::Object) {}

}  // namespace db
