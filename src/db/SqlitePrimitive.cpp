/*
 * Supplies the module name for native lookups.
 */
#include "db/SqlitePrimitive.h"

#include "native/Registry.h"
#include "native/sqlite3/SqliteModule.h"

namespace db {

// Caches nothing itself; prim() keeps the results in a static.
rt::Dynamic sqlitePrimitive(const char* name, int arity) { return native::load(native::sqlite::MODULE, name, arity); }

}  // namespace db
