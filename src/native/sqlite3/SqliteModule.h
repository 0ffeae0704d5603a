#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "rt/Dynamic.h"

namespace native::sqlite {

// The native module "sqlite3" over libsqlite3. Its primitives are defined in
// the native registry as "sqlite_" + the name in brackets; programs load them
// from there. Database, result and BLOB handles are opaque objects. Every
// failure throws an rt::Error whose value is a text: SQLite's own message
// where it has one.
//
// A handle may be used from several threads: each database serialises the
// calls on it and on its results and BLOBs.
inline constexpr const char* MODULE = "sqlite3";

// [connect](path): opens the file, creating it when missing.
rt::Dynamic connect(rt::DynamicArgs args);
// [close](db): closing twice does nothing; any other use of a closed
// database fails with "Database is closed".
rt::Dynamic close(rt::DynamicArgs args);
// [request](db, sql, params): binds params by position (null, Bool as 0/1,
// numbers, text, Bytes as a BLOB, a record {zeroBlobSize: n} as n zero bytes,
// anything else as its text), runs one statement and returns a result.
// A COMMIT that fails while a transaction is still open rolls it back, so no
// transaction is left half open.
rt::Dynamic request(rt::DynamicArgs args);
// The same for callers in C++, without making the text a value first.
rt::Dynamic request(const rt::Dynamic& db, std::string_view sql, const rt::Dynamic& params);
// A parameter read in place by a caller that has no value of it (a script
// engine's stack, a C++ caller's text): a bool, a number or a text, which
// stays valid during the call, or a value it already has. Bound as the
// value of the same kind would be.
struct PlainParam {
  enum Type : unsigned char { Bool, Number, Text, Value };
  Type type;
  bool flag;
  double number;
  const char* text;
  std::size_t length;
  const rt::Dynamic* value;  // Value only
};
// request over such parameters: no value is made of them.
rt::Dynamic request(const rt::Dynamic& db, std::string_view sql, std::span<const PlainParam> params);
// request over values listed in place of an array.
rt::Dynamic request(const rt::Dynamic& db, std::string_view sql, std::span<const rt::Dynamic> params);
// [last_insert_id](db)
rt::Dynamic lastInsertId(rt::DynamicArgs args);

// The transaction open on a database, as a close would find it: closing
// rolls back whatever it wrote. Not a primitive: for the wrapper, which
// says so. A closed database has none open.
struct OpenTransaction {
  bool open = false;
  bool written = false;  // rows or the schema changed since it began
  std::int64_t rowsChanged = 0;  // rows inserted, updated or deleted since it began
  // Counts the transactions begun on the database, from 1: which one is open.
  long serial = 0;
};
OpenTransaction openTransaction(const rt::Dynamic& database);
// Ends the statement running on the database, from any thread (the end of
// the page that runs it): its step fails with SQLite's "interrupted".
// Nothing on a closed database.
void interrupt(const rt::Dynamic& database);

// [result_next], [result_get_length], [result_get_nfields], [result_get],
// [result_get_int], [result_get_float], [release_result]. Rows are records
// keyed by column name; a column declared BLOB comes back as Bytes whatever
// it holds. The statement is reset as soon as its last row is out, so a
// finished result holds no lock on the file.
rt::Dynamic resultNext(rt::DynamicArgs args);
rt::Dynamic resultGetLength(rt::DynamicArgs args);
rt::Dynamic resultGetNFields(rt::DynamicArgs args);
rt::Dynamic resultGet(rt::DynamicArgs args);
rt::Dynamic resultGetInt(rt::DynamicArgs args);
rt::Dynamic resultGetFloat(rt::DynamicArgs args);
rt::Dynamic releaseResult(rt::DynamicArgs args);
// The lock the calls on a result are made under (its database's), kept
// alive by the pointer; null for anything but a result handle. A caller
// that guards its own state with it adds no lock of its own to a row.
std::shared_ptr<std::recursive_mutex> resultLock(const rt::Dynamic& result);
// The same for a database handle.
std::shared_ptr<std::recursive_mutex> databaseLock(const rt::Dynamic& database);

// request and result_next for a caller in C++ that already holds the lock
// of the database concerned (from databaseLock or resultLock), so that a
// statement or a row takes that lock once. The same results and errors.
// They take the handle's object, which databaseLock or resultLock accepted,
// while a value the caller holds keeps it.
namespace held {
rt::Dynamic request(const rt::Object* db, std::string_view sql, std::span<const PlainParam> params);
rt::Dynamic request(const rt::Object* db, std::string_view sql, const rt::Dynamic& params);
rt::Dynamic resultNext(const rt::Object* result);
}  // namespace held

// [blob_open], [blob_size], [blob_close], [blob_write], [blob_read]. Reads
// and writes never leave the buffer or the BLOB: a range that would is
// refused with an error before anything is copied.
rt::Dynamic blobOpen(rt::DynamicArgs args);
rt::Dynamic blobSize(rt::DynamicArgs args);
rt::Dynamic blobClose(rt::DynamicArgs args);
rt::Dynamic blobWrite(rt::DynamicArgs args);
rt::Dynamic blobRead(rt::DynamicArgs args);

// For tests of what a failing database leaves behind: counts the calls this
// module makes into libsqlite3 that can fail and makes a chosen one fail as
// it would for real (an I/O error, or out of memory where the call
// allocates), through the same handling as a real failure. Every other call
// runs as usual. Not a primitive, so programs cannot reach it; while off it
// costs one relaxed atomic load per call.
namespace faults {
// Counts from now on and fails the nth call (from 1); 0 only counts.
void failCall(long n);
void off();
// Calls counted since failCall, and whether the chosen one has failed.
long calls();
bool fired();
}  // namespace faults

}  // namespace native::sqlite
