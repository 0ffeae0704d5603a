#pragma once

#include <memory>
#include <vector>

#include "q3d/core/data/EntityListItem.h"
#include "q3d/core/data/RenderableListItem.h"

namespace q3d::core::data {

// The items of a collector's per-frame lists. Items are handed out in the
// order they were made and all taken back at once, so a scene that does
// not grow allocates no item after its first frames; an item comes back
// with the values of its last use.
template <class Item>
class ListItemPool {
 public:
  Item* getItem() {
    if (_index == _pool.size()) _pool.push_back(std::make_unique<Item>());
    return _pool[_index++].get();
  }
  void freeAll() { _index = 0; }
  // Drops every item; the pool starts empty again.
  void dispose() {
    _pool.clear();
    _index = 0;
  }
  int get_poolSize() const { return static_cast<int>(_pool.size()); }
  int get_index() const { return static_cast<int>(_index); }

 private:
  std::vector<std::unique_ptr<Item>> _pool;
  std::size_t _index = 0;
};

using RenderableListItemPool = ListItemPool<RenderableListItem>;
using EntityListItemPool = ListItemPool<EntityListItem>;

}  // namespace q3d::core::data
