/*
 * Judges a class by its record alone and runs its static tests by name, so no parser object has to
 * be made to find out whether it fits some input.
 */
#include "q3d/loaders/parsers/ParserClass.h"

#include "q3d/loaders/parsers/ParserBase.h"

namespace q3d::loaders::parsers {

bool isParserClass(ParserClass c) {
  return c && c->isSubclassOf(ParserBase::staticClass()) && c->canCreate() && c->findStatic("supportsType") &&
         c->findStatic("supportsData");
}

bool parserClassAccepts(ParserClass c, const char* test, const rt::Dynamic& value) {
  const rt::Member* m = c->findStatic(test);
  if (!m || !m->invoke) return false;
  rt::Dynamic args[] = {value};
  return m->invoke(nullptr, args).asBool();
}

}  // namespace q3d::loaders::parsers
