#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "nme/events/EventDispatcher.h"
#include "nme/net/URLRequest.h"

namespace sys::net {
class HttpExchange;
}

namespace nme::net {

class URLLoaderDataFormat {
 public:
  static const rt::ClassInfo& staticClass();
  static constexpr const char* BINARY = "binary";
  static constexpr const char* TEXT = "text";
  static constexpr const char* VARIABLES = "variables";
};

// Loads a URL on a thread of its own through the program's HTTP client (a
// plain path reads a local file) and reports on the main thread with
// "httpStatus", "progress", then "complete" or "ioError". Redirects are
// followed while the request asks for it: at most MAX_REDIRECTS hops, never
// from HTTPS to HTTP, and the request's headers, cookies and credentials
// go only to the host, scheme and port they were meant for.
class URLLoader : public events::EventDispatcher {
  QN_OBJECT(URLLoader)
 public:
  static constexpr int MAX_REDIRECTS = 10;

  // By name the loader also takes a request, which it starts loading.
  URLLoader();
  ~URLLoader() override;

  double bytesLoaded = 0;
  double bytesTotal = 0;
  rt::Dynamic data;
  std::string dataFormat = URLLoaderDataFormat::TEXT;

  void load(const URLRequestPtr& request);
  // Stops the load under way; nothing more is reported for it.
  void close();

  bool nmeDispatchedByMainLoop(const std::string& type) const override;

  // Closes every loader with a load under way (the end of a session does).
  static void closeAll();

  // The request a redirect leads to, or an error text; exposed for tests.
  struct Redirect {
    URLRequestPtr request;
    std::string error;
  };
  static Redirect redirectOf(const URLRequest& current, int status, const std::string& location);

 private:
  void start(const URLRequestPtr& request, int hops);
  void finish(int generation);
  void fail(int generation, const std::string& text);

  std::mutex mutex_;
  std::shared_ptr<sys::net::HttpExchange> http_;
  std::atomic<int> generation_{0};
};

}  // namespace nme::net
