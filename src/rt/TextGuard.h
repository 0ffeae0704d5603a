#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace rt {

// Marks a container whose text is being built on this thread. A container
// met again inside its own text (a cycle), or nested deeper than MAX_DEPTH,
// is written as "..." so that toString always ends.
class TextGuard {
 public:
  static constexpr std::size_t MAX_DEPTH = 1000;

  explicit TextGuard(const void* container) {
    auto& open = active();
    cut_ = open.size() >= MAX_DEPTH || std::find(open.begin(), open.end(), container) != open.end();
    if (!cut_) open.push_back(container);
  }
  ~TextGuard() {
    if (!cut_) active().pop_back();
  }
  TextGuard(const TextGuard&) = delete;
  TextGuard& operator=(const TextGuard&) = delete;

  bool cut() const { return cut_; }

 private:
  static std::vector<const void*>& active() {
    thread_local std::vector<const void*> open;
    return open;
  }
  bool cut_;
};

}  // namespace rt
