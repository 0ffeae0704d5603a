/*
 * Holds the one installed transport and opens exchanges through it, with a mutex guarding the
 * slot.
 */
#include "sys/net/HttpTransport.h"

#include <mutex>

namespace sys::net {

namespace {

std::mutex& transportMutex() {
  static std::mutex m;
  return m;
}

HttpTransport& installed() {
  static HttpTransport transport;
  return transport;
}

}  // namespace

void setHttpTransport(HttpTransport transport) {
  std::lock_guard lock(transportMutex());
  installed() = std::move(transport);
}

std::shared_ptr<HttpExchange> openHttpExchange(const std::string& url, const std::string& method) {
  // Copied under the lock but called outside it, so a slow transport, or one that calls
  // setHttpTransport, does not block on the mutex.
  HttpTransport transport;
  {
    std::lock_guard lock(transportMutex());
    transport = installed();
  }
  return transport ? transport(url, method) : nullptr;
}

}  // namespace sys::net
