#pragma once

#include <mutex>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace extension::webview {

// The binding to an embedded browser window. There is none on this
// platform: isSupported answers false, no native primitive is ever loaded,
// and the operations change nothing but the `initialized` flag (and the
// caller's first list in open). Callers show pages in the system browser.
// The statics are shared by every thread and guarded by one mutex.
class WebView : public rt::Object {
  QN_OBJECT(WebView)
 public:
  static bool isSupported() { return false; }
  static void init();
  // url, a second text, a flag and two optional lists of URLs: the URL is
  // appended to the first list when one is given. Nothing is shown.
  static void open(const rt::Dynamic& url, const rt::Dynamic& text, const rt::Dynamic& flag, const rt::Dynamic& urls,
                   const rt::Dynamic& more);
  static void APICall(const rt::Dynamic& name, const rt::Dynamic& args);

  static bool get_initialized();
  static bool set_initialized(bool value);
  // The native primitive slots and the two callbacks, by name.
  static rt::Dynamic get(const char* name);
  static rt::Dynamic set(const char* name, const rt::Dynamic& value);

 private:
  static std::mutex mutex_;
};

}  // namespace extension::webview
