#pragma once

#include <optional>

#include "rt/Bind.h"
#include "rt/Enum.h"

namespace oauth {

// The two protocol versions a client speaks.
enum class OAuthVersion { V1, V2 };

const rt::EnumInfo& OAuthVersionInfo();

}  // namespace oauth

// Scripts hand versions around as values of the reflected enum; anything
// else (an index, a name, another enum) is no version at all.
template <>
struct rt::Conv<std::optional<oauth::OAuthVersion>> {
  static std::optional<oauth::OAuthVersion> from(const rt::Dynamic& d) {
    const rt::EnumValue* e = d.asEnum();
    if (e == nullptr || &e->enumInfo() != &oauth::OAuthVersionInfo()) return std::nullopt;
    return static_cast<oauth::OAuthVersion>(e->index());
  }
  static rt::Dynamic to(const std::optional<oauth::OAuthVersion>& v) {
    return v ? oauth::OAuthVersionInfo().createByIndex(static_cast<int>(*v)) : rt::Dynamic();
  }
};
