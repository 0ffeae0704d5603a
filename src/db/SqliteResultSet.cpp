#include "db/SqliteResultSet.h"

#include "db/SqliteConnection.h"
#include "native/sqlite3/SqliteModule.h"
#include "rt/Turn.h"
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
  if (r.isNumber()) return on.countResult(std::move(r));
  auto rs = std::make_shared<SqliteResultSet>(std::move(connection), std::move(r));
  on.addRequest(rs);
  rs->hasNext();
  return rs;
}

SqliteResultSet::SqliteResultSet(std::shared_ptr<SqliteConnection> connection, rt::Dynamic r)
    : r(std::move(r)), connection(std::move(connection)), sharedMutex_(sq::resultLock(this->r)) {
  if (sharedMutex_) lockedResult_ = this->r.asObject();
  ownedByMaker();
}

SqliteResultSet::SqliteResultSet(std::weak_ptr<SqliteConnection> countOf, const SqliteConnection* on, rt::Dynamic count)
    : r(std::move(count)), countOf_(std::move(countOf)), countOn_(on) {
  ownedByMaker();
}

// The rows it keeps are read and handed out as copies, under its own lock:
// what another thread reaches through it is its connection.
void SqliteResultSet::references(rt::References& out) const {
  if (connection) out.push_back(connection.get());
  if (auto c = countOf_.lock()) out.push_back(c.get());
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
  std::recursive_mutex& m = lock();
  auto guard = rt::lockWaiting(m);
  requireConnection();
  if (get_nfields() == 0) return call1(sq::resultGetLength, r).asInt();
  for (rt::Dynamic row; !(row = fetch(m)).isNull();) cache_.push_back(std::move(row));
  return static_cast<int>(cache_.size() - head_) + (hasAhead() ? 1 : 0);
}

int SqliteResultSet::get_nfields() {
  requireConnection();
  return call1(sq::resultGetNFields, r).asInt();
}

bool SqliteResultSet::hasNext() {
  std::recursive_mutex& m = lock();
  auto guard = rt::lockWaiting(m);
  requireConnection();
  // A row already waiting would be taken and put back unchanged.
  if (hasWaiting()) return true;
  // Rows are read ahead only under the result's lock, so the slot is still
  // empty, and no one reads it before the flag says it is full.
  ahead_ = fetch(m);
  if (ahead_.isNull()) return false;
  hasAhead_.store(true, std::memory_order_release);
  return true;
}

rt::Dynamic SqliteResultSet::next() {
  rt::Dynamic row;
  if (hasAhead() && takeAhead(row)) [[likely]] return row;
  return nextUnderLock();
}

rt::Dynamic SqliteResultSet::nextUnderLock() {
  std::recursive_mutex& m = lock();
  auto guard = rt::lockWaiting(m);
  requireConnection();
  rt::Dynamic row;
  // Read ahead by another thread meanwhile.
  if (hasAhead() && takeAhead(row)) return row;
  if (head_ == cache_.size()) return fetch(m);
  row = std::move(cache_[head_++]);
  if (head_ == cache_.size()) {
    cache_.clear();
    head_ = 0;
  }
  return row;
}

rt::Dynamic SqliteResultSet::dropAhead() {
  rt::Dynamic row;
  takeAhead(row);
  return row;
}

rt::Dynamic SqliteResultSet::doNext() {
  requireConnection();
  return call1(sq::resultNext, r);
}

std::vector<rt::Dynamic> SqliteResultSet::results() {
  auto guard = rt::lockWaiting(lock());
  requireConnection();
  std::vector<rt::Dynamic> out;
  for (rt::Dynamic row; !(row = next()).isNull();) out.push_back(std::move(row));
  return out;
}

rt::Dynamic SqliteResultSet::getResult(int column) {
  requireConnection();
  rt::Dynamic v = call2(sq::resultGet, r, column);
  return v.isNull() || v.isString() ? v : rt::Dynamic(v.toString());
}

int SqliteResultSet::getIntResult(int column) {
  requireConnection();
  return call2(sq::resultGetInt, r, column).asInt();
}

double SqliteResultSet::getFloatResult(int column) {
  requireConnection();
  return call2(sq::resultGetFloat, r, column).asFloat();
}

void SqliteResultSet::connectionWasClosed() { throw rt::Error("The connection of this result set was closed"); }

void SqliteResultSet::close() { release(false); }

void SqliteResultSet::closeWithConnection() { release(true); }

void SqliteResultSet::release(bool byConnection) {
  auto guard = rt::lockWaiting(lock());
  if (closed_) return;
  // Raised before the result goes, so that a reader without the lock never
  // takes what the release empties for the end of the rows.
  if (byConnection) connectionClosed_.store(true, std::memory_order_release);
  try {
    call1(sq::releaseResult, r);
  } catch (...) {
    connectionClosed_.store(false, std::memory_order_release);
    throw;
  }
  closed_ = true;
  if (connection) connection->removeRequest(this);
  rt::Dynamic ahead = dropAhead();
  cache_.clear();
  head_ = 0;
}

bool SqliteResultSet::isCountResult(const rt::Dynamic& count, const SqliteConnection* on) const {
  auto guard = rt::lockWaiting(lock());
  const SqliteConnection* mine = connection ? connection.get() : connectionSet_ ? nullptr : countOn_;
  return !closed_ && !hasWaiting() && mine == on && r.kind() == count.kind() && r.asFloat() == count.asFloat();
}

std::shared_ptr<SqliteConnection> SqliteResultSet::get_connection() const {
  return connection || !countOn_ ? connection : countOf_.lock();
}

void SqliteResultSet::set_connection(std::shared_ptr<SqliteConnection> c) {
  if (!countOn_) {
    connection = std::move(c);
    return;
  }
  // Still only named: the connection keeps this result.
  countOf_ = c;
  connectionSet_ = true;
}

std::vector<rt::Dynamic> SqliteResultSet::get_cache() const {
  auto guard = rt::lockWaiting(lock());
  std::vector<rt::Dynamic> rows;
  rows.reserve(cache_.size() - head_ + 1);
  lockAhead();
  // A copy takes a count and frees nothing.
  if (hasAhead()) rows.push_back(ahead_);
  unlockAhead();
  rows.insert(rows.end(), cache_.begin() + static_cast<std::ptrdiff_t>(head_), cache_.end());
  return rows;
}

void SqliteResultSet::set_cache(const std::vector<rt::Dynamic>& rows) {
  auto guard = rt::lockWaiting(lock());
  rt::Dynamic ahead = dropAhead();
  cache_ = rows;
  head_ = 0;
}

QN_REGISTER_CLASS(SqliteResultSet, "SqliteResultSet", ResultSet) {
  c.threadRule(rt::ThreadRule::Owned);
  c.prop("length", &SqliteResultSet::get_length);
  c.prop("nfields", &SqliteResultSet::get_nfields);
  c.field("r", &SqliteResultSet::r);
  c.prop("cache", &SqliteResultSet::get_cache, &SqliteResultSet::set_cache);
  // A field to scripts, read and written through the accessors that know a
  // kept count result's connection.
  rt::Member connection;
  connection.name = "connection";
  connection.kind = rt::MemberKind::Field;
  connection.get = [](rt::Object* o) {
    return rt::Conv<std::shared_ptr<SqliteConnection>>::to(static_cast<SqliteResultSet*>(o)->get_connection());
  };
  connection.set = [](rt::Object* o, const rt::Dynamic& v) {
    auto* rs = static_cast<SqliteResultSet*>(o);
    rs->set_connection(rt::Conv<std::shared_ptr<SqliteConnection>>::from(v));
    return rt::Conv<std::shared_ptr<SqliteConnection>>::to(rs->get_connection());
  };
  c.info().add(std::move(connection));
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
