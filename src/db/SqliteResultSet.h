#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/ResultSet.h"
#include "native/sqlite3/SqliteModule.h"

namespace db {

class SqliteConnection;

// The result of one statement run by SqliteConnection::request. The first
// row is fetched at once; rows fetched ahead wait in a cache until handed out.
// The native result is released by close or when the last holder lets go.
class SqliteResultSet final : public ResultSet {
  QN_OBJECT(SqliteResultSet)
 public:
  // Registers the new result set with its connection and fetches its first row.
  static std::shared_ptr<SqliteResultSet> make(std::shared_ptr<SqliteConnection> connection, rt::Dynamic r);
  SqliteResultSet(std::shared_ptr<SqliteConnection> connection, rt::Dynamic r);
  // The result of a changing statement, kept by its connection for the
  // next one (see SqliteConnection::countResult): it names its connection
  // without holding it, so that the connection's keeping it makes no loop.
  SqliteResultSet(std::weak_ptr<SqliteConnection> countOf, const SqliteConnection* on, rt::Dynamic count);
  ~SqliteResultSet() override;

  // For a query, the rows not yet handed out (reading it fetches them all);
  // for a changing statement, the rows it changed.
  int get_length() override;
  int get_nfields() override;
  bool hasNext() override;
  rt::Dynamic next() override;
  // The next row from the native result, past the cache.
  rt::Dynamic doNext();
  std::vector<rt::Dynamic> results() override;
  rt::Dynamic getResult(int column) override;
  int getIntResult(int column) override;
  double getFloatResult(int column) override;
  // Releases the native result; a second close does nothing. Afterwards
  // the result set reads as ended.
  void close();
  // The close its connection's close makes: afterwards every read raises,
  // saying the connection was closed, so that rows cut off are never taken
  // for the end of the result.
  void closeWithConnection();
  // Whether this is the untouched result of a changing statement on that
  // connection that changed `count` rows: nothing tells it from a new one.
  bool isCountResult(const rt::Dynamic& count, const SqliteConnection* on) const;
  // Whether this is a kept count result as it came, whatever its count; for
  // its connection, once no one else holds it.
  bool isUntouchedCount() const {
    // Asked by its connection once no one else holds it: no one else can reach it.
    return !closed_ && !hasWaiting() && cache_.empty() && r.isNumber() && !sharedMutex_ && !connection &&
           !connectionSet_ && countOn_;
  }
  // The connection: the one it holds, or the one it names as a kept count
  // result. Scripts read and write it as the field "connection".
  std::shared_ptr<SqliteConnection> get_connection() const;
  void set_connection(std::shared_ptr<SqliteConnection> c);

  // Rows fetched and not yet handed out, oldest first: the one hasNext read
  // ahead, then those get_length read.
  std::vector<rt::Dynamic> get_cache() const;
  void set_cache(const std::vector<rt::Dynamic>& rows);

  rt::Dynamic r;  // the native result handle; it stays set after close
  std::shared_ptr<SqliteConnection> connection;  // null for a kept count result

 protected:
  void references(rt::References& out) const override;

 private:
  void release(bool byConnection);
  // Raises once the connection's close ended this result set.
  void requireConnection() const {
    if (connectionClosed_.load(std::memory_order_acquire)) [[unlikely]] connectionWasClosed();
  }
  [[noreturn, gnu::cold]] static void connectionWasClosed();
  // The next row from the native result, for a caller holding `held`:
  // under its database's lock the row takes no second lock.
  rt::Dynamic fetch(const std::recursive_mutex& held) {
    if (&held == sharedMutex_.get() && r.objectPointer() == lockedResult_.get())
      return native::sqlite::held::resultNext(lockedResult_.get());
    return doNext();
  }
  bool hasWaiting() const { return hasAhead() || head_ < cache_.size(); }
  // Exact under the result's lock, where no row is read ahead meanwhile;
  // elsewhere a row may be taken or read ahead just after.
  bool hasAhead() const { return hasAhead_.load(std::memory_order_acquire); }
  // Takes the row hasNext read ahead, if there is one, into `row`, which is
  // empty: nothing is freed under the slot's lock.
  bool takeAhead(rt::Dynamic& row) {
    lockAhead();
    bool has = hasAhead();
    if (has) {
      // What is left in the slot is never read: the flag says it is empty.
      row = std::move(ahead_);
      // Once this is seen the slot may be filled again.
      hasAhead_.store(false, std::memory_order_release);
    }
    unlockAhead();
    return has;
  }
  // next when no row waits in the slot.
  [[gnu::noinline]] rt::Dynamic nextUnderLock();
  // The row hasNext read ahead, taken out so that the caller frees it
  // outside the slot's lock.
  rt::Dynamic dropAhead();
  void lockAhead() const {
    while (aheadBusy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlockAhead() const { aheadBusy_.clear(std::memory_order_release); }

  // The connection's close may close a result set that another thread reads.
  // A query's result set is guarded by its database's lock, which every row
  // takes anyway: a row then takes one lock, not three. Once `r` is replaced
  // it takes a lock of its own again, before the one of r's database, so
  // that no two result sets can wait for each other's database.
  std::recursive_mutex& lock() const {
    return sharedMutex_ && r.objectPointer() == lockedResult_.get() ? *sharedMutex_ : ownMutex_;
  }
  mutable std::recursive_mutex ownMutex_;
  std::shared_ptr<std::recursive_mutex> sharedMutex_;
  // The result sharedMutex_ belongs to, held so that no other can take its address.
  rt::ObjectPtr lockedResult_;
  // The row hasNext read ahead, older than those in the cache. It is filled
  // while empty under the result's lock, then published by its flag, and
  // taken under its own lock, which is held for a few instructions at a
  // time and never around a call: next hands it out without the result's
  // lock, so that a row of a loop takes that lock once.
  rt::Dynamic ahead_;
  std::atomic<bool> hasAhead_{false};
  mutable std::atomic_flag aheadBusy_;
  std::vector<rt::Dynamic> cache_;
  std::size_t head_ = 0;  // cache_[head_] is the oldest row there
  bool closed_ = false;
  // Set under the result's lock; read by the readers that take no lock too.
  std::atomic<bool> connectionClosed_{false};
  // A kept count result's connection, named, not held; `countOn_` is its
  // address, compared and never followed.
  std::weak_ptr<SqliteConnection> countOf_;
  const SqliteConnection* countOn_ = nullptr;
  bool connectionSet_ = false;  // a kept count result's connection written since
};

}  // namespace db
