#include "native/sqlite3/SqliteModule.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>

#include "native/Registry.h"
#include "rt/Turn.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Std.h"

namespace native::sqlite {
namespace {

[[noreturn]] void fail(std::string message) { throw rt::Error(std::move(message)); }

// Fault injection (see faults in the header).
std::atomic<bool> faultsOn{false};
std::atomic<long> faultCalls{0};
std::atomic<long> faultTarget{0};
std::atomic<bool> faultFired{false};
// The code of an injected failure until its message has been read; the
// library's own message still tells of the call before.
thread_local int injectedCode = SQLITE_OK;

int countCall(int code) {
  injectedCode = SQLITE_OK;
  long n = faultCalls.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n != faultTarget.load(std::memory_order_relaxed)) return SQLITE_OK;
  faultFired.store(true, std::memory_order_relaxed);
  injectedCode = code;
  return code;
}

// SQLITE_OK, or the failure chosen for this call.
inline int injected(int code) {
  if (!faultsOn.load(std::memory_order_relaxed)) [[likely]] return SQLITE_OK;
  return countCall(code);
}

// The message of the failure just met on db.
std::string errorMessage(::sqlite3* db) {
  if (injectedCode != SQLITE_OK) {
    std::string message = sqlite3_errstr(injectedCode);
    injectedCode = SQLITE_OK;
    return message;
  }
  if (!db) return "Database is closed";
  std::string message = sqlite3_errmsg(db);
  // The library's "readonly database" for a file that another took away
  // (renamed over, deleted) while it was open: say so, and which file.
  if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED) {
    const char* file = sqlite3_db_filename(db, "main");
    message += std::string(": the file ") + (file && *file ? file : "of the database") +
               " was moved or removed while it was open";
  }
  return message;
}

// The calls that can fail, each with the failure a test may put in its place.
int openDatabase(const char* path, ::sqlite3** db, int flags) {
  *db = nullptr;
  if (int rc = injected(SQLITE_NOMEM)) return rc;
  // The library's count of the memory it holds takes one lock of the whole
  // process for every allocation, so that connections of different threads
  // wait for each other; nothing here reads that count. Told before the
  // library starts (its first open), or not at all.
  static const int counted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)counted;
  return sqlite3_open_v2(path, db, flags, nullptr);
}

int prepareStatement(::sqlite3* db, const char* sql, int n, unsigned flags, ::sqlite3_stmt** stmt, const char** tail) {
  *stmt = nullptr;
  if (int rc = injected(SQLITE_NOMEM)) return rc;
  rt::Waiting waiting;  // another connection may hold the file: the busy wait holds up no thread
  rt::mayBlock();
  return sqlite3_prepare_v3(db, sql, n, flags, stmt, tail);
}

// A step or a statement runs without the turn, under the lock of its
// connection: what it reads of the script's values is bound before.
int step(::sqlite3_stmt* st) {
  if (int rc = injected(SQLITE_IOERR)) return rc;
  rt::Waiting waiting;
  rt::mayBlock();
  return sqlite3_step(st);
}

int execute(::sqlite3* db, const char* sql) {
  if (int rc = injected(SQLITE_IOERR)) return rc;
  rt::Waiting waiting;
  rt::mayBlock();
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Text and BLOB values and column names are copied out of the library,
// which may run out of memory doing so: null then, as for real.
const void* valueData(::sqlite3_value* v, bool text) {
  if (injected(SQLITE_NOMEM)) return nullptr;
  return text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
}

[[noreturn]] void failOutOfMemory() {
  injectedCode = SQLITE_OK;
  fail(sqlite3_errstr(SQLITE_NOMEM));
}

const char* columnName(::sqlite3_stmt* st, int i) {
  if (injected(SQLITE_NOMEM)) return nullptr;
  return sqlite3_column_name(st, i);
}

int openBlob(::sqlite3* db, const char* table, const char* column, sqlite3_int64 row, ::sqlite3_blob** b) {
  *b = nullptr;
  if (int rc = injected(SQLITE_IOERR)) return rc;
  rt::Waiting waiting;
  rt::mayBlock();
  return sqlite3_blob_open(db, "main", table, column, row, 1, b);
}

// The handle is closed whatever the answer.
int closeBlob(::sqlite3_blob* b) {
  int rc = injected(SQLITE_IOERR);
  int closed = sqlite3_blob_close(b);
  return rc ? rc : closed;
}

using rt::arg;

// The first word of a statement, past blanks and comments.
std::string_view firstWord(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    char ch = sql[i];
    if (std::strchr(" \t\r\n\f\v", ch)) {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
    } else if (sql.compare(i, 2, "/*") == 0) {
      i = sql.find("*/", i + 2);
      if (i != std::string_view::npos) i += 2;
    } else {
      break;
    }
  }
  if (i >= sql.size()) return {};
  std::size_t end = i;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  return sql.substr(i, end - i);
}

// An INSERT, UPDATE, DELETE or REPLACE sets the count of changed rows when
// it ends, also to 0; other statements leave the count of an earlier one.
bool setsChangeCount(std::string_view sql) {
  std::string word(firstWord(sql));
  for (const char* dml : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
    if (sqlite3_stricmp(word.c_str(), dml) == 0) return true;
  return false;
}

// A BEGIN, or a SAVEPOINT outside a transaction, begins one.
bool mayBeginTransaction(std::string_view sql) {
  std::string word(firstWord(sql));
  return sqlite3_stricmp(word.c_str(), "BEGIN") == 0 || sqlite3_stricmp(word.c_str(), "SAVEPOINT") == 0;
}

// A prepared statement with the text it was prepared from, so that it can go
// back into its connection's cache without copying the text again. What it
// is made of is fixed by its text, so it is read once.
struct Statement {
  Statement(::sqlite3_stmt* s, std::string_view text)
      : stmt(s),
        sql(text),
        slots(s ? sqlite3_bind_parameter_count(s) : 0),
        hasColumns(s && sqlite3_column_count(s) > 0),
        setsChanges(setsChangeCount(text)),
        mayBegin(mayBeginTransaction(text)) {}
  ~Statement() { sqlite3_finalize(stmt); }
  ::sqlite3_stmt* stmt;
  std::string sql;
  int slots;  // placeholders
  bool hasColumns;  // a query, or a change with RETURNING
  bool setsChanges;
  bool mayBegin;  // a transaction
  // Values stay bound across reuse until they would hold much memory:
  // clearing them every time costs as much as binding again.
  std::size_t boundBytes = 0;
  bool bound = false;
};
using StatementPtr = std::unique_ptr<Statement>;

void clearBindings(Statement& s) {
  sqlite3_clear_bindings(s.stmt);
  s.boundBytes = 0;
  s.bound = false;
}

// Callers repeat the same few statements (inserts in a loop, the count and
// page queries of paged reads), so finished statements are kept for reuse.
constexpr std::size_t IDLE_STATEMENTS = 32;
// A kept statement lets go of the values bound to it beyond this size.
constexpr std::size_t KEEP_BOUND_BYTES = 4096;

class Database final : public rt::Object {
 public:
  explicit Database(::sqlite3* db) : db_(db) {}
  ~Database() override { closeNow(); }
  std::string toString() const override { return "SqliteDatabase"; }

  // Every call on the connection and on its statements and BLOBs is made
  // under this lock, so SQLite's own per-call locking is left off; it also
  // keeps the last error message tied to the failing call.
  std::recursive_mutex mutex;

  ::sqlite3* open() const {
    if (!db_) fail("Database is closed");
    return db_;
  }
  ::sqlite3* handleOrNull() const { return db_; }
  std::string lastError() const { return errorMessage(db_); }

  // After a statement that may begin a transaction, run while none was open
  // and changes stood at changesBefore.
  void noteBegin(sqlite3_int64 changesBefore) {
    if (!db_ || sqlite3_get_autocommit(db_)) return;
    changesAtBegin = changesBefore;
    ++transactions;
  }
  sqlite3_int64 changesAtBegin = 0;  // of the transaction open, or begun last
  long transactions = 0;  // begun so far

  StatementPtr prepare(std::string_view sql) {
    // A loop runs one statement over and over: the one finished last.
    if (last_ && last_->sql == sql) [[likely]]
      return std::move(last_);
    return prepareKept(sql);
  }

 private:
  // Another statement kept, the newest first, or a new one.
  [[gnu::noinline]] StatementPtr prepareKept(std::string_view sql) {
    for (std::size_t i = idle_.size(); i-- > 0;) {
      if (idle_[i]->sql == sql) {
        StatementPtr s = std::move(idle_[i]);
        idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(i));
        return s;
      }
    }
    return prepareNew(sql);
  }

  // Out of the way of a loop's statements, which come from the cache.
  [[gnu::noinline]] StatementPtr prepareNew(std::string_view sql) {
    ::sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sql.size() > static_cast<std::size_t>(INT32_MAX)) fail("SQL text too long");
    int rc = prepareStatement(open(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      fail(lastError());
    }
    auto s = std::make_unique<Statement>(stmt, sql);
    const char* end = sql.data() + sql.size();
    if (tail && !onlyCommentsFollow(tail, end)) {
      while (tail < end && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
      fail("More than one statement in one request: " + std::string(tail, end));
    }
    return s;
  }

 public:
  // Makes a finished statement reusable, or drops it.
  void recycle(StatementPtr s) {
    if (!s || !s->stmt) return;
    sqlite3_reset(s->stmt);
    if (s->boundBytes > KEEP_BOUND_BYTES) clearBindings(*s);
    if (!db_) return;  // closed meanwhile: finalise
    if (last_) keep(std::move(last_));
    last_ = std::move(s);
  }

  void closeNow() {
    if (!db_) return;
    last_.reset();
    idle_.clear();
    // Results and BLOBs still open keep the file until they are released.
    std::lock_guard handle(handleMutex_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // Without the lock of the calls, which the running statement holds: the
  // handle's own keeps a close from coming in between.
  void interrupt() {
    std::lock_guard handle(handleMutex_);
    if (db_) sqlite3_interrupt(db_);
  }

 private:
  // A failure to tell (out of memory) is that failure, not a second statement.
  bool onlyCommentsFollow(const char* tail, const char* end) {
    while (tail < end && std::strchr(" \t\r\n\f\v;", *tail)) ++tail;
    if (tail == end) return true;
    ::sqlite3_stmt* next = nullptr;
    int rc = prepareStatement(db_, tail, static_cast<int>(end - tail), 0, &next, nullptr);
    sqlite3_finalize(next);
    if (rc != SQLITE_OK && rc != SQLITE_ERROR) fail(lastError());
    return rc == SQLITE_OK && next == nullptr;
  }

  // The statement before last joins the others kept, oldest first.
  [[gnu::noinline]] void keep(StatementPtr s) {
    idle_.push_back(std::move(s));
    if (idle_.size() >= IDLE_STATEMENTS) idle_.erase(idle_.begin());
  }

  ::sqlite3* db_;
  std::mutex handleMutex_;  // a close against an interrupt from another thread
  StatementPtr last_;  // the statement finished last
  std::vector<StatementPtr> idle_;  // those before it
};

using DatabasePtr = std::shared_ptr<Database>;

class Result final : public rt::Object {
 public:
  explicit Result(DatabasePtr db) : db(std::move(db)) {}
  ~Result() override {
    if (!statement) return;
    auto lock = rt::lockWaiting(db->mutex);
    db->recycle(std::move(statement));
  }
  std::string toString() const override { return "SqliteResult"; }

  // With a row, the statement stands on it and it has not been handed out yet.
  void start(StatementPtr s, bool row) {
    ::sqlite3_stmt* st = s->stmt;
    nfields = sqlite3_column_count(st);
    names.resize(nfields);
    asBytes.resize(nfields);
    for (int i = 0; i < nfields; ++i) {
      const char* name = columnName(st, i);
      if (!name) fail(errorMessage(db->open()));
      names[i] = name;
      const char* type = sqlite3_column_decltype(st, i);
      asBytes[i] = type && sqlite3_stricmp(type, "BLOB") == 0;
      for (int j = 0; j < i; ++j)
        if (names[j] == names[i]) distinctNames = false;
    }
    last.resize(nfields);
    if (row) {
      statement = std::move(s);
    } else {
      db->recycle(std::move(s));
    }
  }

  DatabasePtr db;
  StatementPtr statement;  // held while rows remain
  int nfields = 0;
  std::vector<std::string> names;
  std::vector<char> asBytes;  // columns declared BLOB
  bool distinctNames = true;  // else a later column replaces an earlier field
  std::vector<rt::Dynamic> last;  // the row fetched last
  std::string pendingError;  // a failure met while stepping ahead
  // The row handed out last, as its record and as the value handed out.
  // Once its holders have let it go, the next row is read into it: a row
  // then costs no record of its own.
  std::shared_ptr<rt::Record> spare;
  rt::Dynamic spareValue;

  // The spare row when nobody else holds it and it still has the fields it
  // was made with, this result's.
  rt::Record* reusableRow() {
    // spare and spareValue hold it.
    if (!spare || spare.use_count() != 2) return nullptr;
    // Whoever dropped it last did so before this point: its reads are over.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (spare->nameChanges() != 0) return nullptr;
    return spare.get();
  }
  void keepSpare(std::shared_ptr<rt::Record> row) {
    spareValue = rt::Dynamic::fromObject(row);
    spare = std::move(row);
  }
};

class Blob final : public rt::Object {
 public:
  Blob(DatabasePtr db, ::sqlite3_blob* b) : db(std::move(db)), blob(b) {}
  ~Blob() override {
    auto lock = rt::lockWaiting(db->mutex);
    if (blob) sqlite3_blob_close(blob);
  }
  std::string toString() const override { return "SqliteBlob"; }

  DatabasePtr db;
  ::sqlite3_blob* blob;
};

// The handle classes are final, so a type test stands for a cast. The
// handle lives as long as the argument that holds it.
template <class T>
T* handle(const rt::Dynamic& v, const char* what) {
  const rt::ObjectPtr& o = v.asObject();
  if (!o || typeid(*o) != typeid(T)) fail(std::string("Not a ") + what + " handle");
  return static_cast<T*>(o.get());
}

// The result of a statement without result columns is only the number of
// rows it changed, so most writes allocate no result at all: such handles
// are numbers, and this gives nullptr for them.
Result* resultOf(const rt::Dynamic& v) { return v.isNumber() ? nullptr : handle<Result>(v, "result"); }

DatabasePtr shared(Database* db) { return std::static_pointer_cast<Database>(db->shared_from_this()); }

// Whole numbers only: sizes, offsets and row ids.
std::int64_t integerArg(const rt::Dynamic& v, const char* what) {
  if (v.isInt()) return v.asInt();
  double f = v.asFloat();
  if (v.isFloat() && std::floor(f) == f && std::fabs(f) < 9.0e15) return static_cast<std::int64_t>(f);
  fail(std::string(what) + " must be a whole number, not " + v.toString());
}

bool isCommit(std::string_view sql) {
  std::string word(firstWord(sql));
  return sqlite3_stricmp(word.c_str(), "COMMIT") == 0 || sqlite3_stricmp(word.c_str(), "END") == 0;
}

// The bytes of text or BLOB that binding v makes the statement keep.
std::size_t bindValue(::sqlite3_stmt* st, int i, const rt::Dynamic& v) {
  if (injected(SQLITE_NOMEM)) fail(errorMessage(sqlite3_db_handle(st)));
  int rc = SQLITE_OK;
  std::size_t held = 0;
  switch (v.kind()) {
    case rt::Kind::Null: rc = sqlite3_bind_null(st, i); break;
    case rt::Kind::Bool: rc = sqlite3_bind_int(st, i, v.asBool() ? 1 : 0); break;
    case rt::Kind::Int: rc = sqlite3_bind_int(st, i, v.asInt()); break;
    case rt::Kind::Float: rc = sqlite3_bind_double(st, i, v.asFloat()); break;
    case rt::Kind::String: {
      const std::string& s = v.asString();
      rc = sqlite3_bind_text64(st, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      held = s.size();
      break;
    }
    case rt::Kind::Bytes: {
      const auto& data = v.asBytes()->data;
      held = data.size();
      // An empty buffer has no address, and a null address would bind NULL.
      rc = data.empty() ? sqlite3_bind_zeroblob(st, i, 0)
                        : sqlite3_bind_blob64(st, i, data.data(), data.size(), SQLITE_TRANSIENT);
      break;
    }
    default:
      if (rt::Reflect::hasField(v, "zeroBlobSize")) {
        std::int64_t n = integerArg(v.get("zeroBlobSize"), "zeroBlobSize");
        if (n < 0) fail("zeroBlobSize must not be negative");
        rc = sqlite3_bind_zeroblob64(st, i, static_cast<sqlite3_uint64>(n));
      } else {
        std::string s = v.toString();
        rc = sqlite3_bind_text64(st, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        held = s.size();
      }
  }
  if (rc != SQLITE_OK) fail(errorMessage(sqlite3_db_handle(st)));
  return held;
}

// As bindValue for the value of the same kind, without making it. The
// kinds a loop of writes binds most are bound here, so that such a loop
// runs through little code beside the library's own.
std::size_t bindPlain(::sqlite3_stmt* st, int i, const PlainParam& p) {
  const rt::Dynamic* value = p.type == PlainParam::Value ? p.value : nullptr;
  if (value && !value->isInt() && !value->isFloat() && !value->isString()) return bindValue(st, i, *value);
  if (injected(SQLITE_NOMEM)) fail(errorMessage(sqlite3_db_handle(st)));
  int rc = SQLITE_OK;
  std::size_t held = 0;
  if (value) {
    if (value->isInt()) {
      rc = sqlite3_bind_int(st, i, value->asInt());
    } else if (value->isFloat()) {
      rc = sqlite3_bind_double(st, i, value->asFloat());
    } else {
      const std::string& s = value->asString();
      rc = sqlite3_bind_text64(st, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      held = s.size();
    }
  } else if (p.type == PlainParam::Text) {
    rc = sqlite3_bind_text64(st, i, p.text, p.length, SQLITE_TRANSIENT, SQLITE_UTF8);
    held = p.length;
  } else if (p.type == PlainParam::Bool) {
    rc = sqlite3_bind_int(st, i, p.flag ? 1 : 0);
  } else {
    // As the value made of the number: Int where it fits, but for -0.
    double v = p.number;
    auto whole = static_cast<std::int32_t>(v);
    bool isInt = v >= INT32_MIN && v <= INT32_MAX && whole == v && (whole != 0 || !std::signbit(v));
    rc = isInt ? sqlite3_bind_int(st, i, whole) : sqlite3_bind_double(st, i, v);
  }
  if (rc != SQLITE_OK) fail(errorMessage(sqlite3_db_handle(st)));
  return held;
}

// Placeholders without a value are null, also on a statement used before.
template <class Bind>
void bindEach(Statement& s, std::size_t given, Bind&& bind) {
  int slots = s.slots;
  if (given > static_cast<std::size_t>(slots))
    fail(std::to_string(given) + " parameters given for " + std::to_string(slots) + " placeholders");
  if (s.bound && given < static_cast<std::size_t>(slots)) clearBindings(s);
  for (std::size_t i = 0; i < given; ++i) {
    s.bound = true;
    s.boundBytes += bind(static_cast<int>(i) + 1, i);
  }
}

void bindParams(Statement& s, const rt::Dynamic& params) {
  rt::Array* a = params.isNull() ? nullptr : params.asArray();
  if (!a && !params.isNull()) fail("Parameters must be an array, not " + params.toString());
  bindEach(s, a ? a->items.size() : 0, [&](int slot, std::size_t i) { return bindValue(s.stmt, slot, a->items[i]); });
}

void bindParams(Statement& s, std::span<const rt::Dynamic> params) {
  bindEach(s, params.size(), [&](int slot, std::size_t i) { return bindValue(s.stmt, slot, params[i]); });
}

void bindParams(Statement& s, std::span<const PlainParam> params) {
  bindEach(s, params.size(), [&](int slot, std::size_t i) { return bindPlain(s.stmt, slot, params[i]); });
}

// The value is read once from the row and then only through its own
// accessors, which cost far less than a column call each; the database
// lock is held throughout.
rt::Dynamic columnValue(::sqlite3_value* v, bool asBytes) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return rt::Dynamic();
    case SQLITE_INTEGER:
      if (!asBytes) return rt::Dynamic(static_cast<std::int64_t>(sqlite3_value_int64(v)));
      break;
    case SQLITE_FLOAT:
      if (!asBytes) return rt::Dynamic(sqlite3_value_double(v));
      break;
    case SQLITE_TEXT:
      if (!asBytes) {
        // Text is never null but when the library runs out of memory.
        const char* text = static_cast<const char*>(valueData(v, true));
        if (!text) failOutOfMemory();
        return rt::Dynamic(std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(v))));
      }
      break;
    default: break;
  }
  const auto* p = static_cast<const std::uint8_t*>(valueData(v, false));
  std::size_t n = static_cast<std::size_t>(sqlite3_value_bytes(v));
  // An empty BLOB has no address; any other without one was not copied.
  if (!p && n > 0) failOutOfMemory();
  return rt::Dynamic::fromObject(std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(p, p + n)));
}

rt::Dynamic columnValue(::sqlite3_stmt* st, int i, bool asBytes) { return columnValue(sqlite3_column_value(st, i), asBytes); }

rt::Dynamic lastColumn(Result* r, const rt::Dynamic& column) {
  if (!r) return rt::Dynamic();
  int i = column.asInt();
  auto lock = rt::lockWaiting(r->db->mutex);
  return i >= 0 && static_cast<std::size_t>(i) < r->last.size() ? r->last[i] : rt::Dynamic();
}

double numberOf(const rt::Dynamic& v) {
  if (v.isNumber()) return v.asFloat();
  if (v.isBool()) return v.asBool() ? 1 : 0;
  if (v.isString()) return std::strtod(v.asString().c_str(), nullptr);
  return 0;
}

// Checks a copy of len bytes between data[pos..] and the BLOB at offset.
void checkBlobRange(const char* what, std::int64_t len, std::int64_t pos, std::int64_t offset, std::size_t dataSize,
                    int blobSize) {
  auto refuse = [&](const std::string& why) {
    fail(std::string("BLOB ") + what + " refused: " + why + " (length " + std::to_string(len) + ", position " +
         std::to_string(pos) + " in a buffer of " + std::to_string(dataSize) + ", offset " + std::to_string(offset) +
         " in a BLOB of " + std::to_string(blobSize) + ")");
  };
  if (len < 0 || pos < 0 || offset < 0) refuse("negative value");
  if (pos + len > static_cast<std::int64_t>(dataSize)) refuse("past the end of the buffer");
  if (offset + len > blobSize) refuse("past the end of the BLOB");
}

using BlobIo = int (*)(::sqlite3_blob*, std::uint8_t*, int, int);

rt::Dynamic blobCopy(rt::DynamicArgs a, const char* what, BlobIo io) {
  auto b = handle<Blob>(arg(a, 1), "BLOB");
  rt::Bytes* data = arg(a, 2).asBytes();
  if (!data) fail(std::string("BLOB ") + what + " needs a byte buffer");
  std::int64_t len = integerArg(arg(a, 3), "length");
  std::int64_t pos = integerArg(arg(a, 4), "position");
  std::int64_t offset = integerArg(arg(a, 5), "offset");
  auto lock = rt::lockWaiting(b->db->mutex);
  if (!b->blob) fail("BLOB is closed");
  checkBlobRange(what, len, pos, offset, data->data.size(), sqlite3_blob_bytes(b->blob));
  if (len == 0) return rt::Dynamic();
  int rc = injected(SQLITE_IOERR);
  if (rc == SQLITE_OK) rc = io(b->blob, data->data.data() + pos, static_cast<int>(len), static_cast<int>(offset));
  if (rc != SQLITE_OK) fail(b->db->lastError());
  return rt::Dynamic();
}

}  // namespace

rt::Dynamic connect(rt::DynamicArgs a) {
  const rt::Dynamic& path = arg(a, 0);
  if (!path.isString()) fail("Database path expected, not " + path.toString());
  const std::string& p = path.asString();
  if (p.find('\0') != std::string::npos) fail("Database path holds a NUL character");
  ::sqlite3* db = nullptr;
  int rc = openDatabase(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (rc != SQLITE_OK) {
    std::string message = db ? errorMessage(db) : sqlite3_errstr(rc);
    injectedCode = SQLITE_OK;
    sqlite3_close_v2(db);
    fail(message + ": " + p);
  }
  // Another connection to the same file (a Lua program's, say) may hold a lock for a moment.
  sqlite3_busy_timeout(db, 5000);
  return rt::Dynamic::fromObject(std::make_shared<Database>(db));
}

rt::Dynamic close(rt::DynamicArgs a) {
  auto db = handle<Database>(arg(a, 0), "database");
  auto lock = rt::lockWaiting(db->mutex);
  db->closeNow();
  return rt::Dynamic();
}

rt::Dynamic request(rt::DynamicArgs a) {
  const rt::Dynamic& sqlValue = arg(a, 1);
  if (!sqlValue.isString()) {
    handle<Database>(arg(a, 0), "database");
    fail("SQL text expected, not " + sqlValue.toString());
  }
  return request(arg(a, 0), sqlValue.asString(), arg(a, 2));
}

namespace {

// A COMMIT that fails, at whatever step, leaves no transaction open.
void endFailedCommit(::sqlite3* h, std::string_view sql) {
  if (isCommit(sql) && !sqlite3_get_autocommit(h)) execute(h, "ROLLBACK");
}

// A statement that could not be prepared or bound, called from the handler
// of that failure, which it throws on.
[[noreturn, gnu::cold, gnu::noinline]] void failBeforeStep(Database* db, ::sqlite3* h, StatementPtr s,
                                                            std::string_view sql) {
  db->recycle(std::move(s));
  endFailedCommit(h, sql);
  throw;
}

[[noreturn, gnu::cold, gnu::noinline]] void failStep(Database* db, ::sqlite3* h, StatementPtr s, std::string_view sql) {
  std::string message = db->lastError();
  db->recycle(std::move(s));
  endFailedCommit(h, sql);
  fail(message);
}

// The result of a statement with result columns, standing on its first row if any.
[[gnu::noinline]] rt::Dynamic startResult(Database* db, StatementPtr s, bool row) {
  auto result = std::make_shared<Result>(shared(db));
  result->start(std::move(s), row);
  return rt::Dynamic::fromObject(result);
}

// One statement, under the database's lock, which the caller holds. The
// path of a write is kept short: a loop of writes runs through little code
// beside the library's own.
template <class Params>
rt::Dynamic runHeld(Database* db, std::string_view sql, const Params& params) {
  ::sqlite3* h = db->open();
  StatementPtr s;
  try {
    s = db->prepare(sql);
    if (!s->stmt) [[unlikely]] return rt::Dynamic(0);  // nothing but comments
    bindParams(*s, params);
  } catch (...) {
    failBeforeStep(db, h, std::move(s), sql);
  }
  bool setsChanges = s->setsChanges;
  sqlite3_int64 changesBefore = setsChanges ? 0 : sqlite3_total_changes64(h);
  bool mayBegin = s->mayBegin && sqlite3_get_autocommit(h);
  int rc = step(s->stmt);
  if (mayBegin) [[unlikely]] db->noteBegin(changesBefore);
  if (rc == SQLITE_DONE && !s->hasColumns) [[likely]] {
    db->recycle(std::move(s));
    // sqlite3_changes still holds the count of an earlier statement after
    // one that changed nothing (DDL, BEGIN, ...).
    bool changed = setsChanges || sqlite3_total_changes64(h) != changesBefore;
    return rt::Dynamic(changed ? static_cast<std::int64_t>(sqlite3_changes64(h)) : std::int64_t(0));
  }
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return startResult(db, std::move(s), rc == SQLITE_ROW);
  failStep(db, h, std::move(s), sql);
}

template <class Params>
rt::Dynamic run(const rt::Dynamic& database, std::string_view sql, const Params& params) {
  auto db = handle<Database>(database, "database");
  auto lock = rt::lockWaiting(db->mutex);
  return runHeld(db, sql, params);
}

}  // namespace

rt::Dynamic request(const rt::Dynamic& database, std::string_view sql, const rt::Dynamic& params) {
  return run(database, sql, params);
}

rt::Dynamic request(const rt::Dynamic& database, std::string_view sql, std::span<const PlainParam> params) {
  return run(database, sql, params);
}

rt::Dynamic request(const rt::Dynamic& database, std::string_view sql, std::span<const rt::Dynamic> params) {
  return run(database, sql, params);
}

void interrupt(const rt::Dynamic& database) { handle<Database>(database, "database")->interrupt(); }

rt::Dynamic lastInsertId(rt::DynamicArgs a) {
  auto db = handle<Database>(arg(a, 0), "database");
  auto lock = rt::lockWaiting(db->mutex);
  return rt::Dynamic(static_cast<std::int64_t>(sqlite3_last_insert_rowid(db->open())));
}

OpenTransaction openTransaction(const rt::Dynamic& database) {
  auto db = handle<Database>(database, "database");
  auto lock = rt::lockWaiting(db->mutex);
  OpenTransaction t;
  ::sqlite3* h = db->handleOrNull();
  if (!h || sqlite3_get_autocommit(h)) return t;
  t.open = true;
  t.written = sqlite3_txn_state(h, nullptr) == SQLITE_TXN_WRITE;
  t.rowsChanged = sqlite3_total_changes64(h) - db->changesAtBegin;
  t.serial = db->transactions;
  return t;
}

namespace {

// The next row of r, under its database's lock, which the caller holds.
rt::Dynamic nextRow(Result* r) {
  if (!r->pendingError.empty()) {
    std::string message = std::move(r->pendingError);
    r->pendingError.clear();
    fail(message);
  }
  if (!r->statement) return rt::Dynamic();
  ::sqlite3_stmt* st = r->statement->stmt;
  rt::Dynamic out;
  if (rt::Record* row = r->distinctNames ? r->reusableRow() : nullptr) {
    for (int i = 0; i < r->nfields; ++i) {
      rt::Dynamic& value = row->valueAt(static_cast<std::size_t>(i));
      ::sqlite3_value* v = sqlite3_column_value(st, i);
      int type = sqlite3_value_type(v);
      if (type == SQLITE_INTEGER && !r->asBytes[i]) {
        value = rt::Dynamic(static_cast<std::int64_t>(sqlite3_value_int64(v)));
      } else if (type == SQLITE_TEXT && value.isString() && !r->asBytes[i]) {
        const char* data = static_cast<const char*>(valueData(v, true));
        if (!data) failOutOfMemory();
        std::string_view text(data, static_cast<std::size_t>(sqlite3_value_bytes(v)));
        // A text the row and `last` alone hold takes the new text in its box.
        if (value.rewriteSharedText(r->last[i], text)) continue;
        value = rt::Dynamic(text);
      } else {
        value = columnValue(v, r->asBytes[i]);
      }
      r->last[i] = value;
    }
    out = r->spareValue;
  } else if (r->distinctNames) {
    std::vector<rt::Record::Field> fields;
    fields.reserve(static_cast<std::size_t>(r->nfields));
    for (int i = 0; i < r->nfields; ++i) {
      fields.emplace_back(r->names[i], columnValue(st, i, r->asBytes[i]));
      r->last[i] = fields.back().second;
    }
    r->keepSpare(std::make_shared<rt::Record>(std::move(fields)));
    out = r->spareValue;
  } else {
    auto row = std::make_shared<rt::Record>();
    for (int i = 0; i < r->nfields; ++i) {
      r->last[i] = columnValue(st, i, r->asBytes[i]);
      row->set(r->names[i], r->last[i]);
    }
    out = rt::Dynamic::fromObject(std::move(row));
  }
  // Step ahead, so that the statement is reset as soon as the last row is out.
  int rc = step(st);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) r->pendingError = r->db->lastError();
    r->db->recycle(std::move(r->statement));
  }
  return out;
}

}  // namespace

rt::Dynamic resultNext(rt::DynamicArgs a) {
  Result* r = resultOf(arg(a, 0));
  if (!r) return rt::Dynamic();
  // Closing a shared connection releases results that other threads may be reading.
  auto lock = rt::lockWaiting(r->db->mutex);
  return nextRow(r);
}

rt::Dynamic resultGetLength(rt::DynamicArgs a) {
  const rt::Dynamic& h = arg(a, 0);
  return resultOf(h) ? rt::Dynamic(0) : h;
}

rt::Dynamic resultGetNFields(rt::DynamicArgs a) {
  Result* r = resultOf(arg(a, 0));
  return rt::Dynamic(r ? r->nfields : 0);
}

rt::Dynamic resultGet(rt::DynamicArgs a) { return lastColumn(resultOf(arg(a, 0)), arg(a, 1)); }

rt::Dynamic resultGetInt(rt::DynamicArgs a) {
  rt::Dynamic v = lastColumn(resultOf(arg(a, 0)), arg(a, 1));
  if (v.isInt()) return v;
  return rt::Dynamic(rt::Std::toInt(numberOf(v)));
}

rt::Dynamic resultGetFloat(rt::DynamicArgs a) {
  double f = numberOf(lastColumn(resultOf(arg(a, 0)), arg(a, 1)));
  return rt::Dynamic(f == f ? f : 0.0);
}

rt::Dynamic releaseResult(rt::DynamicArgs a) {
  Result* r = resultOf(arg(a, 0));
  if (!r) return rt::Dynamic();
  auto lock = rt::lockWaiting(r->db->mutex);
  r->db->recycle(std::move(r->statement));
  r->last.clear();
  r->spare.reset();
  r->spareValue = rt::Dynamic();
  r->pendingError.clear();
  return rt::Dynamic();
}

std::shared_ptr<std::recursive_mutex> resultLock(const rt::Dynamic& result) {
  const rt::ObjectPtr& o = result.asObject();
  if (!o || typeid(*o) != typeid(Result)) return nullptr;
  const DatabasePtr& db = static_cast<Result&>(*o).db;
  return std::shared_ptr<std::recursive_mutex>(db, &db->mutex);
}

std::shared_ptr<std::recursive_mutex> databaseLock(const rt::Dynamic& database) {
  const rt::ObjectPtr& o = database.asObject();
  if (!o || typeid(*o) != typeid(Database)) return nullptr;
  return std::shared_ptr<std::recursive_mutex>(o, &static_cast<Database&>(*o).mutex);
}

namespace held {

// The handles' classes are checked by databaseLock and resultLock.
Database* database(const rt::Object* o) { return static_cast<Database*>(const_cast<rt::Object*>(o)); }

rt::Dynamic request(const rt::Object* db, std::string_view sql, std::span<const PlainParam> params) {
  return runHeld(database(db), sql, params);
}

rt::Dynamic request(const rt::Object* db, std::string_view sql, const rt::Dynamic& params) {
  return runHeld(database(db), sql, params);
}

rt::Dynamic resultNext(const rt::Object* result) {
  return nextRow(static_cast<Result*>(const_cast<rt::Object*>(result)));
}

}  // namespace held

rt::Dynamic blobOpen(rt::DynamicArgs a) {
  auto db = handle<Database>(arg(a, 0), "database");
  const rt::Dynamic& table = arg(a, 1);
  const rt::Dynamic& column = arg(a, 2);
  if (!table.isString() || !column.isString()) fail("BLOB open needs a table and a column name");
  std::int64_t row = integerArg(arg(a, 3), "row id");
  auto lock = rt::lockWaiting(db->mutex);
  ::sqlite3_blob* b = nullptr;
  int rc = openBlob(db->open(), table.asString().c_str(), column.asString().c_str(), row, &b);
  if (rc != SQLITE_OK) {
    std::string message = db->lastError();
    sqlite3_blob_close(b);
    fail(message);
  }
  return rt::Dynamic::fromObject(std::make_shared<Blob>(shared(db), b));
}

rt::Dynamic blobSize(rt::DynamicArgs a) {
  auto b = handle<Blob>(arg(a, 0), "BLOB");
  auto lock = rt::lockWaiting(b->db->mutex);
  if (!b->blob) fail("BLOB is closed");
  return rt::Dynamic(sqlite3_blob_bytes(b->blob));
}

rt::Dynamic blobClose(rt::DynamicArgs a) {
  auto b = handle<Blob>(arg(a, 1), "BLOB");
  auto lock = rt::lockWaiting(b->db->mutex);
  if (!b->blob) return rt::Dynamic();
  // The handle is closed whatever the result says.
  int rc = closeBlob(b->blob);
  b->blob = nullptr;
  if (rc != SQLITE_OK) fail(b->db->lastError());
  return rt::Dynamic();
}

rt::Dynamic blobWrite(rt::DynamicArgs a) {
  return blobCopy(a, "write", [](::sqlite3_blob* b, std::uint8_t* p, int n, int offset) {
    return sqlite3_blob_write(b, p, n, offset);
  });
}

rt::Dynamic blobRead(rt::DynamicArgs a) {
  return blobCopy(a, "read", [](::sqlite3_blob* b, std::uint8_t* p, int n, int offset) {
    return sqlite3_blob_read(b, p, n, offset);
  });
}

namespace {

const native::ModuleRegistrar registrar([] {
  struct Entry {
    const char* name;
    int argc;
    rt::Dynamic (*fn)(rt::DynamicArgs);
  };
  static const Entry entries[] = {
      {"sqlite_connect", 1, connect},
      {"sqlite_close", 1, close},
      {"sqlite_request", 3, request},
      {"sqlite_last_insert_id", 1, lastInsertId},
      {"sqlite_result_next", 1, resultNext},
      {"sqlite_result_get_length", 1, resultGetLength},
      {"sqlite_result_get_nfields", 1, resultGetNFields},
      {"sqlite_result_get", 2, resultGet},
      {"sqlite_result_get_int", 2, resultGetInt},
      {"sqlite_result_get_float", 2, resultGetFloat},
      {"sqlite_release_result", 1, releaseResult},
      {"sqlite_blob_open", 4, blobOpen},
      {"sqlite_blob_size", 1, blobSize},
      {"sqlite_blob_close", 2, blobClose},
      {"sqlite_blob_write", native::ANY_ARGS, blobWrite},
      {"sqlite_blob_read", native::ANY_ARGS, blobRead},
  };
  for (const Entry& e : entries) native::definePrimitive(MODULE, e.name, e.argc, e.fn);
});

}  // namespace

namespace faults {

void failCall(long n) {
  faultsOn.store(false, std::memory_order_relaxed);
  faultCalls.store(0, std::memory_order_relaxed);
  faultTarget.store(n, std::memory_order_relaxed);
  faultFired.store(false, std::memory_order_relaxed);
  injectedCode = SQLITE_OK;
  faultsOn.store(true, std::memory_order_seq_cst);
}

void off() {
  faultsOn.store(false, std::memory_order_seq_cst);
  injectedCode = SQLITE_OK;
}

long calls() { return faultCalls.load(std::memory_order_relaxed); }

bool fired() { return faultFired.load(std::memory_order_relaxed); }

}  // namespace faults

}  // namespace native::sqlite
