#pragma once

#include "rt/Dynamic.h"

namespace db {

// A primitive of the native "sqlite3" module, bound once by name and arity.
rt::Dynamic sqlitePrimitive(const char* name, int arity);

}  // namespace db
