// 100,000 row inserts in one transaction, and 100,000 rows read back:
// through SqliteConnection and SqliteResultSet (the native module, bound
// parameters, result sets, rows as records) against libsqlite3 used
// directly with one prepared statement.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "rt/Array.h"

namespace {

constexpr int ROWS = 100000;

std::string freshPath(const char* name) {
  std::string path = (std::filesystem::temp_directory_path() / (std::string("qn-bench-") + name + "-" +
                                                                 std::to_string(getpid()) + ".db"))
                         .string();
  std::filesystem::remove(path);
  return path;
}

// The text of row i, made the same way for both sides: the compiler is
// free to build it differently at each call site otherwise.
[[gnu::noinline]] std::string itemName(int i) { return "item " + std::to_string(i); }

void WrapperInserts(benchmark::State& state) {
  std::string path = freshPath("wrapper");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    auto conn = db::Sqlite::open(path);
    conn->request("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)");
    state.ResumeTiming();
    conn->request("BEGIN TRANSACTION");
    for (int i = 0; i < ROWS; ++i)
      conn->request("INSERT INTO t (name, n) VALUES (?, ?)", {itemName(i), i});
    conn->request("COMMIT");
    state.PauseTiming();
    conn->close();
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

void RawInserts(benchmark::State& state) {
  std::string path = freshPath("raw");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (name, n) VALUES (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < ROWS; ++i) {
      std::string name = itemName(i);
      sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, i);
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// A table of ROWS rows (id, name, n), made once for the read benchmarks.
const std::string& readTable() {
  static const std::string path = [] {
    std::string p = freshPath("read");
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (name, n) VALUES (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < ROWS; ++i) {
      std::string name = "item " + std::to_string(i);
      sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, i);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::atexit([] { std::filesystem::remove(readTable()); });
    return p;
  }();
  return path;
}

constexpr const char* READ_SQL = "SELECT id, name, n FROM t";

void WrapperReads(benchmark::State& state) {
  auto conn = db::Sqlite::open(readTable());
  std::int64_t sum = 0;
  for (auto _ : state) {
    auto rs = conn->request(READ_SQL);
    while (rs->hasNext()) {
      rt::Dynamic row = rs->next();
      sum += row.asObject() != nullptr;
    }
  }
  benchmark::DoNotOptimize(sum);
  conn->close();
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// Every column read into a value of its own, as a program using the
// library directly would keep it.
void RawReads(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(readTable().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  std::int64_t sum = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, READ_SQL, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::int64_t id = sqlite3_column_int64(st, 0);
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      std::string name(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
      std::int64_t n = sqlite3_column_int64(st, 2);
      sum += id + n + static_cast<std::int64_t>(name.size());
    }
    sqlite3_finalize(st);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

}  // namespace

// The table is made before either side runs, so neither pays for it.
void makeReadTable(const benchmark::State&) { readTable(); }
BENCHMARK(RawReads)->Setup(makeReadTable)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WrapperReads)->Setup(makeReadTable)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(RawInserts)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WrapperInserts)->Unit(benchmark::kMillisecond)->MinTime(2);
