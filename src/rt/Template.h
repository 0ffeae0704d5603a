#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

// Text templates with placeholders between two pairs of colons:
//   ::expr::                       the value's text ("null" for a missing one)
//   ::if expr:: ::elseif expr:: ::else:: ::end::
//   ::foreach expr:: ... ::end::   once per item of an array (none for null);
//                                  inside, names are looked up in the item
//                                  first, and ::__current__:: is the item
// Expressions: dotted paths into the context (records, program objects;
// "length" of arrays and strings), numbers, 'text' or "text", true, false,
// null, parentheses, ! - * / % + (text joins when either side is text),
// == != < <= > >=, && ||. Only null and false count as false.
//
// A pair of colons starts a placeholder only when what follows up to the next
// pair is a plausible expression (no line break, no braces or semicolons), so
// ordinary text, "a::before" in a style sheet included, comes out unchanged;
// so does a pair of colons followed by a blank.
// A malformed template throws an rt::Error naming the line and column when it
// is made; a value that cannot be iterated throws when it is executed.
class Template : public Object {
  QN_OBJECT(Template)
 public:
  explicit Template(std::string_view text);
  ~Template() override;

  std::string execute(const Dynamic& context) const;

  struct Node;

 private:
  std::vector<Node> nodes_;
};

}  // namespace rt
