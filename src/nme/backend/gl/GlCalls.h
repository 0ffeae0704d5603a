#pragma once

// Every GL call of the GPU layer goes through QN_GL, so that tests and
// benchmarks can count what reaches the driver (the state cache's promise is
// that repeated state makes no call at all).

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nme::backend::gl {

struct GlCallLog {
  std::uint64_t count = 0;
  // When set, the name of every call is appended (tests only).
  std::vector<std::string>* names = nullptr;
};

GlCallLog& glCallLog();

template <class F, class... A>
inline auto glCall(const char* name, F f, A... a) {
  GlCallLog& log = glCallLog();
  ++log.count;
  if (log.names) [[unlikely]]
    log.names->emplace_back(name);
  return f(a...);
}

}  // namespace nme::backend::gl

#define QN_GL(fn, ...) ::nme::backend::gl::glCall(#fn, fn __VA_OPT__(, ) __VA_ARGS__)
