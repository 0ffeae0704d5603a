#include "hlua/declare/LuaStringTools.h"

#include <optional>
#include <string>

#include "hlua/declare/LuaArgs.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/OwnWork.h"
#include "rt/Record.h"
#include "rt/Std.h"
#include "rt/StringTools.h"
#include "utils/URLParser.h"

namespace hlua::declare {
namespace {

using rt::StringTools;
namespace a = args;

// Positions of kind "any": nil selects the operation's own default.
std::optional<int> optionalPosition(rt::DynamicArgs in, std::size_t i) {
  if (!a::given(in, i)) return std::nullopt;
  return a::toInt(a::at(in, i));
}

rt::Dynamic fn(int arity, rt::Function::Fn body) { return rt::makeFunction(std::move(body), arity); }

}  // namespace

rt::Dynamic LuaStringTools::getDeclaration() {
  auto table = std::make_shared<rt::Record>();
  // Over a long text, split and the case changes run without the turn
  // (rt/OwnWork.h): the texts are the call's own.
  table->set("split", fn(2, [](rt::DynamicArgs in) {
               const rt::Dynamic text = a::text(in, 0, ""), delimiter = a::text(in, 1, "");
               return rt::withoutTurn(text.asString().size(), [&] {
                 return rt::Conv<std::vector<std::string>>::to(StringTools::split(text.asString(), delimiter.asString()));
               });
             }));
  table->set("lastIndexOf", fn(3, [](rt::DynamicArgs in) -> rt::Dynamic {
               if (!a::given(in, 0)) return -1;
               return StringTools::lastIndexOf(a::string(in, 0), a::string(in, 1), optionalPosition(in, 2));
             }));
  table->set("substr", fn(3, [](rt::DynamicArgs in) -> rt::Dynamic {
               return StringTools::substr(a::string(in, 0), a::integer(in, 1), optionalPosition(in, 2));
             }));
  table->set("length", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               return static_cast<int>(a::string(in, 0).size());
             }));
  table->set("charAt", fn(2, [](rt::DynamicArgs in) -> rt::Dynamic {
               return StringTools::charAt(a::string(in, 0), a::integer(in, 1));
             }));
  table->set("toLowerCase", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               if (!a::given(in, 0)) return rt::Dynamic();
               const rt::Dynamic text = a::text(in, 0, "");
               return rt::withoutTurn(text.asString().size(),
                                      [&] { return rt::Dynamic(StringTools::toLowerCase(text.asString())); });
             }));
  table->set("parseInt", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               if (!a::given(in, 0)) return rt::Dynamic();
               return rt::Std::parseInt(a::string(in, 0));
             }));
  table->set("parseUrl", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               return rt::Dynamic::fromObject(utils::URLParser::parse(a::string(in, 0)));
             }));
  table->set("indexOf", fn(3, [](rt::DynamicArgs in) -> rt::Dynamic {
               if (!a::given(in, 0)) return -1;
               return StringTools::indexOf(a::string(in, 0), a::string(in, 1), a::integer(in, 2));
             }));
  table->set("substring", fn(3, [](rt::DynamicArgs in) -> rt::Dynamic {
               return StringTools::substring(a::string(in, 0), a::integer(in, 1), optionalPosition(in, 2));
             }));
  table->set("_", StringTools::staticClass().value());
  table->set("string", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               return a::given(in, 0) ? a::at(in, 0).toString() : std::string("null");
             }));
  table->set("parseFloat", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               if (!a::given(in, 0)) return rt::Dynamic();
               double v = rt::Std::parseFloat(a::string(in, 0));
               return v == v ? rt::Dynamic(v) : rt::Dynamic();
             }));
  table->set("charCodeAt", fn(2, [](rt::DynamicArgs in) {
               return rt::Conv<std::optional<int>>::to(StringTools::charCodeAt(a::string(in, 0), a::integer(in, 1)));
             }));
  table->set("toUpperCase", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               if (!a::given(in, 0)) return rt::Dynamic();
               const rt::Dynamic text = a::text(in, 0, "");
               return rt::withoutTurn(text.asString().size(),
                                      [&] { return rt::Dynamic(StringTools::toUpperCase(text.asString())); });
             }));
  table->set("fromCharCode", fn(1, [](rt::DynamicArgs in) -> rt::Dynamic {
               return StringTools::fromCharCode(a::integer(in, 0));
             }));
  table->set("join", fn(2, [](rt::DynamicArgs in) -> rt::Dynamic {
               rt::Array* parts = a::list(in, 0);
               if (!parts) rt::throwNullReference();
               std::vector<std::string> texts;
               texts.reserve(parts->items.size());
               for (const rt::Dynamic& v : parts->items) texts.push_back(v.toString());
               return StringTools::join(texts, a::string(in, 1));
             }));
  return rt::Dynamic::fromObject(table);
}

}  // namespace hlua::declare
