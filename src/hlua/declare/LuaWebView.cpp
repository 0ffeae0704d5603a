#include "hlua/declare/LuaTables.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace hlua::declare {

namespace {

const char* const NOT_SUPPORTED = "WebView is not supported on this platform";

// Stands in for the web view's class while the program carries none: it
// says that there is no web view, and every operation fails saying so.
rt::Dynamic unsupportedWebView() {
  auto refuse = [](int arity) {
    return rt::makeFunction([](rt::DynamicArgs) -> rt::Dynamic { throw rt::Error(NOT_SUPPORTED); }, arity);
  };
  return rt::makeRecord({
      {"isSupported", rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(false); }, 0)},
      {"init", refuse(0)},
      {"open", refuse(5)},
      {"APICall", refuse(2)},
  });
}

}  // namespace

rt::Dynamic LuaWebView::getDeclaration() {
  // The binding lives in a layer above this one and is found by name.
  const rt::ClassInfo* c = rt::Type::resolveClass("extension.webview.WebView");
  return rt::makeRecord({{"_", c ? c->value() : unsupportedWebView()}});
}

}  // namespace hlua::declare
