#include "rt/NestedRelease.h"

#include <string>

#include "rt/Array.h"
#include "rt/Record.h"

namespace rt {

namespace {

bool alone(const Dynamic& v) { return (v.isArray() || v.isRecord()) && v.asObject().use_count() == 1; }

// The last value of a container being emptied, taken out; false when it
// holds none.
bool popLast(std::vector<Dynamic>& items, Dynamic& out) {
  if (items.empty()) return false;
  out = std::move(items.back());
  items.pop_back();
  return true;
}

}  // namespace

// The containers being emptied form a chain through their own storage: one
// that holds a container to empty first takes, in the place of the value
// just taken out of it (so there is room without allocating), the one that
// waits before it. Each container is emptied from its last value to its
// first.
template <class PopOwn>
void NestedRelease::drain(PopOwn popOwn) noexcept {
  auto pop = [](Dynamic& container, Dynamic& out) {
    if (Array* a = container.asArray()) return popLast(a->items, out);
    Record* r = container.asRecord();
    r->index_.reset();  // it views the names
    if (r->fields_.empty()) return false;
    out = std::move(r->fields_.back().second);
    r->fields_.pop_back();
    return true;
  };
  auto push = [](Dynamic& container, Dynamic value) {
    if (Array* a = container.asArray())
      a->items.push_back(std::move(value));
    else
      container.asRecord()->fields_.emplace_back(std::string(), std::move(value));
  };
  Dynamic current;  // the container being emptied; null for the one being destroyed
  Dynamic waiting;  // the chain of those that wait for it
  for (;;) {
    Dynamic v;
    bool got = current.isNull() ? popOwn(v) : pop(current, v);
    if (!got) {
      if (current.isNull()) return;
      current = Dynamic();  // empty: freed without more work
      if (!waiting.isNull()) {
        current = std::move(waiting);
        waiting = Dynamic();
        pop(current, waiting);  // the link is its last value
      }
      continue;
    }
    if (!alone(v)) continue;  // v goes here; it frees nothing this walk must reach
    if (!current.isNull()) {
      push(current, std::move(waiting));
      waiting = std::move(current);
    }
    current = std::move(v);
  }
}

void NestedRelease::release(std::vector<Dynamic>& items) noexcept {
  drain([&items](Dynamic& out) { return popLast(items, out); });
}

void NestedRelease::release(Record& record) noexcept {
  record.index_.reset();
  drain([&record](Dynamic& out) {
    if (record.fields_.empty()) return false;
    out = std::move(record.fields_.back().second);
    record.fields_.pop_back();
    return true;
  });
}

}  // namespace rt
