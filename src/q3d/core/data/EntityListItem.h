#pragma once

#include "rt/Object.h"

namespace q3d::entities {
class Entity;
}

namespace q3d::core::data {

// One entity a traversal met, pooled like the renderable items.
struct EntityListItem : rt::Object {
  QN_OBJECT(EntityListItem)

 public:
  entities::Entity* entity = nullptr;
  EntityListItem* next = nullptr;
};

}  // namespace q3d::core::data
