#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

// An anonymous object: named fields in the order they were first set.
class Record : public Object {
  QN_OBJECT(Record)
 public:
  using Field = std::pair<std::string, Dynamic>;
  Record() { ownedByMaker(); }
  Record(std::initializer_list<Field> fields);
  // Takes the fields as they are: their names must differ from each other.
  explicit Record(std::vector<Field> fields) : fields_(std::move(fields)) {
    ownedByMaker();
    buildIndex();
  }
  Record(const Record& other) : Object(), fields_(other.fields_) {
    ownedByMaker();
    buildIndex();
  }
  ~Record() override;
  Kind valueKind() const override { return Kind::Record; }
  std::string toString() const override;

  const Dynamic* find(std::string_view name) const;
  Dynamic get(std::string_view name) const;
  void set(std::string_view name, Dynamic value);
  bool has(std::string_view name) const { return find(name) != nullptr; }
  bool remove(std::string_view name);
  std::vector<std::string> keys() const;
  std::size_t size() const { return fields_.size(); }
  const std::vector<Field>& entries() const { return fields_; }
  // The value of the i-th field, to write in place: the field keeps its name and place.
  Dynamic& valueAt(std::size_t i) { return fields_[i].second; }
  std::shared_ptr<Record> copy() const { return std::make_shared<Record>(*this); }
  // How often a field was added or removed since the record was made: while
  // it stays the same, the names are those it was made with, in their order.
  std::uint64_t nameChanges() const { return nameChanges_; }

 protected:
  void references(References& out) const override;

 private:
  friend class NestedRelease;
  // Small records are scanned; large ones (parsed documents) get a name
  // index so that building them stays linear. Only writers touch the index,
  // so that several threads may read one record.
  static constexpr std::size_t INDEX_FROM = 16;
  void buildIndex();
  std::vector<Field> fields_;
  std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index_;
  std::uint64_t nameChanges_ = 0;
};

Dynamic makeRecord(std::initializer_list<Record::Field> fields = {});

}  // namespace rt
