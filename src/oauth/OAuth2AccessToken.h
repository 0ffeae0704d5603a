#pragma once

#include <cstdint>

#include "oauth/AccessToken.h"

namespace oauth {

// An OAuth 2.0 bearer token. `expires` is whatever its maker supplies (the
// token endpoint's seconds of validity, or what a token file holds); the
// library never compares it with the clock.
class OAuth2AccessToken : public AccessToken {
  QN_OBJECT(OAuth2AccessToken)
 public:
  explicit OAuth2AccessToken(std::optional<std::string> token, std::int32_t expires = 0)
      : AccessToken(std::move(token)), expires(expires) {}

  std::int32_t expires;
};

}  // namespace oauth
