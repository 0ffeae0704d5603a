#pragma once

#include <vector>

#include "rt/Dynamic.h"

namespace rt {

// Arrays and records free the containers they alone hold through a list
// rather than by recursion, so that dropping a long chain (a linked list of
// records, say) cannot overflow the stack.
class NestedRelease {
 public:
  // Moves v into pending when it is the last reference to an array or record.
  static void take(Dynamic& v, std::vector<Dynamic>& pending);
  // Frees everything in pending, taking their own items in turn.
  static void drain(std::vector<Dynamic>& pending);
};

}  // namespace rt
