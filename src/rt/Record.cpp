/*
 * Keeps named values in a vector in the order they were added, with a hash index from name to
 * position once there are enough fields. Lookups use the index when it exists and scan the vector
 * otherwise. The index views the names inside the vector, so whatever moves or removes fields must
 * drop it.
 */
#include "rt/Record.h"

#include "rt/Bind.h"
#include "rt/NestedRelease.h"
#include "rt/TextGuard.h"

namespace rt {

Record::Record(std::initializer_list<Field> fields) {
  ownedByMaker();
  // Going through set() makes a repeated name keep its first place and take its last value.
  for (const Field& f : fields) set(f.first, f.second);
}

Record::~Record() { NestedRelease::release(*this); }

void Record::buildIndex() {
  if (fields_.size() < INDEX_FROM) return;
  index_ = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
  index_->reserve(fields_.size() * 2);
  for (std::size_t i = 0; i < fields_.size(); ++i) index_->emplace(fields_[i].first, i);
}

// The pointer is good only until a field is added or removed.
const Dynamic* Record::find(std::string_view name) const {
  if (index_) {
    auto it = index_->find(name);
    return it == index_->end() ? nullptr : &fields_[it->second].second;
  }
  for (const Field& f : fields_)
    if (f.first == name) return &f.second;
  return nullptr;
}

// A missing name and a field holding null look the same here; find() tells them apart.
Dynamic Record::get(std::string_view name) const {
  const Dynamic* v = find(name);
  return v ? *v : Dynamic();
}

void Record::set(std::string_view name, Dynamic value) {
  // Replacing a value moves no name, so the index and nameChanges_ stay as they are.
  if (const Dynamic* existing = find(name)) {
    *const_cast<Dynamic*>(existing) = std::move(value);
    return;
  }
  // The index holds views of the names: a reallocation moves them.
  if (fields_.size() == fields_.capacity()) index_.reset();
  ++nameChanges_;
  fields_.emplace_back(std::string(name), std::move(value));
  // An index still here means nothing moved, so one new entry is enough.
  if (index_) index_->emplace(fields_.back().first, fields_.size() - 1);
  else buildIndex();
}

bool Record::remove(std::string_view name) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (it->first == name) {
      ++nameChanges_;
      // Later fields shift down by one, which makes their positions and name views in the index
      // stale.
      fields_.erase(it);
      index_.reset();
      buildIndex();
      return true;
    }
  }
  return false;
}

std::vector<std::string> Record::keys() const {
  std::vector<std::string> out;
  out.reserve(fields_.size());
  for (const Field& f : fields_) out.push_back(f.first);
  return out;
}

std::string Record::toString() const {
  TextGuard guard(this);
  if (guard.cut()) return "...";
  std::string s = "{";
  bool first = true;
  for (const Field& f : fields_) {
    s += first ? " " : ", ";
    first = false;
    s += f.first + " : " + f.second.toString();
  }
  return s + (fields_.empty() ? "}" : " }");
}

Dynamic makeRecord(std::initializer_list<Record::Field> fields) {
  return Dynamic::fromObject(std::make_shared<Record>(fields));
}

void Record::references(References& out) const {
  for (const Field& f : fields_) addReference(out, f.second);
}

QN_REGISTER_CLASS(Record, "Record", Object) {
  c.threadRule(ThreadRule::Owned);
  c.ctor<>();
}

}  // namespace rt
