/*
 * Implements the list's taking out, searching, text form and reference listing over the items
 * vector. Scripts get a smaller set of members than C++ code: get and set are not registered here.
 */
#include "rt/Array.h"

#include "rt/Bind.h"
#include "rt/NestedRelease.h"
#include "rt/TextGuard.h"

namespace rt {

Array::~Array() { NestedRelease::release(items); }

Dynamic Array::pop() {
  if (items.empty()) return Dynamic();
  // Moved out first, since pop_back destroys the last element.
  Dynamic v = std::move(items.back());
  items.pop_back();
  return v;
}

int Array::indexOf(const Dynamic& v) const {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == v) return static_cast<int>(i);
  return -1;
}

bool Array::remove(const Dynamic& v) {
  int i = indexOf(v);
  if (i < 0) return false;
  // Takes out the first equal item and shifts the later ones down: [a,b,a] without a is [b,a].
  items.erase(items.begin() + i);
  return true;
}

std::string Array::toString() const {
  TextGuard guard(this);
  // An item's text may lead back to this list; the cut ends that walk.
  if (guard.cut()) return "...";
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) s += ",";
    s += items[i].toString();
  }
  return s + "]";
}

void Array::references(References& out) const {
  for (const Dynamic& v : items) addReference(out, v);
}

Dynamic makeArray(std::vector<Dynamic> items) { return Dynamic::fromObject(std::make_shared<Array>(std::move(items))); }

QN_REGISTER_CLASS(Array, "Array", Object) {
  c.threadRule(ThreadRule::Owned);
  c.ctor<>();
  c.prop("length", &Array::length);
  c.method("push", &Array::push);
  c.method("pop", &Array::pop);
  c.method("indexOf", &Array::indexOf);
  c.method("remove", &Array::remove);
}

}  // namespace rt
