#pragma once

#include <memory>
#include <vector>

#include "q3d/core/data/EntityListItem.h"
#include "q3d/core/data/RenderableListItem.h"
#include "rt/Object.h"

namespace q3d::core::data {

// The items of a collector's per-frame lists. Items are handed out in the
// order they were made and all taken back at once, so a scene that does
// not grow allocates no item after its first frames; an item comes back
// with the values of its last use.
// Items are shared objects so that scripts reach them as what they are.
template <class Item>
class ListItemPool : public rt::Object {
  QN_OBJECT(ListItemPool)

 public:
  Item* getItem() {
    if (_index == _pool.size()) _pool.push_back(std::make_shared<Item>());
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
  const std::vector<std::shared_ptr<Item>>& get_pool() const { return _pool; }

 private:
  std::vector<std::shared_ptr<Item>> _pool;
  std::size_t _index = 0;
};

template <>
const rt::ClassInfo& ListItemPool<RenderableListItem>::staticClass();
template <>
const rt::ClassInfo& ListItemPool<EntityListItem>::staticClass();

using RenderableListItemPool = ListItemPool<RenderableListItem>;
using EntityListItemPool = ListItemPool<EntityListItem>;

}  // namespace q3d::core::data
