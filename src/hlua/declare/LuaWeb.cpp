/*
 * Builds the table through which a page's script reads its HTTP request and writes its answer. The
 * request's values are taken from the connection once, while the table is built; the response
 * functions look the connection up again on each call. Both reach it by field name through
 * rt::Reflect, so no header of the connection's class is needed. The session's webClient must
 * therefore be set before the table is asked for.
 */
#include <cctype>

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaTables.h"
#include "rt/Error.h"
#include "rt/Enum.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {

namespace {

// "GET" or "POST"; a custom method gives its own name.
std::string methodName(const rt::Dynamic& method) {
  if (!method.isEnum()) return std::string();
  auto e = std::static_pointer_cast<rt::EnumValue>(method.asObject());
  // An argument is returned as it stands, without upper-casing; a plain value named Post goes on
  // to become POST.
  if (!e->args().empty()) return e->args()[0].toString();
  std::string name = e->name();
  // The unsigned char cast is needed because toupper is undefined for negative values.
  for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The session's connection at the moment of the call; it is gone once the
// page has been answered.
rt::Dynamic connectionOf(const std::weak_ptr<LuaInstance>& session) {
  // Locking keeps the session alive while webClient is read; an expired session and a null
  // connection raise the same error.
  auto s = session.lock();
  if (!s || s->webClient.isNull()) rt::throwNullReference();
  return s->webClient;
}

}  // namespace

rt::Dynamic LuaWeb::getDeclaration(const std::shared_ptr<LuaInstance>& luaInstance) {
  if (!luaInstance || !LuaManager::isWebServerClient(luaInstance->webClient)) return rt::makeRecord();
  rt::Dynamic getRequest = rt::Reflect::field(luaInstance->webClient, "getRequest");
  // Without a getRequest function, or with a null request, Request stays null but Response is
  // still built.
  rt::Dynamic request = getRequest.isFunction() ? getRequest() : rt::Dynamic();
  rt::Dynamic snapshot;
  if (!request.isNull()) {
    // The names shift here: url is the request's ourl, and path is its url.
    snapshot = rt::makeRecord({
        {"requestType", rt::Dynamic(methodName(request.get("method")))},
        {"url", request.get("ourl")},
        {"path", request.get("url")},
        {"headers", request.get("headers")},
        {"queryString", request.get("params")},
        {"form", request.get("posts")},
    });
  }
  // The functions hold the session weakly: the session holds them.
  std::weak_ptr<LuaInstance> session = luaInstance;
  rt::Dynamic response = rt::makeRecord({
      {"redirect", rt::makeFunction(
                       [session](rt::DynamicArgs a) {
                         // The check comes before the connection lookup, so a bad URL raises its
                         // own error even after the page was answered.
                         rt::Dynamic url = args::text(a, 0);
                         // A target with a line break would end the header block early.
                         if (url.isString() && url.asString().find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
                           throw rt::Error("Invalid character in redirect URL");
                         rt::Reflect::field(connectionOf(session), "setRedirect")(url);
                         return rt::Dynamic();
                       },
                       1)},
      {"writeString", rt::makeFunction(
                          [session](rt::DynamicArgs a) {
                            rt::Reflect::field(connectionOf(session), "writeString")(args::text(a, 0));
                            return rt::Dynamic();
                          },
                          1)},
      {"addHeader", rt::makeFunction(
                        [session](rt::DynamicArgs a) {
                          rt::Reflect::field(connectionOf(session), "setHeader")(args::text(a, 0), args::text(a, 1));
                          return rt::Dynamic();
                        },
                        2)},
  });
  return rt::makeRecord({{"Request", snapshot}, {"Response", response}});
}

}  // namespace hlua::declare
