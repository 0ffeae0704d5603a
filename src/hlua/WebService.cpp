/*
 * Keeps the installed web service in one atomic shared pointer, so that installing and reading it
 * may overlap across threads.
 */
#include "hlua/WebService.h"

#include <atomic>

namespace hlua {

namespace {

std::atomic<std::shared_ptr<WebService>>& service() {
  static std::atomic<std::shared_ptr<WebService>> s;
  return s;
}

}  // namespace

void WebService::install(std::shared_ptr<WebService> s) { service().store(std::move(s)); }

std::shared_ptr<WebService> WebService::installed() { return service().load(); }

}  // namespace hlua
