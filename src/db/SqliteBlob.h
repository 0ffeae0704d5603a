#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "rt/Bytes.h"
#include "rt/Object.h"

namespace db {

class SqliteConnection;

// Piecewise access to one BLOB value: table, column and row id. Reads and
// writes stay inside the BLOB, which never grows; a range that would leave
// the buffer or the BLOB is refused with an error.
class SqliteBlob final : public rt::Object {
  QN_OBJECT(SqliteBlob)
 public:
  // Opens the BLOB and registers the handle with its connection.
  static std::shared_ptr<SqliteBlob> open(const std::shared_ptr<SqliteConnection>& connection, const std::string& table,
                                          const std::string& column, int row);
  SqliteBlob(std::shared_ptr<SqliteConnection> connection, rt::Dynamic b);
  ~SqliteBlob() override;

  int size();
  // length bytes of the BLOB from offset into data from position.
  void read(const std::shared_ptr<rt::Bytes>& data, int length, int position, int offset);
  // length bytes of data from position into the BLOB from offset; a null
  // buffer writes nothing.
  void write(const std::shared_ptr<rt::Bytes>& data, int length, int position, int offset);
  // Does nothing when already closed.
  void close();

  rt::Dynamic b;  // the native BLOB handle; null once closed
  std::shared_ptr<SqliteConnection> connection;

 protected:
  void references(rt::References& out) const override;

 public:
  rt::Dynamic c;  // the connection's database handle

 private:
  rt::Dynamic openHandle() const;  // b, or the error that it is closed

  // The connection's close may close a BLOB that another thread reads.
  mutable std::mutex mutex_;
};

}  // namespace db
