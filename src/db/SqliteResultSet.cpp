#include "db/SqliteResultSet.h"

#include "db/SqliteConnection.h"
#include "native/sqlite3/SqliteModule.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace db {
namespace {

// The module's primitives are called directly: a row costs no more than
// the module's own work.
namespace sq = native::sqlite;

rt::Dynamic call1(rt::Dynamic (*fn)(rt::DynamicArgs), const rt::Dynamic& a) { return fn(rt::DynamicArgs(&a, 1)); }

rt::Dynamic call2(rt::Dynamic (*fn)(rt::DynamicArgs), const rt::Dynamic& a, int column) {
  const rt::Dynamic args[] = {a, rt::Dynamic(column)};
  return fn(rt::DynamicArgs(args, 2));
}

}  // namespace

std::shared_ptr<SqliteResultSet> SqliteResultSet::make(std::shared_ptr<SqliteConnection> connection, rt::Dynamic r) {
  SqliteConnection& on = rt::deref(connection);
  // A changing statement's handle is its count: it holds nothing for the
  // connection's close to release, and has no rows to fetch.
  if (r.isNumber()) return on.countResult(std::move(connection), std::move(r));
  auto rs = std::make_shared<SqliteResultSet>(std::move(connection), std::move(r));
  on.addRequest(rs);
  rs->hasNext();
  return rs;
}

SqliteResultSet::SqliteResultSet(std::shared_ptr<SqliteConnection> connection, rt::Dynamic r)
    : r(std::move(r)), connection(std::move(connection)), sharedMutex_(sq::resultLock(this->r)) {
  if (sharedMutex_) lockedResult_ = this->r.asObject().get();
}

SqliteResultSet::~SqliteResultSet() {
  if (closed_) return;
  try {
    // A changing statement's handle is its count and holds nothing.
    if (!r.isNumber()) call1(sq::releaseResult, r);
  } catch (...) {
    // A result that cannot be released is freed with its handle.
  }
}

int SqliteResultSet::get_length() {
  std::lock_guard guard(lock());
  if (get_nfields() == 0) return call1(sq::resultGetLength, r).asInt();
  for (rt::Dynamic row; !(row = doNext()).isNull();) cache_.push_back(std::move(row));
  return static_cast<int>(cache_.size() - head_);
}

int SqliteResultSet::get_nfields() { return call1(sq::resultGetNFields, r).asInt(); }

bool SqliteResultSet::hasNext() {
  std::lock_guard guard(lock());
  // A row waiting in the cache would be taken and put back unchanged.
  if (head_ < cache_.size()) return true;
  rt::Dynamic row = doNext();
  if (row.isNull()) return false;
  putBack(std::move(row));
  return true;
}

rt::Dynamic SqliteResultSet::next() {
  std::lock_guard guard(lock());
  if (head_ == cache_.size()) return doNext();
  rt::Dynamic row = std::move(cache_[head_++]);
  if (head_ == cache_.size()) {
    cache_.clear();
    head_ = 0;
  }
  return row;
}

rt::Dynamic SqliteResultSet::doNext() { return call1(sq::resultNext, r); }

std::vector<rt::Dynamic> SqliteResultSet::results() {
  std::lock_guard guard(lock());
  std::vector<rt::Dynamic> out;
  for (rt::Dynamic row; !(row = next()).isNull();) out.push_back(std::move(row));
  return out;
}

rt::Dynamic SqliteResultSet::getResult(int column) {
  rt::Dynamic v = call2(sq::resultGet, r, column);
  return v.isNull() || v.isString() ? v : rt::Dynamic(v.toString());
}

int SqliteResultSet::getIntResult(int column) { return call2(sq::resultGetInt, r, column).asInt(); }

double SqliteResultSet::getFloatResult(int column) { return call2(sq::resultGetFloat, r, column).asFloat(); }

void SqliteResultSet::close() {
  std::lock_guard guard(lock());
  if (closed_) return;
  call1(sq::releaseResult, r);
  closed_ = true;
  if (connection) connection->removeRequest(this);
  cache_.clear();
  head_ = 0;
}

bool SqliteResultSet::isCountResult(const rt::Dynamic& count, const SqliteConnection* on) const {
  std::lock_guard guard(lock());
  return !closed_ && cache_.empty() && connection.get() == on && r.kind() == count.kind() &&
         r.asFloat() == count.asFloat();
}

bool SqliteResultSet::isUntouchedCount() const {
  // Asked by the last holder as it lets go: no one else can reach it.
  return !closed_ && cache_.empty() && head_ == 0 && r.isNumber() && !sharedMutex_;
}

std::vector<rt::Dynamic> SqliteResultSet::get_cache() const {
  std::lock_guard guard(lock());
  return std::vector<rt::Dynamic>(cache_.begin() + static_cast<std::ptrdiff_t>(head_), cache_.end());
}

void SqliteResultSet::set_cache(const std::vector<rt::Dynamic>& rows) {
  std::lock_guard guard(lock());
  cache_ = rows;
  head_ = 0;
}

void SqliteResultSet::putBack(rt::Dynamic row) {
  if (head_ > 0) {
    cache_[--head_] = std::move(row);
  } else {
    cache_.insert(cache_.begin(), std::move(row));
  }
}

QN_REGISTER_CLASS(SqliteResultSet, "SqliteResultSet", ResultSet) {
  c.prop("length", &SqliteResultSet::get_length);
  c.prop("nfields", &SqliteResultSet::get_nfields);
  c.field("r", &SqliteResultSet::r);
  c.prop("cache", &SqliteResultSet::get_cache, &SqliteResultSet::set_cache);
  c.field("connection", &SqliteResultSet::connection);
  c.method("get_length", &SqliteResultSet::get_length);
  c.method("get_nfields", &SqliteResultSet::get_nfields);
  c.method("hasNext", &SqliteResultSet::hasNext);
  c.method("next", &SqliteResultSet::next);
  c.method("doNext", &SqliteResultSet::doNext);
  c.method("results", &SqliteResultSet::results);
  c.method("getResult", &SqliteResultSet::getResult);
  c.method("getIntResult", &SqliteResultSet::getIntResult);
  c.method("getFloatResult", &SqliteResultSet::getFloatResult);
  c.method("close", &SqliteResultSet::close);
}

}  // namespace db
