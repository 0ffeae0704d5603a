#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "rt/Dynamic.h"

namespace rt {

// Every failure the system raises is an rt::Error carrying a value; its text
// is what users and scripts see. Plain texts are the common case.
class Error : public std::exception {
 public:
  explicit Error(std::string message);
  explicit Error(const char* message) : Error(std::string(message)) {}
  explicit Error(Dynamic value);

  const char* what() const noexcept override { return text_.c_str(); }
  const Dynamic& value() const { return value_; }
  const std::string& message() const { return text_; }

 private:
  Dynamic value_;
  std::string text_;
};

inline constexpr const char* NULL_OBJECT_REFERENCE = "Null Object Reference";
inline constexpr const char* INVALID_CAST = "Invalid Cast";

// The value a caught failure carries: an Error's own value, "Out of memory"
// for a failed allocation, the text of any other exception, and `unknown`
// for what is not a std::exception at all.
Dynamic errorValue(const std::exception& e);
Dynamic errorValue(std::exception_ptr error, const char* unknown = "Unknown error");

// A failed allocation of a size a script asked for: "Out of memory" and the
// size, which a caller that catches std::bad_alloc where the size is known
// raises in its place.
[[noreturn]] void throwOutOfMemory(std::size_t bytes);
inline constexpr const char* OUT_OF_MEMORY = "Out of memory";

[[noreturn]] void throwNullReference();
[[noreturn]] void throwInvalidCast();

// Dereference guard: using a missing object is the null-reference error.
template <class P>
inline auto& deref(const P& p) {
  if (!p) throwNullReference();
  return *p;
}

}  // namespace rt
