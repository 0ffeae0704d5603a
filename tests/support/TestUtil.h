#pragma once

#include <fstream>
#include <functional>
#include <sstream>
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

// The bytes of tests/fixtures/<path>.
inline std::string readFixture(const std::string& path) {
  std::ifstream in(std::string(QN_FIXTURES_DIR) + "/" + path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace qntest
