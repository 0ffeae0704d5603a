#pragma once

#include "oauth/AccessToken.h"

namespace oauth {

// An OAuth 1.0a access token; its secret enters the signing key.
class OAuth1AccessToken : public AccessToken {
  QN_OBJECT(OAuth1AccessToken)
 public:
  OAuth1AccessToken(std::optional<std::string> token, std::optional<std::string> secret)
      : AccessToken(std::move(token)), secret(std::move(secret)) {}

  std::optional<std::string> secret;
};

}  // namespace oauth
