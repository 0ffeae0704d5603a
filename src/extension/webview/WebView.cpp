/*
 * Holds one process-wide flag and a table of dynamic values keyed by name, both behind a single
 * mutex, and publishes them as static members of the reflected class. Each reflected slot field
 * calls get or set with its own name, so reflected and C++ callers work on the same table. open
 * and APICall raise the flag through init.
 */
#include "extension/webview/WebView.h"

#include <map>

#include "rt/Array.h"
#include "rt/Bind.h"

namespace extension::webview {

std::mutex WebView::mutex_;

namespace {

bool initialized = false;
// APIInit, APISetCallback, APINavigate, APIDestroy, onClose, onURLChanging.
std::map<std::string, rt::Dynamic, std::less<>>& slots() {
  // Built on first use, so it is ready even for a caller that runs during static initialisation.
  // The references handed out are used under mutex_.
  static std::map<std::string, rt::Dynamic, std::less<>> s;
  return s;
}

constexpr const char* SLOT_NAMES[] = {"APIInit", "APISetCallback", "APINavigate", "APIDestroy", "onClose",
                                      "onURLChanging"};

}  // namespace

void WebView::init() {
  std::lock_guard lock(mutex_);
  initialized = true;
}

void WebView::open(const rt::Dynamic& url, const rt::Dynamic&, const rt::Dynamic&, const rt::Dynamic& urls,
                   const rt::Dynamic&) {
  // init locks the non-recursive mutex itself, so a caller already holding it would deadlock.
  init();
  if (rt::Array* list = urls.asArray()) list->items.push_back(url);
}

void WebView::APICall(const rt::Dynamic&, const rt::Dynamic&) { init(); }

bool WebView::get_initialized() {
  std::lock_guard lock(mutex_);
  return initialized;
}

bool WebView::set_initialized(bool value) {
  std::lock_guard lock(mutex_);
  initialized = value;
  return initialized;
}

rt::Dynamic WebView::get(const char* name) {
  std::lock_guard lock(mutex_);
  auto it = slots().find(name);
  // An unknown name reads as an empty value and, unlike with operator[], adds no entry.
  return it == slots().end() ? rt::Dynamic() : it->second;
}

rt::Dynamic WebView::set(const char* name, const rt::Dynamic& value) {
  std::lock_guard lock(mutex_);
  slots()[name] = value;
  return value;
}

QN_REGISTER_CLASS(WebView, "extension.webview.WebView", rt::Object) {
  c.staticProp("initialized", &WebView::get_initialized, &WebView::set_initialized);
  for (const char* name : SLOT_NAMES) {
    rt::Member m;
    m.name = name;
    m.kind = rt::MemberKind::Field;
    m.isStatic = true;
    // The closure keeps only the pointer; that is enough because the names are string literals and
    // outlive the registration.
    m.get = [name](rt::Object*) { return WebView::get(name); };
    m.set = [name](rt::Object*, const rt::Dynamic& v) { return WebView::set(name, v); };
    c.info().add(std::move(m));
  }
  c.staticMethod("isSupported", &WebView::isSupported);
  c.staticMethod("init", &WebView::init);
  c.staticMethod("open", &WebView::open);
  c.fills({3});
  c.staticMethod("APICall", &WebView::APICall);
}

}  // namespace extension::webview
