#pragma once

#include <cstddef>
#include <vector>

#include "rt/Array.h"

namespace q3d::utils {

// Sizing and filling of lists: general lists (rt::Array) and typed
// vectors alike.
class ArrayUtils : public rt::Object {
  QN_OBJECT(ArrayUtils)
 public:
  // Exactly `count` elements, every one `value`; the same list back.
  static rt::Array& Prefill(rt::Array& list, int count, const rt::Dynamic& value) {
    list.items.assign(static_cast<std::size_t>(count), value);
    return list;
  }
  template <class T>
  static std::vector<T>& Prefill(std::vector<T>& list, int count, const T& value) {
    list.assign(static_cast<std::size_t>(count), value);
    return list;
  }
  // Length `count`: the first elements kept, new ones `value`.
  static void reSize(rt::Array& list, int count, const rt::Dynamic& value) {
    list.items.resize(static_cast<std::size_t>(count), value);
  }
  template <class T>
  static void reSize(std::vector<T>& list, int count, const T& value) {
    list.resize(static_cast<std::size_t>(count), value);
  }
};

}  // namespace q3d::utils
