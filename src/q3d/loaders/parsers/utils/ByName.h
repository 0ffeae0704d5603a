#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "q3d/library/assets/NamedAssetBase.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"

namespace q3d::loaders::parsers::utils {

// Objects of the animation classes, made and used by name, so that the
// parsers build without them and produce animation data wherever the
// program links them.
struct ByName {
  // A new object of the class, or null when the program has no such class.
  static rt::Dynamic make(std::string_view className, std::initializer_list<rt::Dynamic> args = {}) {
    const rt::ClassInfo* c = rt::ClassInfo::byName(className);
    if (!c || !c->canCreate()) return rt::Dynamic();
    std::vector<rt::Dynamic> a(args);
    return rt::Type::createInstance(*c, a);
  }
  static rt::Dynamic call(const rt::Dynamic& o, std::string_view method, std::initializer_list<rt::Dynamic> args = {}) {
    std::vector<rt::Dynamic> a(args);
    return rt::Reflect::callMethod(o, rt::Reflect::field(o, method), a);
  }
  static void set(const rt::Dynamic& o, std::string_view name, const rt::Dynamic& value) {
    rt::Reflect::setProperty(o, name, value);
  }
  static library::assets::NamedAssetBasePtr asset(const rt::Dynamic& o) {
    return o.as<library::assets::NamedAssetBase>();
  }
};

}  // namespace q3d::loaders::parsers::utils
