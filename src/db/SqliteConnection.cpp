#include "db/SqliteConnection.h"

#include <algorithm>
#include <cmath>

#include "db/RecycledRoom.h"
#include "db/SqliteBlob.h"
#include "db/SqlitePrimitive.h"
#include "db/SqliteResultSet.h"
#include "native/sqlite3/SqliteModule.h"
#include "rt/Turn.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Std.h"

namespace db {
namespace {

struct Primitives {
  rt::Dynamic connect = sqlitePrimitive("sqlite_connect", 1);
  rt::Dynamic close = sqlitePrimitive("sqlite_close", 1);
  rt::Dynamic lastId = sqlitePrimitive("sqlite_last_insert_id", 1);
};
const Primitives& prim() {
  static const Primitives p;
  return p;
}

std::string escapeText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    if (ch == '\'') out += '\'';
    out += ch;
  }
  return out;
}

std::string sqlForm(const rt::Dynamic& value) {
  if (value.isInt()) return value.toString();
  if (value.isFloat()) {
    double f = value.asFloat();
    if (f >= INT32_MIN && f <= INT32_MAX && std::trunc(f) == f) return rt::Std::floatToString(f);
  }
  if (value.isNull()) return "null";
  if (value.isBool()) return value.asBool() ? "1" : "0";
  return "'" + escapeText(value.toString()) + "'";
}

// Called from the handler of e, which it throws on, with the statement named.
[[noreturn, gnu::cold, gnu::noinline]] void failWith(const rt::Error& e, std::string_view sql) {
  if (e.value().isString()) throw rt::Error("Error while executing " + std::string(sql) + " (" + e.message() + ")");
  throw;
}

}  // namespace

template <class T>
void SqliteConnection::Registry<T>::add(const std::shared_ptr<T>& p) {
  if (items.size() >= compactAt) {
    std::erase_if(items, [](const std::weak_ptr<T>& w) { return w.expired(); });
    compactAt = std::max<std::size_t>(16, items.size() * 2);
  }
  items.push_back(p);
}

template <class T>
void SqliteConnection::Registry<T>::remove(const T* p) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    auto sp = it->lock();
    if (sp.get() == p) {
      items.erase(it);
      return;
    }
  }
}

template <class T>
std::vector<std::shared_ptr<T>> SqliteConnection::Registry<T>::live() const {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& w : items)
    if (auto p = w.lock()) out.push_back(std::move(p));
  return out;
}

SqliteConnection::SqliteConnection(const std::string& path)
    : c(prim().connect(path)), dbMutex_(native::sqlite::databaseLock(c)), lockedDb_(c.objectPointer()) {
  ownedByMaker();
}

void SqliteConnection::references(rt::References& out) const {
  addReference(out, c);
  std::lock_guard lock(listsMutex_);
  for (const auto& w : requests_.items)
    if (auto r = w.lock()) out.push_back(r.get());
  for (const auto& w : blobs_.items)
    if (auto b = w.lock()) out.push_back(b.get());
  // lastCount_ is guarded by the database's lock, which a sharing thread
  // may not take here: the count result names its connection, and a thread
  // that reaches it reaches it through the connection, in the turn.
}

SqliteConnection::~SqliteConnection() = default;

namespace {

// Takes the database's lock again after letting go of it: as lockWaiting
// does, without the turn where another thread holds it, since that thread
// may be waiting for the turn.
void relock(std::unique_lock<std::recursive_mutex>& held) {
  if (held.try_lock()) return;
  rt::TurnReleased waiting;
  held.lock();
}

// A script gave the connection another handle: the module locks that one.
template <class Params>
[[gnu::noinline]] rt::Dynamic requestOn(const rt::Dynamic& handle, std::string_view sql, const Params& params,
                                        std::unique_lock<std::recursive_mutex>& held) {
  held.unlock();
  rt::Dynamic r = native::sqlite::request(handle, sql, params);
  relock(held);
  return r;
}

}  // namespace

template <class Params>
std::shared_ptr<ResultSet> SqliteConnection::run(std::string_view sql, const Params& params) {
  try {
    // Called directly, and under the database's lock taken once: a
    // statement in a loop costs no more than the module's work.
    auto held = rt::lockWaiting(*dbMutex_);
    // Made in place and handed on as it is: a copy read just after it was
    // stored field by field would wait for those stores.
    rt::Dynamic r = c.objectPointer() == lockedDb_ ? native::sqlite::held::request(lockedDb_, sql, params)
                                                   : requestOn(c, sql, params, held);
    // A write's result needs no holder of the connection.
    if (r.isNumber()) [[likely]] return countResult(std::move(r), held);
    held.unlock();
    return openResult(std::move(r));
  } catch (const rt::Error& e) {
    failWith(e, sql);
  }
}

std::shared_ptr<ResultSet> SqliteConnection::openResult(rt::Dynamic r) {
  return SqliteResultSet::make(std::static_pointer_cast<SqliteConnection>(shared_from_this()), std::move(r));
}

std::shared_ptr<ResultSet> SqliteConnection::request(const std::string& sql, const rt::Dynamic& params) {
  return run(sql, params);
}

namespace {

// The parameters as read in place, into `plain`, which has room for them.
void readInPlace(std::span<const Param> params, native::sqlite::PlainParam* plain) {
  using native::sqlite::PlainParam;
  for (const Param& p : params) {
    if (p.isText()) {
      plain->type = PlainParam::Text;
      plain->text = p.text().data();
      plain->length = p.text().size();
    } else {
      plain->type = PlainParam::Value;
      plain->value = &p.value();
    }
    ++plain;
  }
}

}  // namespace

std::shared_ptr<ResultSet> SqliteConnection::requestValues(std::string_view sql, std::span<const Param> params) {
  using native::sqlite::PlainParam;
  constexpr std::size_t IN_PLACE = 16;
  if (params.size() > IN_PLACE) [[unlikely]] return requestMany(sql, params);
  PlainParam plain[IN_PLACE];
  readInPlace(params, plain);
  return run(sql, std::span<const PlainParam>(plain, params.size()));
}

std::shared_ptr<ResultSet> SqliteConnection::requestMany(std::string_view sql, std::span<const Param> params) {
  std::vector<native::sqlite::PlainParam> plain(params.size());
  readInPlace(params, plain.data());
  return run(sql, std::span<const native::sqlite::PlainParam>(plain));
}

std::shared_ptr<ResultSet> SqliteConnection::request(std::string_view sql,
                                                     std::span<const native::sqlite::PlainParam> params) {
  return run(sql, params);
}

namespace {

// request called from a script: the SQL text and a parameter table that is
// a plain list of bools, numbers and texts are read off the engine's stack
// and bound as they are, with no value made of them. Anything else (no
// text, a table with other keys or values, an empty one) goes the general
// way, which gives the same result and the same errors.
int requestFromStack(const rt::Member&, rt::Object* o, lua_State* L, int first, const rt::ScriptStack& s) {
  using native::sqlite::PlainParam;
  constexpr std::size_t MAX_PARAMS = 16;
  if (s.type(L, first) != rt::ScriptStack::TEXT) return -1;
  const int table = first + 1;
  const int tableType = s.type(L, table);
  PlainParam params[MAX_PARAMS];
  std::size_t n = 0;
  if (tableType == rt::ScriptStack::TABLE) {
    const std::size_t length = s.rawLength(L, table);
    if (length == 0 || length > MAX_PARAMS) return -1;
    const int top = s.getTop(L);
    s.pushNil(L);
    while (s.next(L, table)) {
      bool plain = n < length && s.type(L, -2) == rt::ScriptStack::NUMBER &&
                   s.number(L, -2, nullptr) == static_cast<double>(n + 1);
      PlainParam& p = params[plain ? n : 0];
      switch (plain ? s.type(L, -1) : rt::ScriptStack::NONE) {
        case rt::ScriptStack::BOOL: p.type = PlainParam::Bool; p.flag = s.boolean(L, -1) != 0; break;
        case rt::ScriptStack::NUMBER: p.type = PlainParam::Number; p.number = s.number(L, -1, nullptr); break;
        // The table holds the text, so it outlives the call.
        case rt::ScriptStack::TEXT: p.type = PlainParam::Text; p.text = s.text(L, -1, &p.length); break;
        default: s.setTop(L, top); return -1;
      }
      s.setTop(L, -2);
      ++n;
    }
    if (n != length) return -1;
  } else if (tableType != rt::ScriptStack::NIL && tableType != rt::ScriptStack::NONE) {
    return -1;
  }
  std::size_t sqlLength = 0;
  const char* sql = s.text(L, first, &sqlLength);
  auto result = static_cast<SqliteConnection*>(o)->request(std::string_view(sql, sqlLength),
                                                           std::span<const PlainParam>(params, n));
  s.pushValue(L, rt::Dynamic::fromObject(std::move(result)));
  return 1;
}

}  // namespace

void SqliteConnection::close() {
  std::string error = closeAll();
  if (!error.empty()) raiseRolledBack(error);
}

void SqliteConnection::raiseRolledBack(const std::string& error) { throw rt::Error(error); }

namespace {

// What a close that rolled back t's changes says.
std::string rolledBackText(const native::sqlite::OpenTransaction& t, std::string_view since) {
  std::string what = t.rowsChanged > 0 ? std::to_string(t.rowsChanged) + (t.rowsChanged == 1 ? " change" : " changes")
                                       : std::string("the changes to the tables");
  return "Closing the database rolled back " + what + " made " + std::string(since) +
         ": closing ends the open transaction without committing it; call commit() before close()";
}

native::sqlite::OpenTransaction transactionOf(const rt::Dynamic& handle) {
  try {
    return native::sqlite::openTransaction(handle);
  } catch (const rt::Error&) {
    return {};
  }
}

}  // namespace

std::string SqliteConnection::closeAll() {
  // What the close will roll back, asked before anything is closed; a
  // handle that is no database, or one closed already, has nothing open.
  const native::sqlite::OpenTransaction open = transactionOf(c);
  // Each close takes its handle off the list; a failing one stays on it.
  // One pass over what is open now: a handle that cannot take itself off
  // (its connection field replaced) must not keep this going for ever.
  for (const auto& r : get_requests()) r->closeWithConnection();
  for (const auto& b : get_blobs()) b->close();
  prim().close(c);
  if (!open.open || !open.written) return {};
  if (open.serial != beganSerial_) return rolledBackText(open, "in the transaction begun by a BEGIN request");
  switch (beganBy_) {
    case Began::COMMIT:
      return rolledBackText(open, "after the last commit() (commit() begins the next transaction)");
    case Began::ROLLBACK:
      return rolledBackText(open, "after the last rollback() (rollback() begins the next transaction)");
    case Began::START: break;
  }
  return rolledBackText(open, "after startTransaction()");
}

std::string SqliteConnection::escape(const std::string& s) { return escapeText(s); }

std::string SqliteConnection::quote(const std::string& s) { return "'" + escapeText(s) + "'"; }

void SqliteConnection::addValue(std::string& buffer, const rt::Dynamic& value) { buffer += sqlForm(value); }

int SqliteConnection::lastInsertId() { return prim().lastId(c).asInt(); }

void SqliteConnection::interrupt() { native::sqlite::interrupt(c); }

void SqliteConnection::noteBegan(Began by) {
  beganBy_ = by;
  beganSerial_ = native::sqlite::openTransaction(c).serial;
}

void SqliteConnection::startTransaction() {
  // The transaction commit or rollback began, untouched, is the one asked
  // for: a loop of transactions runs as written.
  if (beganBy_ != Began::START && beganSerial_ != 0) {
    native::sqlite::OpenTransaction open = native::sqlite::openTransaction(c);
    if (open.open && open.serial == beganSerial_ && !open.written) {
      beganBy_ = Began::START;
      return;
    }
  }
  request("BEGIN TRANSACTION");
  noteBegan(Began::START);
}

void SqliteConnection::commit() {
  request("COMMIT");
  request("BEGIN TRANSACTION");
  noteBegan(Began::COMMIT);
}

void SqliteConnection::rollback() {
  request("ROLLBACK");
  request("BEGIN TRANSACTION");
  noteBegan(Began::ROLLBACK);
}

std::shared_ptr<SqliteBlob> SqliteConnection::blobOpen(const std::string& table, const std::string& column, int row) {
  return SqliteBlob::open(std::static_pointer_cast<SqliteConnection>(shared_from_this()), table, column, row);
}

std::vector<std::shared_ptr<SqliteResultSet>> SqliteConnection::get_requests() const {
  std::lock_guard lock(listsMutex_);
  return requests_.live();
}

std::vector<std::shared_ptr<SqliteBlob>> SqliteConnection::get_blobs() const {
  std::lock_guard lock(listsMutex_);
  return blobs_.live();
}

void SqliteConnection::set_requests(const std::vector<std::shared_ptr<SqliteResultSet>>& list) {
  std::lock_guard lock(listsMutex_);
  requests_.items.assign(list.begin(), list.end());
}

void SqliteConnection::set_blobs(const std::vector<std::shared_ptr<SqliteBlob>>& list) {
  std::lock_guard lock(listsMutex_);
  blobs_.items.assign(list.begin(), list.end());
}

void SqliteConnection::addRequest(const std::shared_ptr<SqliteResultSet>& r) {
  std::lock_guard lock(listsMutex_);
  requests_.add(r);
}

void SqliteConnection::removeRequest(const SqliteResultSet* r) {
  std::lock_guard lock(listsMutex_);
  requests_.remove(r);
}

void SqliteConnection::addBlob(const std::shared_ptr<SqliteBlob>& b) {
  std::lock_guard lock(listsMutex_);
  blobs_.add(b);
}

std::shared_ptr<SqliteResultSet> SqliteConnection::countResult(rt::Dynamic count) {
  auto held = rt::lockWaiting(*dbMutex_);
  return countResult(std::move(count), held);
}

std::shared_ptr<SqliteResultSet> SqliteConnection::countResult(rt::Dynamic&& count,
                                                               std::unique_lock<std::recursive_mutex>& lock) {
  if (lastCount_ && lastCount_.use_count() == 1) [[likely]] {
    // Whoever let go of it last did so before this point: its reads are over.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (lastCount_->isUntouchedCount()) {
      lastCount_->r = std::move(count);
      return lastCount_;
    }
  }
  return anotherCountResult(std::move(count), lock);
}

std::shared_ptr<SqliteResultSet> SqliteConnection::anotherCountResult(rt::Dynamic count,
                                                                      std::unique_lock<std::recursive_mutex>& lock) {
  if (lastCount_ && lastCount_.use_count() != 1) {
    std::shared_ptr<SqliteResultSet> last = lastCount_;
    // Not under the database's lock: a result's own lock may be taken first.
    lock.unlock();
    if (last->isCountResult(count, this)) return last;
    relock(lock);
  }
  auto self = std::static_pointer_cast<SqliteConnection>(shared_from_this());
  lastCount_ = std::allocate_shared<SqliteResultSet>(RecycledRoom<SqliteResultSet>(), self, this, std::move(count));
  return lastCount_;
}

void SqliteConnection::removeBlob(const SqliteBlob* b) {
  std::lock_guard lock(listsMutex_);
  blobs_.remove(b);
}

QN_REGISTER_CLASS(SqliteConnection, "SqliteConnection", Connection) {
  c.threadRule(rt::ThreadRule::Owned);
  c.ctor<std::string>();
  c.field("c", &SqliteConnection::c);
  c.prop("blobs", &SqliteConnection::get_blobs, &SqliteConnection::set_blobs);
  c.prop("requests", &SqliteConnection::get_requests, &SqliteConnection::set_requests);
  c.method("close", &SqliteConnection::close);
  c.method("request", static_cast<std::shared_ptr<ResultSet> (SqliteConnection::*)(const std::string&, const rt::Dynamic&)>(
                          &SqliteConnection::request));
  // The member just added, still being built: its stack call is this class's own.
  const_cast<rt::Member&>(c.info().ownMembers().back()).stackCall = &requestFromStack;
  c.method("escape", &SqliteConnection::escape);
  c.method("quote", &SqliteConnection::quote);
  // Scripts pass a string buffer: anything with an add method.
  c.methodFn("addValue", 2, [](rt::Object*, rt::DynamicArgs a) {
    rt::Dynamic buffer = rt::argAt<rt::Dynamic>(a, 0);
    if (buffer.isNull()) rt::throwNullReference();
    buffer.get("add")(sqlForm(rt::argAt<rt::Dynamic>(a, 1)));
    return rt::Dynamic();
  });
  c.method("lastInsertId", &SqliteConnection::lastInsertId);
  c.method("dbName", &SqliteConnection::dbName);
  c.method("startTransaction", &SqliteConnection::startTransaction);
  c.method("commit", &SqliteConnection::commit);
  c.method("rollback", &SqliteConnection::rollback);
  c.method("blobOpen", &SqliteConnection::blobOpen);
}

}  // namespace db
