#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "db/DbTestSupport.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "support/TestUtil.h"
#include "view/ProjectHelper.h"

namespace projecttest {

// The schema scripts are read from the source tree.
inline void useSourceAssets() { nme::Assets::setRoot(QN_SOURCE_DIR); }

// Runs a script on a new database file at path, as the project list makes
// new projects, and closes it.
inline void makeDatabase(const std::string& path, const std::string& script) {
  auto c = db::Sqlite::open(path);
  env::Env::runSQL(c, script, false);
  c->close();
}

inline void createProject(const std::string& path) {
  useSourceAssets();
  makeDatabase(path, view::ProjectHelper::newProjectScript());
}

// A project file in the first schema, with the items of the fixture script.
inline void createOldProject(const std::string& path) { makeDatabase(path, qntest::readFixture("db/project_1_0.sql")); }

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace projecttest
