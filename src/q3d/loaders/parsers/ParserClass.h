#pragma once

#include <string>
#include <vector>

#include "rt/Bind.h"
#include "rt/ClassInfo.h"

namespace q3d::loaders::parsers {

// A parser class as the loaders' registry holds it: the class record, whose
// statics supportsType and supportsData are found by name and which makes
// parsers without arguments.
using ParserClass = const rt::ClassInfo*;

// Whether the class can serve in the registry (a parser class with both tests).
bool isParserClass(ParserClass c);
// The class's static test `test` (supportsType or supportsData) on one value.
bool parserClassAccepts(ParserClass c, const char* test, const rt::Dynamic& value);

}  // namespace q3d::loaders::parsers

namespace rt {

// Class values and their records: scripts hand parser classes as class values.
template <>
struct Conv<const ClassInfo*> {
  static const ClassInfo* from(const Dynamic& d) { return d.isClass() ? d.asClass() : nullptr; }
  static Dynamic to(const ClassInfo* c) { return c ? c->value() : Dynamic(); }
};

}  // namespace rt
