#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace db {

class SqliteConnection;

class Sqlite : public rt::Object {
  QN_OBJECT(Sqlite)
 public:
  // A new connection on the file at path, created when missing.
  static std::shared_ptr<SqliteConnection> open(const std::string& path);
};

}  // namespace db
