#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "db/Param.h"
#include "db/ResultSet.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace db {

// What the SQL helpers need of a database connection.
class Connection : public rt::Object {
  QN_OBJECT(Connection)
 public:
  // Runs one statement; params (an array or null) are bound to its "?"
  // placeholders by position, never written into the text.
  virtual std::shared_ptr<ResultSet> request(const std::string& sql, const rt::Dynamic& params = rt::Dynamic()) = 0;
  // The same with the values listed in place: conn->request(sql, {id, name}).
  // Here, so that a caller's literal text costs no count of its length.
  std::shared_ptr<ResultSet> request(const std::string& sql, std::initializer_list<Param> params) {
    return requestValues(sql, std::span<const Param>(params.begin(), params.size()));
  }
  std::shared_ptr<ResultSet> request(const char* sql, std::initializer_list<Param> params) {
    return requestValues(sql, std::span<const Param>(params.begin(), params.size()));
  }
  // What both run: by default request over an array of the values.
  virtual std::shared_ptr<ResultSet> requestValues(std::string_view sql, std::span<const Param> params);
  virtual void close() = 0;
  virtual std::string escape(const std::string& s) = 0;
  virtual std::string quote(const std::string& s) = 0;
  // Appends the SQL form of value.
  virtual void addValue(std::string& buffer, const rt::Dynamic& value) = 0;
  virtual int lastInsertId() = 0;
  virtual std::string dbName() = 0;
  virtual void startTransaction() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

// Where a transaction of inTransaction failed.
enum class TransactionStep { begin, statements, commit };
using TransactionFailure = std::function<void(TransactionStep, const std::exception_ptr&)>;

// Runs body between "BEGIN TRANSACTION" and "COMMIT" as plain requests;
// true when it was committed. A BEGIN that fails opened nothing: nothing is
// rolled back then, since a transaction already open is someone else's, and
// body does not run. A failure of body or of the COMMIT is rolled back. Each
// failure goes to onFailure, after the rollback; without one it is thrown
// on unchanged.
bool inTransaction(Connection& c, const std::function<void()>& body, const TransactionFailure& onFailure = nullptr);

}  // namespace db
