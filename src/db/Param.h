#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "rt/Dynamic.h"

namespace db {

// A value listed in place for a statement's placeholder: request(sql, {id,
// name}). A text is read where it is and a value given as one is used as it
// is, so a listed text costs no value of its own; anything else becomes the
// value it would be in an array. Listed values live to the end of the
// statement that lists them, which is all the binding needs.
class Param {
 public:
  Param(const rt::Dynamic& v) : value_(&v) {}
  Param(const std::string& s) : text_(s), isText_(true) {}
  Param(std::string_view s) : text_(s), isText_(true) {}
  // A null pointer binds null, as the value made of it would.
  Param(const char* s) : text_(s ? std::string_view(s) : std::string_view()), isText_(s != nullptr), value_(&owned_) {}
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, rt::Dynamic> && !std::convertible_to<T, std::string_view> &&
             !std::same_as<std::remove_cvref_t<T>, Param> && std::constructible_from<rt::Dynamic, T &&>)
  Param(T&& v) : owned_(std::forward<T>(v)), value_(&owned_) {}
  // value_ may point at owned_.
  Param(const Param&) = delete;
  Param& operator=(const Param&) = delete;

  bool isText() const { return isText_; }
  std::string_view text() const { return text_; }
  // What is bound when this is not a text.
  const rt::Dynamic& value() const { return *value_; }
  // The value an array of these would hold.
  rt::Dynamic toDynamic() const { return isText_ ? rt::Dynamic(text_) : *value_; }

 private:
  rt::Dynamic owned_;
  std::string_view text_;
  bool isText_ = false;
  const rt::Dynamic* value_ = &owned_;
};

}  // namespace db
