#pragma once

#include <memory>

namespace q3d::primitives::data {
class Segment;
using SegmentPtr = std::shared_ptr<Segment>;
}


namespace q3d::entities {

// The set's record of one segment: which batch holds it, and its number
// (at first its base vertex in that batch).
class SegRef : public rt::Object {
  QN_OBJECT(SegRef)
 public:
  int index = 0;
  int subSetIndex = 0;
  primitives::data::SegmentPtr segment;
};

using SegRefPtr = std::shared_ptr<SegRef>;

}  // namespace q3d::entities
