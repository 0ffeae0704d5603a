#pragma once

#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace db {

// The rows of a query, one at a time, or the number of rows a changing
// statement touched. Rows are records keyed by column name.
class ResultSet : public rt::Object {
  QN_OBJECT(ResultSet)
 public:
  virtual int get_nfields() = 0;
  virtual int get_length() = 0;
  virtual bool hasNext() = 0;
  // The next row, or null after the last.
  virtual rt::Dynamic next() = 0;
  // Every row not yet handed out.
  virtual std::vector<rt::Dynamic> results() = 0;
  // Columns of the row fetched last, counted from 0.
  virtual rt::Dynamic getResult(int column) = 0;  // text, or null
  virtual int getIntResult(int column) = 0;
  virtual double getFloatResult(int column) = 0;
};

}  // namespace db
