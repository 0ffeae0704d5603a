#include "hlua/declare/LuaMediaFilters.h"

#include <memory>
#include <optional>
#include <string>

#include "hlua/declare/LuaArgs.h"
#include "nme/filters/BitmapFilter.h"
#include "nme/filters/BlurFilter.h"
#include "nme/filters/ColorMatrixFilter.h"
#include "nme/filters/DropShadowFilter.h"
#include "nme/filters/GlowFilter.h"
#include "nme/net/FileFilter.h"
#include "nme/net/NetConnection.h"
#include "nme/net/NetStream.h"
#include "nme/net/URLLoader.h"
#include "nme/net/URLRequest.h"
#include "nme/net/URLVariables.h"
#include "nme/ui/Multitouch.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace hlua::declare {

namespace {

using rt::DynamicArgs;

// {_ = the class, new = a constructor of `arity` that converts its own
// arguments}, with any constants after them.
template <class C, class F>
rt::Dynamic entry(int arity, F make, std::vector<rt::Record::Field> constants = {}) {
  std::vector<rt::Record::Field> fields;
  fields.reserve(2 + constants.size());
  fields.emplace_back("_", C::staticClass().value());
  fields.emplace_back("new", rt::makeFunction(
                                [make](DynamicArgs a) {
                                  C::staticClass().requireMakeableHere();
                                  return rt::Dynamic::fromObject(make(a));
                                },
                                arity));
  for (auto& c : constants) fields.push_back(std::move(c));
  return rt::Dynamic::fromObject(std::make_shared<rt::Record>(std::move(fields)));
}

std::string textOr(DynamicArgs a, std::size_t i) { return args::string(a, i); }

std::optional<std::string> optionalText(DynamicArgs a, std::size_t i) {
  rt::Dynamic t = args::text(a, i);
  return t.isNull() ? std::nullopt : std::optional<std::string>(t.asString());
}

}  // namespace

rt::Dynamic LuaMediaFilters::filters() {
  using namespace nme::filters;
  return rt::makeRecord({
      {"BitmapFilterQuality", BitmapFilterQuality::staticClass().value()},
      {"BlurFilter", entry<BlurFilter>(3,
                                       [](DynamicArgs a) {
                                         using F = BlurFilter;
                                         return std::make_shared<F>(args::number(a, 0, F::DEFAULT_BLUR),
                                                                    args::number(a, 1, F::DEFAULT_BLUR),
                                                                    args::integer(a, 2, F::DEFAULT_QUALITY));
                                       })},
      {"DropShadowFilter",
       entry<DropShadowFilter>(11,
                               [](DynamicArgs a) {
                                 using F = DropShadowFilter;
                                 return std::make_shared<F>(
                                     args::number(a, 0, F::DEFAULT_DISTANCE), args::number(a, 1, F::DEFAULT_ANGLE),
                                     args::integer(a, 2, F::DEFAULT_COLOR), args::number(a, 3, F::DEFAULT_ALPHA),
                                     args::number(a, 4, F::DEFAULT_BLUR), args::number(a, 5, F::DEFAULT_BLUR),
                                     args::number(a, 6, F::DEFAULT_STRENGTH), args::integer(a, 7, F::DEFAULT_QUALITY),
                                     args::boolean(a, 8, F::DEFAULT_INNER), args::boolean(a, 9, F::DEFAULT_KNOCKOUT),
                                     args::boolean(a, 10, F::DEFAULT_HIDE_OBJECT));
                               })},
      {"GlowFilter", entry<GlowFilter>(8,
                                       [](DynamicArgs a) {
                                         // Lua's glow is black by default, the class's red.
                                         using F = GlowFilter;
                                         return std::make_shared<F>(
                                             args::integer(a, 0, 0), args::number(a, 1, F::DEFAULT_ALPHA),
                                             args::number(a, 2, F::DEFAULT_BLUR), args::number(a, 3, F::DEFAULT_BLUR),
                                             args::number(a, 4, F::DEFAULT_STRENGTH),
                                             args::integer(a, 5, F::DEFAULT_QUALITY),
                                             args::boolean(a, 6, F::DEFAULT_INNER),
                                             args::boolean(a, 7, F::DEFAULT_KNOCKOUT));
                                       })},
      {"ColorMatrixFilter", entry<ColorMatrixFilter>(1,
                                                     [](DynamicArgs a) {
                                                       return std::make_shared<ColorMatrixFilter>(args::numberList(a, 0));
                                                     })},
  });
}

rt::Dynamic LuaMediaFilters::ui(const rt::Dynamic& keyboard) {
  return rt::makeRecord({
      {"MultitouchInputMode", nme::ui::MultitouchInputModeInfo().value()},
      {"Keyboard", keyboard},
      {"Multitouch", nme::ui::Multitouch::staticClass().value()},
  });
}

rt::Dynamic LuaMediaFilters::net() {
  using namespace nme::net;
  auto method = [](const char* m) { return rt::Record::Field{m, rt::Dynamic(m)}; };
  return rt::makeRecord({
      {"NetConnection", entry<NetConnection>(0, [](DynamicArgs) { return std::make_shared<NetConnection>(); })},
      {"URLRequestMethod", rt::makeRecord({method("GET"), method("POST"), method("PUT"), method("DELETE"),
                                           method("HEAD"), method("OPTIONS")})},
      {"NetStream", entry<NetStream>(2,
                                     [](DynamicArgs a) {
                                       return std::make_shared<NetStream>(args::object<NetConnection>(a, 0),
                                                                          textOr(a, 1));
                                     })},
      {"URLLoader", entry<URLLoader>(1,
                                     [](DynamicArgs a) {
                                       auto loader = std::make_shared<URLLoader>();
                                       if (auto request = args::object<URLRequest>(a, 0)) loader->load(request);
                                       return loader;
                                     })},
      {"URLVariables",
       entry<URLVariables>(1, [](DynamicArgs a) { return std::make_shared<URLVariables>(optionalText(a, 0)); })},
      {"FileFilter", entry<FileFilter>(3,
                                       [](DynamicArgs a) {
                                         return std::make_shared<FileFilter>(textOr(a, 0), textOr(a, 1), textOr(a, 2));
                                       })},
      {"URLLoaderDataFormat", URLLoaderDataFormat::staticClass().value()},
      {"URLRequest", entry<URLRequest>(1, [](DynamicArgs a) { return std::make_shared<URLRequest>(optionalText(a, 0)); },
                                       {{"AUTH_BASIC", URLRequest::AUTH_BASIC},
                                        {"AUTH_DIGEST", URLRequest::AUTH_DIGEST},
                                        {"AUTH_GSSNEGOTIATE", URLRequest::AUTH_GSSNEGOTIATE},
                                        {"AUTH_NTLM", URLRequest::AUTH_NTLM},
                                        {"AUTH_DIGEST_ANY", URLRequest::AUTH_DIGEST_ANY},
                                        {"AUTH_DIGEST_IE", URLRequest::AUTH_DIGEST_IE}})},
  });
}

}  // namespace hlua::declare
