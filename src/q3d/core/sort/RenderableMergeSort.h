#pragma once

#include "q3d/core/data/RenderableListItem.h"
#include "q3d/core/sort/IEntitySorter.h"
#include "rt/Object.h"

namespace q3d::core::sort {

// Merge sorts of the linked renderable lists, relinking the items in
// place: the opaque list by program order, then material, then nearest
// first; the blended list farthest first.
class RenderableMergeSort : public rt::Object, public IEntitySorter {
  QN_OBJECT(RenderableMergeSort)
 public:
  RenderableMergeSort() = default;

  void sort(traverse::EntityCollector& collector) override;
  // Ascending renderOrderId, then materialId, then descending zIndex;
  // stable.
  static data::RenderableListItem* mergeSortByMaterial(data::RenderableListItem* head);
  // Ascending zIndex; ties come out in reverse.
  static data::RenderableListItem* mergeSortByDepth(data::RenderableListItem* head);
};

using RenderableMergeSortPtr = std::shared_ptr<RenderableMergeSort>;

}  // namespace q3d::core::sort
