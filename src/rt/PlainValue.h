#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

// Parameter types that never hold a program object.
template <class X>
struct PlainValue : std::bool_constant<std::is_arithmetic_v<X> || std::is_enum_v<X> || std::is_same_v<X, std::string> ||
                                       std::is_same_v<X, std::string_view>> {};
template <class X>
struct PlainValue<std::optional<X>> : PlainValue<X> {};

}  // namespace rt
