#pragma once

#include <optional>
#include <string>

#include "rt/Object.h"

namespace oauth {

// The client's own credentials: the OAuth 1 consumer key and secret, or the
// OAuth 2 client id and secret. Plain data, shared by reference.
class Consumer : public rt::Object {
  QN_OBJECT(Consumer)
 public:
  Consumer(std::optional<std::string> key, std::optional<std::string> secret)
      : key(std::move(key)), secret(std::move(secret)) {}

  std::optional<std::string> key;
  std::optional<std::string> secret;
};

}  // namespace oauth
