#include "db/Connection.h"

#include "rt/Array.h"
#include "rt/Bind.h"

namespace db {

std::shared_ptr<ResultSet> Connection::requestValues(std::string_view sql, std::span<const Param> params) {
  // Statements in a loop would otherwise allocate a new array every time;
  // the values are copied into the statement, so one array per thread does.
  thread_local std::shared_ptr<rt::Array> reusable = std::make_shared<rt::Array>();
  thread_local bool inUse = false;
  std::shared_ptr<rt::Array> array = inUse ? std::make_shared<rt::Array>() : reusable;
  bool mine = !inUse;
  inUse = true;
  struct Release {
    rt::Array& a;
    bool& flag;
    bool mine;
    ~Release() {
      a.items.clear();
      if (mine) flag = false;
    }
  } release{*array, inUse, mine};
  array->items.reserve(params.size());
  for (const Param& p : params) array->items.push_back(p.toDynamic());
  return request(std::string(sql), rt::Dynamic::fromObject(array));
}

// Known by name so that scripts can test for it; the members live on the
// implementing classes.
QN_REGISTER_CLASS(Connection, "Connection", rt::Object) {}

bool inTransaction(Connection& c, const std::function<void()>& body, const TransactionFailure& onFailure) {
  auto fail = [&](TransactionStep step, const std::exception_ptr& error) {
    if (step != TransactionStep::begin) {
      // The error to report is the first one; SQLite may have ended the
      // transaction itself already.
      try {
        c.request("ROLLBACK");
      } catch (...) {
      }
    }
    if (!onFailure) std::rethrow_exception(error);
    onFailure(step, error);
    return false;
  };
  TransactionStep step = TransactionStep::begin;
  try {
    c.request("BEGIN TRANSACTION");
    step = TransactionStep::statements;
    body();
    step = TransactionStep::commit;
    c.request("COMMIT");
  } catch (...) {
    return fail(step, std::current_exception());
  }
  return true;
}

}  // namespace db
