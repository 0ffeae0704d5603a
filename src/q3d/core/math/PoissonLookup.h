#pragma once

#include <memory>
#include <vector>

#include "rt/Object.h"

namespace q3d::core::math {

// Fixed sets of 2 to 32 sample offsets spread over the unit disc, for soft
// shadow filtering. The lists are shared: callers must not change them.
class PoissonLookup : public rt::Object {
  QN_OBJECT(PoissonLookup)
 public:
  using List = std::shared_ptr<std::vector<double>>;

  static void initDistributions();
  // The list of 2n numbers (x0, y0, x1, y1 ...) for n points, or null
  // outside 2..32.
  static List getDistribution(int n);

 private:
  static std::vector<List> _distributions;
};

}  // namespace q3d::core::math
