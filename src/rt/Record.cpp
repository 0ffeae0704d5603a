#include "rt/Record.h"

#include "rt/Bind.h"

namespace rt {

const Dynamic* Record::find(std::string_view name) const {
  for (const Field& f : fields_)
    if (f.first == name) return &f.second;
  return nullptr;
}

Dynamic Record::get(std::string_view name) const {
  const Dynamic* v = find(name);
  return v ? *v : Dynamic();
}

void Record::set(std::string_view name, Dynamic value) {
  for (Field& f : fields_) {
    if (f.first == name) {
      f.second = std::move(value);
      return;
    }
  }
  fields_.emplace_back(std::string(name), std::move(value));
}

bool Record::remove(std::string_view name) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (it->first == name) {
      fields_.erase(it);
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

QN_REGISTER_CLASS(Record, "Record", Object) { c.ctor<>(); }

}  // namespace rt
