/*
 * Holds the token text that Client sends when it renews an access token and replaces when the
 * service issues another.
 */
#pragma once

#include <optional>
#include <string>

#include "rt/Object.h"

namespace oauth {

// An OAuth 2.0 refresh token.
class RefreshToken : public rt::Object {
  QN_OBJECT(RefreshToken)
 public:
  explicit RefreshToken(std::optional<std::string> token) : token(std::move(token)) {}

  std::optional<std::string> token;
};

}  // namespace oauth
