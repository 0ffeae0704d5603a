/*
 * Keeps one shared, replaceable list of parser classes and hands its current contents to the
 * single-file loader on request.
 */
#include "q3d/loaders/parsers/Parsers.h"

#include "q3d/loaders/misc/SingleFileLoader.h"
#include "q3d/loaders/parsers/MD2Parser.h"
#include "q3d/loaders/parsers/MD5AnimParser.h"
#include "q3d/loaders/parsers/MD5MeshParser.h"
#include "q3d/loaders/parsers/OBJParser.h"

namespace q3d::loaders::parsers {

std::vector<ParserClass>& Parsers::allBundled() {
  // Built on the first call, so it does not depend on the set-up order of static objects
  // elsewhere; set_ALL_BUNDLED assigns through the returned reference.
  static std::vector<ParserClass> list = {&OBJParser::staticClass(), &MD2Parser::staticClass(),
                                          &MD5AnimParser::staticClass(), &MD5MeshParser::staticClass()};
  return list;
}

void Parsers::enableAllBundled() { misc::SingleFileLoader::enableParsers(allBundled()); }

QN_REGISTER_CLASS(Parsers, "q3d.loaders.parsers.Parsers", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticProp("ALL_BUNDLED", &Parsers::get_ALL_BUNDLED, &Parsers::set_ALL_BUNDLED);
  c.staticMethod("enableAllBundled", &Parsers::enableAllBundled);
}

}  // namespace q3d::loaders::parsers
