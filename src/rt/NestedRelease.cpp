#include "rt/NestedRelease.h"

#include "rt/Array.h"
#include "rt/Record.h"

namespace rt {

void NestedRelease::take(Dynamic& v, std::vector<Dynamic>& pending) {
  if ((v.isArray() || v.isRecord()) && v.asObject().use_count() == 1) pending.push_back(std::move(v));
}

void NestedRelease::drain(std::vector<Dynamic>& pending) {
  while (!pending.empty()) {
    Dynamic last = std::move(pending.back());
    pending.pop_back();
    if (Array* a = last.asArray()) {
      for (Dynamic& v : a->items) take(v, pending);
      a->items.clear();
    } else if (Record* r = last.asRecord()) {
      for (auto& field : r->fields_) take(field.second, pending);
      r->index_.reset();
      r->fields_.clear();
    }
  }
}

}  // namespace rt
