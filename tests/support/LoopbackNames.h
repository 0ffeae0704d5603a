#pragma once

// Host names of a test's own, each at 127.0.0.1, looked up in place of the
// system's resolver while the object lives, so that no query leaves the
// machine: as a hosts file the test controls. Numeric addresses stand for
// themselves and "localhost" for 127.0.0.1; any other name is unknown.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "sys/net/HostName.h"

namespace qntest {

class LoopbackNames {
 public:
  explicit LoopbackNames(std::vector<std::string> names) : names_(std::move(names)) {
    names_.push_back("localhost");
    sys::net::setNameResolver([this](const std::string& name) -> std::optional<std::string> {
      {
        std::lock_guard lock(m_);
        asked_.push_back(name);
      }
      unsigned char bytes[16];
      if (::inet_pton(AF_INET, name.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, name.c_str(), bytes) == 1) return name;
      if (std::find(names_.begin(), names_.end(), name) != names_.end()) return std::string("127.0.0.1");
      return std::nullopt;
    });
  }
  ~LoopbackNames() { sys::net::setNameResolver(nullptr); }
  LoopbackNames(const LoopbackNames&) = delete;
  LoopbackNames& operator=(const LoopbackNames&) = delete;

  // The names looked up so far, in order.
  std::vector<std::string> asked() const {
    std::lock_guard lock(m_);
    return asked_;
  }

 private:
  std::vector<std::string> names_;
  mutable std::mutex m_;
  std::vector<std::string> asked_;
};

}  // namespace qntest
