#pragma once

#include <memory>

namespace q3d::core::traverse {
class EntityCollector;
}

namespace q3d::core::sort {

// Reorders a collector's renderable lists before they are drawn.
class IEntitySorter {
 public:
  virtual ~IEntitySorter() = default;
  virtual void sort(traverse::EntityCollector& collector) = 0;
};

}  // namespace q3d::core::sort
