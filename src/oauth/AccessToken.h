#pragma once

#include <optional>
#include <string>

#include "rt/Object.h"

namespace oauth {

// The common base of the two access tokens; never made on its own.
class AccessToken : public rt::Object {
  QN_OBJECT(AccessToken)
 public:
  explicit AccessToken(std::optional<std::string> token) : token(std::move(token)) {}

  std::optional<std::string> token;
};

}  // namespace oauth
