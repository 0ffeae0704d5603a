#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "native/sqlite3/SqliteModule.h"

namespace db {

class SqliteBlob;
class SqliteResultSet;

// A connection to one SQLite database file over the native "sqlite3" module.
// It keeps track of the result sets and BLOB handles opened on it and closes
// those still open together with itself. Result sets and BLOB handles that
// nobody holds any more release themselves, so a long-lived connection does
// not grow with every statement run on it.
//
// Several threads may share a connection (the main thread, a background job,
// a Lua thread reading file contents); the native module serialises the
// calls. Transactions belong to the connection, not to a thread. A
// connection, its result sets and BLOB handles belong to the thread that
// made them until another may reach them (rt::ThreadRule::Owned).
class SqliteConnection : public Connection {
  QN_OBJECT(SqliteConnection)
 public:
  // Opens the file, creating it when missing; throws SQLite's message.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection() override;

  using Connection::request;
  std::shared_ptr<ResultSet> request(const std::string& sql, const rt::Dynamic& params = rt::Dynamic()) final;
  // Binds the values themselves: no array, no copy of a text.
  std::shared_ptr<ResultSet> requestValues(std::string_view sql, std::span<const Param> params) final;
  // The same over parameters read in place (see native::sqlite::PlainParam).
  std::shared_ptr<ResultSet> request(std::string_view sql, std::span<const native::sqlite::PlainParam> params);
  // Closes the open result sets, then the open BLOB handles, then the
  // database. The one operation a subclass may extend. Closing ends an open
  // transaction without committing it: when that rolls back changes, the
  // connection is closed all the same and an error then says how many
  // changes were rolled back and why.
  void close() override;
  std::string escape(const std::string& s) final;
  std::string quote(const std::string& s) final;
  void addValue(std::string& buffer, const rt::Dynamic& value) final;
  int lastInsertId() final;
  std::string dbName() final { return "SQLite"; }
  // Ends the statement that runs now, from any thread: it fails with
  // SQLite's "interrupted". Nothing once closed.
  void interrupt();
  // "BEGIN TRANSACTION"; commit and rollback end the transaction and begin
  // the next one, so a transaction is always open after them. A
  // startTransaction while the one they began is open and has changed
  // nothing yet begins nothing: that one is the transaction asked for.
  void startTransaction() final;
  void commit() final;
  void rollback() final;
  std::shared_ptr<SqliteBlob> blobOpen(const std::string& table, const std::string& column, int row);

  // The open result sets and BLOB handles, in opening order.
  std::vector<std::shared_ptr<SqliteResultSet>> get_requests() const;
  std::vector<std::shared_ptr<SqliteBlob>> get_blobs() const;
  void set_requests(const std::vector<std::shared_ptr<SqliteResultSet>>& list);
  void set_blobs(const std::vector<std::shared_ptr<SqliteBlob>>& list);

  // The database handle of the native module; it stays set after close.
  rt::Dynamic c;

  // Used by the result sets and BLOB handles as they open and close.
  void addRequest(const std::shared_ptr<SqliteResultSet>& r);
  void removeRequest(const SqliteResultSet* r);
  void addBlob(const std::shared_ptr<SqliteBlob>& b);
  // The result of a changing statement that changed `count` rows. The
  // connection keeps the last one it gave. While someone still holds it and
  // it is as it came with the same count, it is given again, so that a
  // script's loop of writes makes no result of its own each time; once no
  // one else holds it, it is given again with the new count, so that a C++
  // loop of writes, which drops each at once, makes none either. It names
  // the connection without holding it, so keeping it makes no loop.
  std::shared_ptr<SqliteResultSet> countResult(rt::Dynamic count);
  void removeBlob(const SqliteBlob* b);

 protected:
  void references(rt::References& out) const override;

 private:
  // Inline in its callers: a loop of writes makes one call into the wrapper.
  template <class Params>
  [[gnu::always_inline]] inline std::shared_ptr<ResultSet> run(std::string_view sql, const Params& params);
  // countResult for a caller holding `held` on dbMutex_.
  std::shared_ptr<SqliteResultSet> countResult(rt::Dynamic&& count, std::unique_lock<std::recursive_mutex>& held);
  // Its other cases, out of the way of a loop of writes.
  [[gnu::noinline]] std::shared_ptr<SqliteResultSet> anotherCountResult(rt::Dynamic count,
                                                                       std::unique_lock<std::recursive_mutex>& held);
  [[gnu::noinline]] std::shared_ptr<ResultSet> openResult(rt::Dynamic r);
  // requestValues for more parameters than it reads in place on the stack.
  [[gnu::noinline]] std::shared_ptr<ResultSet> requestMany(std::string_view sql, std::span<const Param> params);

  template <class T>
  struct Registry {
    std::vector<std::weak_ptr<T>> items;
    std::size_t compactAt = 16;
    void add(const std::shared_ptr<T>& p);
    void remove(const T* p);
    std::vector<std::shared_ptr<T>> live() const;
  };

  mutable std::mutex listsMutex_;
  Registry<SqliteResultSet> requests_;
  Registry<SqliteBlob> blobs_;
  // The lock of the database this connection opened, taken once for a
  // whole statement while `c` is still that database; it also guards
  // lastCount_, whatever `c` has become.
  std::shared_ptr<std::recursive_mutex> dbMutex_;
  const rt::Object* lockedDb_ = nullptr;  // the database dbMutex_ belongs to
  std::shared_ptr<SqliteResultSet> lastCount_;

  // Closes everything as close does and gives the error close raises
  // after, empty when the close rolled back nothing.
  std::string closeAll();
  // Who began the transaction with serial beganSerial_ (see
  // native::sqlite::OpenTransaction), for the error's reason.
  enum class Began { COMMIT, ROLLBACK, START };
  void noteBegan(Began by);
  Began beganBy_ = Began::START;
  long beganSerial_ = 0;

 protected:
  // For a subclass's close: everything the base close does but raising,
  // which the subclass does with raiseRolledBack once its own part is done.
  std::string closeConnection() { return closeAll(); }
  [[noreturn]] static void raiseRolledBack(const std::string& error);
};

}  // namespace db
