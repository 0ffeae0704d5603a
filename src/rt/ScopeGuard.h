#pragma once

#include <exception>
#include <utility>

namespace rt {

// Runs a clean-up when its scope is left: onExit always, onFailure only when
// an exception leaves the scope (the exception then goes on unchanged). The
// clean-up must not throw.
//   auto undo = rt::onFailure([&] { release(handle); });
template <class F, bool ONLY_ON_FAILURE>
class ScopeGuard {
 public:
  explicit ScopeGuard(F f) : f_(std::move(f)), exceptions_(std::uncaught_exceptions()) {}
  ~ScopeGuard() {
    if (!ONLY_ON_FAILURE || std::uncaught_exceptions() > exceptions_) f_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  F f_;
  int exceptions_;
};

template <class F>
[[nodiscard]] ScopeGuard<F, false> onExit(F f) {
  return ScopeGuard<F, false>(std::move(f));
}

template <class F>
[[nodiscard]] ScopeGuard<F, true> onFailure(F f) {
  return ScopeGuard<F, true>(std::move(f));
}

}  // namespace rt
