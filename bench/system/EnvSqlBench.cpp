// Env.runSQL over one statement of many lines (a dump's big INSERT) and over a
// script of many short statements, against an in-memory database.

#include <benchmark/benchmark.h>

#include <string>

#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"

namespace {

void BM_RunSqlOneStatementOfManyLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string script = "CREATE TABLE t (a);\nINSERT INTO t VALUES\n";
  for (int i = 0; i < lines; ++i) script += (i ? ",('row " : "('row ") + std::to_string(i) + "; -- kept')\n";
  script += ";\n";
  for (auto _ : state) {
    auto c = db::Sqlite::open(":memory:");
    env::Env::runSQL(c, script, false);
    c->close();
  }
  state.SetComplexityN(lines);
}
BENCHMARK(BM_RunSqlOneStatementOfManyLines)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RunSqlManyStatements(benchmark::State& state) {
  std::string script = "CREATE TABLE t (a);\n";
  for (int i = 0; i < 10000; ++i) script += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  for (auto _ : state) {
    auto c = db::Sqlite::open(":memory:");
    env::Env::runSQL(c, script, false);
    c->close();
  }
}
BENCHMARK(BM_RunSqlManyStatements)->Unit(benchmark::kMillisecond);

}  // namespace
