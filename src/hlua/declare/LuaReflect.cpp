/*
 * Gives scripts reflection by name and access to the Lua compiler. LuaReflect returns the
 * registered facility class beside a stricter callMethod, which takes a method's name and raises
 * the null-reference error when it can't be found. LuaTool ties its one function to a session,
 * whose engine is looked up on each call.
 */
#include "hlua/declare/LuaReflect.h"

#include <string>
#include <vector>

#include "hlua/LuaInstance.h"
#include "hlua/LuaLib.h"
#include "hlua/declare/LuaArgs.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {
namespace {

// The reflection facility as a class whose statics scripts reach by name.
struct ReflectFacility {
  // Defined by the registration macro below.
  static const rt::ClassInfo& staticClass();
};

}  // namespace

QN_REGISTER_CLASS(ReflectFacility, "Reflect", rt::Object) {
  using rt::Reflect;
  c.staticMethod("hasField", &Reflect::hasField);
  c.staticMethod("field", &Reflect::field);
  c.staticMethod("setField", &Reflect::setField);
  c.staticMethod("getProperty", &Reflect::getProperty);
  c.staticMethod("setProperty", &Reflect::setProperty);
  // Unlike the stricter function further down, this one takes the method itself as its second
  // argument, not its name.
  c.staticFn("callMethod", 3, [](rt::DynamicArgs a) {
    rt::Array* list = args::list(a, 2);
    // The items are copied, so a method that changes the script's list does not disturb its own
    // arguments. No list means no arguments.
    std::vector<rt::Dynamic> given = list ? list->items : std::vector<rt::Dynamic>();
    return Reflect::callMethod(args::at(a, 0), args::at(a, 1), given);
  });
  c.staticMethod("fields", &Reflect::fields);
  c.staticMethod("isFunction", &Reflect::isFunction);
  c.staticMethod("compare", &Reflect::compare);
  c.staticMethod("compareMethods", &Reflect::compareMethods);
  c.staticMethod("isObject", &Reflect::isObject);
  c.staticMethod("isEnumValue", &Reflect::isEnumValue);
  c.staticMethod("deleteField", &Reflect::deleteField);
  c.staticMethod("copy", &Reflect::copy);
  c.staticMethod("makeVarArgs", &Reflect::makeVarArgs);
}

rt::Dynamic LuaReflect::getDeclaration() {
  rt::Dynamic callMethod = rt::makeFunction(
      [](rt::DynamicArgs in) -> rt::Dynamic {
        const rt::Dynamic& object = args::at(in, 0);
        if (object.isNull()) rt::throwNullReference();
        std::string name = args::string(in, 1);
        if (!rt::Reflect::hasField(object, name)) rt::throwNullReference();
        rt::Dynamic method = rt::Reflect::getProperty(object, name);
        // A field can exist and still hold nil, which the check before does not catch.
        if (method.isNull()) rt::throwNullReference();
        rt::Array* list = args::list(in, 2);
        std::vector<rt::Dynamic> given = list ? list->items : std::vector<rt::Dynamic>();
        return rt::Reflect::callMethod(object, method, given);
      },
      3);
  return rt::makeRecord({{"_", ReflectFacility::staticClass().value()}, {"callMethod", callMethod}});
}

rt::Dynamic LuaTool::getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance) {
  // Held weakly, so a script that keeps luac does not keep the session alive.
  std::weak_ptr<LuaInstance> session = luaInstance;
  rt::Dynamic luac = rt::makeFunction(
      [session](rt::DynamicArgs in) -> rt::Dynamic {
        auto record = session.lock();
        // The shared pointer keeps the engine alive until the compiler returns.
        std::shared_ptr<LuaLib> engine = record ? record->lua : nullptr;
        if (!engine) rt::throwNullReference();
        std::vector<std::string> line;
        // Nil becomes empty text so that later arguments keep their places: "a", nil, "b" gives
        // three entries.
        if (rt::Array* list = args::list(in, 0))
          for (const rt::Dynamic& v : list->items) line.push_back(v.isNull() ? std::string() : v.toString());
        engine->compiler(line);
        return rt::Dynamic();
      },
      1);
  return rt::makeRecord({{"luac", luac}});
}

}  // namespace hlua::declare
