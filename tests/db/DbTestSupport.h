#pragma once

#include <string>

#include "db/Connection.h"
#include "support/TestUtil.h"

namespace dbtest {

// A directory of its own for one test, removed afterwards.
using TempDir = qntest::TempDir;

// A connection of a test's own: only request does anything.
class TestConnection : public db::Connection {
 public:
  void close() override {}
  std::string escape(const std::string& s) override { return s; }
  std::string quote(const std::string& s) override { return s; }
  void addValue(std::string&, const rt::Dynamic&) override {}
  int lastInsertId() override { return 0; }
  std::string dbName() override { return "Test"; }
  void startTransaction() override {}
  void commit() override {}
  void rollback() override {}
};

}  // namespace dbtest
