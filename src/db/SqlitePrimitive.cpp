#include "db/SqlitePrimitive.h"

#include <cstring>

#include "native/sqlite3/SqliteModule.h"
#include "rt/Error.h"
#include "rt/Function.h"

namespace db {

rt::Dynamic sqlitePrimitive(const char* name, int arity) {
  for (const auto& p : native::sqlite::primitives())
    if (std::strcmp(p.name, name) == 0 && p.arity == arity) return rt::makeFunction(p.fn, arity);
  throw rt::Error(std::string("No primitive sqlite3@") + name);
}

}  // namespace db
