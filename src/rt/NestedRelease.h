#pragma once

#include <vector>

#include "rt/Dynamic.h"

namespace rt {

class Array;
class Record;

// Arrays and records free the containers they alone hold without
// recursion, so that dropping a long chain (a linked list of records, say)
// cannot overflow the stack, and without allocating, so that a tree dropped
// because memory ran out (a parse that failed) can always be freed.
class NestedRelease {
 public:
  // Empties the items of an array, or the fields of a record, being
  // destroyed, and every container that only they hold.
  static void release(std::vector<Dynamic>& items) noexcept;
  static void release(Record& record) noexcept;

 private:
  template <class PopOwn>
  static void drain(PopOwn popOwn) noexcept;
};

}  // namespace rt
