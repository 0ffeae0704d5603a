#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "db/Connection.h"

namespace dbtest {

// A directory of its own for one test, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / ("qn-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TempDir() { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }

 private:
  std::filesystem::path dir_;
};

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
