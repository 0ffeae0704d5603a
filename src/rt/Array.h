/*
 * Keeps a script list in a plain vector of values, open to C++ code through items as well as
 * through the methods.
 */
#pragma once

#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

// A growable list of values. Reads past the end give null.
class Array : public Object {
  QN_OBJECT(Array)
 public:
  Array() { ownedByMaker(); }
  explicit Array(std::vector<Dynamic> v) : items(std::move(v)) { ownedByMaker(); }
  ~Array() override;
  Kind valueKind() const override { return Kind::Array; }
  std::string toString() const override;

  std::size_t length() const { return items.size(); }
  Dynamic get(std::size_t i) const { return i < items.size() ? items[i] : Dynamic(); }
  void set(std::size_t i, Dynamic v) {
    // Fills the gap with nulls: set(4, v) on a list of 2 gives length 5, with null at 2 and 3.
    if (i >= items.size()) items.resize(i + 1);
    items[i] = std::move(v);
  }
  void push(Dynamic v) { items.push_back(std::move(v)); }
  Dynamic pop();
  int indexOf(const Dynamic& v) const;
  bool remove(const Dynamic& v);

  // Growing it may move the storage, which ends references into it.
  std::vector<Dynamic> items;

 protected:
  void references(References& out) const override;
};

Dynamic makeArray(std::vector<Dynamic> items = {});

}  // namespace rt
