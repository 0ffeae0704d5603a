#include "q3d/loaders/parsers/Parsers.h"

#include "q3d/loaders/misc/SingleFileLoader.h"

namespace q3d::loaders::parsers {

std::vector<ParserClass>& Parsers::allBundled() {
  static std::vector<ParserClass> list = [] {
    std::vector<ParserClass> classes;
    for (const char* name : {"q3d.loaders.parsers.OBJParser", "q3d.loaders.parsers.MD2Parser",
                             "q3d.loaders.parsers.MD5AnimParser", "q3d.loaders.parsers.MD5MeshParser"})
      if (ParserClass c = rt::ClassInfo::byName(name)) classes.push_back(c);
    return classes;
  }();
  return list;
}

void Parsers::enableAllBundled() { misc::SingleFileLoader::enableParsers(allBundled()); }

QN_REGISTER_CLASS(Parsers, "q3d.loaders.parsers.Parsers", rt::Object) {
  c.staticProp("ALL_BUNDLED", &Parsers::get_ALL_BUNDLED, &Parsers::set_ALL_BUNDLED);
  c.staticMethod("enableAllBundled", &Parsers::enableAllBundled);
}

}  // namespace q3d::loaders::parsers
