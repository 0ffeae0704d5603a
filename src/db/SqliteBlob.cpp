#include "db/SqliteBlob.h"

#include "db/SqliteConnection.h"
#include "db/SqlitePrimitive.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace db {
namespace {

struct Primitives {
  rt::Dynamic open = sqlitePrimitive("sqlite_blob_open", 4);
  rt::Dynamic size = sqlitePrimitive("sqlite_blob_size", 1);
  rt::Dynamic close = sqlitePrimitive("sqlite_blob_close", 2);
  rt::Dynamic write = sqlitePrimitive("sqlite_blob_write", -1);
  rt::Dynamic read = sqlitePrimitive("sqlite_blob_read", -1);
};
const Primitives& prim() {
  static const Primitives p;
  return p;
}

const char* const NOT_OPEN = "BLOB field not open";

}  // namespace

std::shared_ptr<SqliteBlob> SqliteBlob::open(const std::shared_ptr<SqliteConnection>& connection,
                                             const std::string& table, const std::string& column, int row) {
  rt::Dynamic b = prim().open(rt::deref(connection).c, table, column, row);
  auto blob = std::make_shared<SqliteBlob>(connection, std::move(b));
  connection->addBlob(blob);
  return blob;
}

SqliteBlob::SqliteBlob(std::shared_ptr<SqliteConnection> connection, rt::Dynamic b)
    : b(std::move(b)), connection(std::move(connection)), c(this->connection->c) {
  ownedByMaker();
}

void SqliteBlob::references(rt::References& out) const {
  if (connection) out.push_back(connection.get());
}

SqliteBlob::~SqliteBlob() {
  if (b.isNull()) return;
  try {
    prim().close(c, b);
  } catch (...) {
    // The native handle is closed either way.
  }
}

rt::Dynamic SqliteBlob::openHandle() const {
  std::lock_guard lock(mutex_);
  if (b.isNull()) throw rt::Error(NOT_OPEN);
  return b;
}

int SqliteBlob::size() { return prim().size(openHandle()).asInt(); }

void SqliteBlob::read(const std::shared_ptr<rt::Bytes>& data, int length, int position, int offset) {
  rt::Dynamic handle = openHandle();
  if (!data) rt::throwNullReference();
  rt::Dynamic args[] = {c, handle, rt::Dynamic(data), length, position, offset};
  prim().read.call(args);
}

void SqliteBlob::write(const std::shared_ptr<rt::Bytes>& data, int length, int position, int offset) {
  rt::Dynamic handle = openHandle();
  if (!data) return;
  rt::Dynamic args[] = {c, handle, rt::Dynamic(data), length, position, offset};
  prim().write.call(args);
}

void SqliteBlob::close() {
  rt::Dynamic handle;
  {
    std::lock_guard lock(mutex_);
    if (b.isNull()) return;
    handle = b;
  }
  prim().close(c, handle);
  connection->removeBlob(this);
  std::lock_guard lock(mutex_);
  b = rt::Dynamic();
}

QN_REGISTER_CLASS(SqliteBlob, "SqliteBlob", rt::Object) {
  c.threadRule(rt::ThreadRule::Owned);
  c.ctorFn(
      [](rt::DynamicArgs a) -> std::shared_ptr<rt::Object> {
        return SqliteBlob::open(rt::argAt<std::shared_ptr<SqliteConnection>>(a, 0), rt::argAt<std::string>(a, 1),
                                rt::argAt<std::string>(a, 2), rt::argAt<int>(a, 3));
      },
      4);
  c.field("b", &SqliteBlob::b);
  c.field("connection", &SqliteBlob::connection);
  c.field("c", &SqliteBlob::c);
  c.method("size", &SqliteBlob::size);
  c.method("close", &SqliteBlob::close);
  c.method("write", &SqliteBlob::write);
  c.method("read", &SqliteBlob::read);
}

}  // namespace db
