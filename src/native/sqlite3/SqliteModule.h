#pragma once

#include <vector>

#include "rt/Dynamic.h"

namespace native::sqlite {

// The primitives of the native module "sqlite3" over libsqlite3. Database,
// result and BLOB handles are opaque objects. Every failure throws an
// rt::Error whose value is a text: SQLite's own message where it has one.
//
// A handle may be used from several threads, one call at a time per handle:
// each database serialises the calls on it and on its results and BLOBs.
struct Primitive {
  const char* name;
  int arity;  // -1: any number of arguments
  rt::Dynamic (*fn)(rt::DynamicArgs args);
};
const std::vector<Primitive>& primitives();

// sqlite_connect(path): opens or creates the file.
rt::Dynamic connect(rt::DynamicArgs args);
// sqlite_close(db): closing twice does nothing; any other use of a closed
// database fails with "Database is closed".
rt::Dynamic close(rt::DynamicArgs args);
// sqlite_request(db, sql, params): binds params by position (null, Bool as
// 0/1, numbers, text, Bytes as a BLOB, a record {zeroBlobSize: n} as n zero
// bytes, anything else as its text), runs one statement and returns a result.
// A COMMIT that fails while a transaction is still open rolls it back, so no
// transaction is left half open.
rt::Dynamic request(rt::DynamicArgs args);
rt::Dynamic lastInsertId(rt::DynamicArgs args);

// Rows are records keyed by column name; a column declared BLOB comes back
// as Bytes whatever it holds. The statement is reset as soon as its last
// row has been fetched, so a finished result holds no lock on the file.
rt::Dynamic resultNext(rt::DynamicArgs args);
rt::Dynamic resultGetLength(rt::DynamicArgs args);
rt::Dynamic resultGetNFields(rt::DynamicArgs args);
rt::Dynamic resultGet(rt::DynamicArgs args);
rt::Dynamic resultGetInt(rt::DynamicArgs args);
rt::Dynamic resultGetFloat(rt::DynamicArgs args);
rt::Dynamic releaseResult(rt::DynamicArgs args);

// BLOB access: reads and writes never leave the buffer or the BLOB; a range
// that would is refused with an error.
rt::Dynamic blobOpen(rt::DynamicArgs args);
rt::Dynamic blobSize(rt::DynamicArgs args);
rt::Dynamic blobClose(rt::DynamicArgs args);
rt::Dynamic blobWrite(rt::DynamicArgs args);
rt::Dynamic blobRead(rt::DynamicArgs args);

}  // namespace native::sqlite
