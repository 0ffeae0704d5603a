#pragma once

// The median and range of a benchmark's rounds.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qnbench {

struct Figures {
  double median = 0, min = 0, max = 0;
  // (max - min) / median, in percent.
  double spreadPct() const { return median > 0 ? 100 * (max - min) / median : 0; }
};

inline Figures figures(std::vector<double> v) {
  Figures f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  f.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  f.min = v.front();
  f.max = v.back();
  return f;
}

}  // namespace qnbench
