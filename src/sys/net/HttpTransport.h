#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sys::net {

// One HTTP exchange as the platform's URL loader drives it. The HTTP client
// and the platform both stand on this layer, neither on the other: the
// client installs its own maker here at start
// (setHttpTransport); without one an http(s) address fails to load with an
// IO error.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;

  virtual void setHeader(const std::string& name, const std::string& value) = 0;
  virtual void setParameter(const std::string& name, const std::string& value) = 0;
  // The body is taken by value: a caller that moves it in has it held once.
  virtual void setPostData(std::string text) = 0;
  virtual void setPostBytes(std::string bytes) = 0;
  // Runs the exchange on the calling thread, calling the hooks below as it
  // goes; cancel, from any thread, stops it.
  virtual void request(bool post) = 0;
  virtual void cancel() = 0;
  // The headers of the answer once they are read, else nothing.
  virtual std::optional<std::map<std::string, std::string>> responseHeaders() const = 0;

  std::function<void(int)> onStatus;
  std::function<bool(std::optional<std::int64_t> total, std::int64_t loaded)> onResponseProgress;
  std::function<void(const std::string&)> onError;
  std::function<void(const std::string&)> onBytesData;
};

using HttpTransport = std::function<std::shared_ptr<HttpExchange>(const std::string& url, const std::string& method)>;
void setHttpTransport(HttpTransport transport);
// Null when no HTTP client is installed.
std::shared_ptr<HttpExchange> openHttpExchange(const std::string& url, const std::string& method);

}  // namespace sys::net
