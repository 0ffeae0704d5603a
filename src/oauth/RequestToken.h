#pragma once

#include <optional>
#include <string>

#include "rt/Object.h"

namespace oauth {

// An OAuth 1.0a temporary (request) token and its secret. Not an access
// token: it cannot sign a request until it is made into one.
class RequestToken : public rt::Object {
  QN_OBJECT(RequestToken)
 public:
  RequestToken(std::optional<std::string> token, std::optional<std::string> secret)
      : token(std::move(token)), secret(std::move(secret)) {}

  std::optional<std::string> token;
  std::optional<std::string> secret;
};

}  // namespace oauth
