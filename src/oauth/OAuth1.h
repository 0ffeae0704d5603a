#pragma once

#include <memory>
#include <string>

#include "rt/Object.h"

namespace oauth {

class Client;
class Consumer;
class OAuth1AccessToken;

// Entry points of OAuth 1.0a: a connected client and the page a user is
// sent to. Nothing here goes over the network.
class OAuth1 : public rt::Object {
  QN_OBJECT(OAuth1)
 public:
  static std::shared_ptr<Client> connect(std::shared_ptr<Consumer> consumer, std::shared_ptr<OAuth1AccessToken> token);
  // The endpoint, "?oauth_token=" and the token, joined as they stand.
  static std::string buildAuthUrl(const std::string& endpoint, const std::string& requestToken);
};

}  // namespace oauth
