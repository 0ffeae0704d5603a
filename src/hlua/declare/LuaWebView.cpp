#include "extension/webview/WebView.h"
#include "hlua/declare/LuaTables.h"
#include "rt/ClassInfo.h"
#include "rt/Record.h"

namespace hlua::declare {

// The binding's class itself: it says that there is no web view here, and
// its operations change nothing.
rt::Dynamic LuaWebView::getDeclaration() {
  return rt::makeRecord({{"_", extension::webview::WebView::staticClass().value()}});
}

}  // namespace hlua::declare
