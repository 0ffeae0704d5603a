#pragma once

// Lists that scripts hand to methods, read one way for every method that
// reads numbers from a list or fills one: a list is an Array (a script's
// table) or a List; a number in it is a number, or a text that is wholly a
// number as a script's arithmetic reads it. Anything else raises an error
// that names the method, the argument and the item, in the words of a Lua
// argument error.

#include <cstddef>
#include <string_view>
#include <vector>

#include "rt/Array.h"
#include "rt/Dynamic.h"

namespace rt {

// The numbers of argument `index` (from 0) of `method`.
std::vector<double> numbersArg(DynamicArgs args, std::size_t index, std::string_view method);

// The list argument `index` of `method` fills: an Array (a List reaches a
// filling method as one, see Member::fillsArgs).
Array& filledListArg(DynamicArgs args, std::size_t index, std::string_view method);

}  // namespace rt
