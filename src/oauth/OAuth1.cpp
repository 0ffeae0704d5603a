/*
 * Builds version 1 clients and authorisation page addresses, and registers both functions for
 * scripts.
 */
#include "oauth/OAuth1.h"

#include "oauth/Client.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth1AccessToken.h"
#include "rt/Bind.h"

namespace oauth {

std::shared_ptr<Client> OAuth1::connect(std::shared_ptr<Consumer> consumer, std::shared_ptr<OAuth1AccessToken> token) {
  auto client = std::make_shared<Client>(OAuthVersion::V1, std::move(consumer));
  // The token may be null, for a client that has yet to ask for a request token; its requests are
  // then signed with the consumer secret alone.
  client->accessToken = std::move(token);
  return client;
}

std::string OAuth1::buildAuthUrl(const std::string& endpoint, const std::string& requestToken) {
  return endpoint + "?oauth_token=" + requestToken;
}

QN_REGISTER_CLASS(OAuth1, "oauth.OAuth1", rt::Object) {
  c.staticMethod("connect", &OAuth1::connect);
  c.staticMethod("buildAuthUrl", &OAuth1::buildAuthUrl);
}

}  // namespace oauth
