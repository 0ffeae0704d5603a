#pragma once

#include <cstddef>
#include <vector>

namespace q3d::materials::passes::constants {

// A slot of a pass's constant list, the list growing with zeros to reach it:
// the passes write their constants by register index.
inline double& at(std::vector<double>& v, int i) {
  if (i >= static_cast<int>(v.size())) v.resize(static_cast<std::size_t>(i) + 1, 0.0);
  return v[static_cast<std::size_t>(i)];
}

}  // namespace q3d::materials::passes::constants
