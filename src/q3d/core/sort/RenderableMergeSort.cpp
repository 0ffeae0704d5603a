/*
 * Sorts a collector's two renderable lists by halving each linked list, sorting the halves and
 * merging them, without allocating items. One template serves both lists, and its comparator
 * decides the order and what happens to ties.
 */
#include "q3d/core/sort/RenderableMergeSort.h"

#include "q3d/core/traverse/EntityCollector.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"

namespace q3d::core::sort {

namespace {

using data::RenderableListItem;

// Whether the merge takes the second half's front item R before L.
struct ByMaterial {
  bool operator()(const RenderableListItem& l, const RenderableListItem& r) const {
    if (l.renderOrderId != r.renderOrderId) return l.renderOrderId > r.renderOrderId;
    if (l.materialId != r.materialId) return l.materialId > r.materialId;
    // A larger zIndex is nearer, so -10 goes before -100. Equal keys return false, which takes the
    // left item and keeps the sort stable.
    return r.zIndex > l.zIndex;
  }
};

struct ByDepth {
  // Ties take the right item. The collector pushes at the head, so turning ties around gives back
  // the order in which they were collected.
  bool operator()(const RenderableListItem& l, const RenderableListItem& r) const { return !(l.zIndex < r.zIndex); }
};

template <class TakeRight>
RenderableListItem* mergeSort(RenderableListItem* head) {
  if (!head || !head->next) return head;
  RenderableListItem* slow = head;
  // Starting one ahead splits two items 1 and 1; starting at head would leave second null and
  // recurse on the same pair forever. Five items split 3 and 2.
  RenderableListItem* fast = head->next;
  while (fast && fast->next) {
    slow = slow->next;
    fast = fast->next->next;
  }
  RenderableListItem* second = slow->next;
  slow->next = nullptr;
  RenderableListItem* left = mergeSort<TakeRight>(head);
  RenderableListItem* right = mergeSort<TakeRight>(second);
  RenderableListItem* result = nullptr;
  // Holds the address of the link to fill next, so the first item needs no special case.
  RenderableListItem** tail = &result;
  const TakeRight takeRight;
  while (left && right) {
    if (takeRight(*left, *right)) {
      *tail = right;
      right = right->next;
    } else {
      *tail = left;
      left = left->next;
    }
    tail = &(*tail)->next;
  }
  *tail = left ? left : right;
  return result;
}

}  // namespace

void RenderableMergeSort::sort(traverse::EntityCollector& collector) {
  // The old head may end up anywhere in the list, so the returned one must be stored.
  collector.set_opaqueRenderableHead(mergeSortByMaterial(collector.get_opaqueRenderableHead()));
  collector.set_blendedRenderableHead(mergeSortByDepth(collector.get_blendedRenderableHead()));
}

RenderableListItem* RenderableMergeSort::mergeSortByMaterial(RenderableListItem* head) {
  return mergeSort<ByMaterial>(head);
}

RenderableListItem* RenderableMergeSort::mergeSortByDepth(RenderableListItem* head) { return mergeSort<ByDepth>(head); }

QN_REGISTER_CLASS(RenderableMergeSort, "q3d.core.sort.RenderableMergeSort", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.methodFn("sort", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<RenderableMergeSort*>(o)->sort(rt::deref(rt::argAt<std::shared_ptr<traverse::EntityCollector>>(a, 0)));
    return rt::Dynamic();
  });
  c.staticMethod("mergeSortByMaterial", &RenderableMergeSort::mergeSortByMaterial);
  c.staticMethod("mergeSortByDepth", &RenderableMergeSort::mergeSortByDepth);
}

}  // namespace q3d::core::sort
