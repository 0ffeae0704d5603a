#pragma once

#include <functional>
#include <string>

#include "rt/Error.h"

namespace qntest {

// The text of the rt::Error that f throws, or "(no error)".
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "(no error)";
}

}  // namespace qntest
