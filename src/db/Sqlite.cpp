#include "db/Sqlite.h"

#include "db/SqliteConnection.h"
#include "rt/Bind.h"

namespace db {

std::shared_ptr<SqliteConnection> Sqlite::open(const std::string& path) {
  return std::make_shared<SqliteConnection>(path);
}

QN_REGISTER_CLASS(Sqlite, "Sqlite", rt::Object) { c.staticMethod("open", &Sqlite::open); }

}  // namespace db
