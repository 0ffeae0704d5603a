/*
 * Turns script arguments into C++ data or throws an Error. Both readers treat a missing argument
 * as null, so it is reported as "nil", and both word their failures through kindOf and
 * badArgument. Numbers are copied out, while a list to fill is returned by reference.
 */
#include "rt/ListArgs.h"

#include <string>

#include "rt/Error.h"
#include "rt/List.h"
#include "rt/NumberText.h"
#include "rt/Record.h"

namespace rt {

namespace {

// A value as a Lua argument error names it.
std::string kindOf(const Dynamic& v) {
  if (v.isNull()) return "nil";
  if (v.isBool()) return "boolean";
  if (v.isNumber()) return "number";
  if (v.isString()) {
    const std::string& text = v.asString();
    std::string out = "string \"";
    // Counts bytes: a text of 41 shows its first 40 and then "...".
    out.append(text, 0, 40);
    if (text.size() > 40) out += "...";
    out += '"';
    return out;
  }
  if (v.isArray()) return "table";
  if (auto r = v.as<Record>()) {
    // The key that keeps the table from being a list: the first that is no item number.
    for (const auto& [key, item] : r->entries())
      if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return "table with the key '" + key + "'";
    return "table with gaps";
  }
  if (v.as<List>()) return "List";
  return "object";
}

// Never returns, so callers need no path after it; index 0 is reported as "#1".
[[noreturn]] void badArgument(std::size_t index, std::string_view method, const std::string& what) {
  throw Error("bad argument #" + std::to_string(index + 1) + " to '" + std::string(method) + "' (" + what + ")");
}

}  // namespace

std::vector<double> numbersArg(DynamicArgs args, std::size_t index, std::string_view method) {
  const Dynamic value = index < args.size() ? args[index] : Dynamic();
  std::vector<double> out;
  std::size_t item = 0;
  const bool isList = forEachItem(value, [&](const Dynamic& v) {
    // Counted before the checks, so a bad third item is named "item 3".
    ++item;
    if (v.isNumber()) {
      out.push_back(v.asFloat());
      return;
    }
    if (v.isString())
      if (auto n = NumberText::parseWholeNumber(v.asString())) {
        out.push_back(*n);
        return;
      }
    badArgument(index, method, "number expected at item " + std::to_string(item) + ", got " + kindOf(v));
  });
  // An empty list passes and gives an empty vector.
  if (!isList) badArgument(index, method, "list of numbers expected, got " + kindOf(value));
  return out;
}

Array& filledListArg(DynamicArgs args, std::size_t index, std::string_view method) {
  const Dynamic value = index < args.size() ? args[index] : Dynamic();
  Array* list = value.asArray();
  if (!list) badArgument(index, method, "list expected, got " + kindOf(value));
  // The reference outlives the local `value`, so the caller's argument must keep the array alive
  // while it is filled.
  return *list;
}

}  // namespace rt
