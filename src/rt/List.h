#pragma once

#include <list>
#include <string>

#include "rt/Array.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

// A linked list of values for scripts: add at the end, push at the front,
// pop from the front; first and last are null on an empty list.
class List : public Object {
  QN_OBJECT(List)
 public:
  List() { ownedByMaker(); }
  ~List() override;
  void add(const Dynamic& item) { items_.push_back(item); }
  void push(const Dynamic& item) { items_.push_front(item); }
  Dynamic pop();
  Dynamic first() const { return items_.empty() ? Dynamic() : items_.front(); }
  Dynamic last() const { return items_.empty() ? Dynamic() : items_.back(); }
  bool isEmpty() const { return items_.empty(); }
  void clear();
  // Removes the first item equal to the value; false when there is none.
  bool remove(const Dynamic& item);
  int get_length() const { return static_cast<int>(items_.size()); }
  Dynamic toArray() const;
  // The items, first to last, for readers that walk them in place.
  const std::list<Dynamic>& items() const { return items_; }
  std::string join(const std::string& sep) const;
  std::string toString() const override;

 protected:
  void references(References& out) const override;

 private:
  std::list<Dynamic> items_;
};

// Calls f with each item of a list value a script hands over, an Array (a
// table) or a List, first to last; false, with no call, for any other value.
template <class F>
bool forEachItem(const Dynamic& value, F&& f) {
  if (const Array* a = value.asArray()) {
    for (const Dynamic& item : a->items) f(item);
    return true;
  }
  if (auto l = value.as<List>()) {
    for (const Dynamic& item : l->items()) f(item);
    return true;
  }
  return false;
}

}  // namespace rt
