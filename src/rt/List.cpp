#include "rt/List.h"

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/TextGuard.h"
#include "rt/Turn.h"

namespace rt {

Dynamic List::pop() {
  if (items_.empty()) return Dynamic();
  Dynamic v = items_.front();
  items_.pop_front();
  return v;
}

List::~List() {
  // An item that is not the thread's own may end with it, and its end reach
  // what others reach: a call that ran alone goes on in the turn.
  for (const Dynamic& v : items_)
    if (const Object* o = v.objectPointer()) reaching(*o);
}

void List::clear() {
  // Letting go of an item may end it, and its end reach what it held.
  for (const Dynamic& v : items_)
    if (const Object* o = v.objectPointer()) reaching(*o);
  items_.clear();
}

bool List::remove(const Dynamic& item) {
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (*it == item) {
      if (const Object* o = it->objectPointer()) reaching(*o);
      items_.erase(it);
      return true;
    }
  return false;
}

Dynamic List::toArray() const {
  auto a = std::make_shared<Array>();
  a->items.assign(items_.begin(), items_.end());
  return Dynamic::fromObject(a);
}

std::string List::join(const std::string& sep) const {
  std::string out;
  bool firstItem = true;
  for (const Dynamic& v : items_) {
    if (!firstItem) out += sep;
    if (const Object* o = v.objectPointer()) reaching(*o);
    out += v.toString();
    firstItem = false;
  }
  return out;
}

// A list that holds itself, directly or further down, prints as "..." where
// it comes again, as arrays and records do.
std::string List::toString() const {
  TextGuard guard(this);
  if (guard.cut()) return "...";
  return "{" + join(", ") + "}";
}

void List::references(References& out) const {
  for (const Dynamic& v : items_) addReference(out, v);
}

QN_REGISTER_CLASS(List, "List", Object) {
  c.threadRule(ThreadRule::Owned);
  c.ctor<>();
  c.method("add", &List::add);
  c.method("push", &List::push);
  c.method("pop", &List::pop);
  c.method("first", &List::first);
  c.method("last", &List::last);
  c.method("isEmpty", &List::isEmpty);
  c.method("clear", &List::clear);
  c.method("remove", &List::remove);
  c.prop("length", &List::get_length);
  c.method("toArray", &List::toArray);
  c.method("join", &List::join);
  c.method("toString", &List::toString);
}

}  // namespace rt
