/*
 * Registers the version 1 token for scripts as a subclass of AccessToken, adding its secret.
 */
#include "oauth/OAuth1AccessToken.h"

#include "rt/Bind.h"

namespace oauth {

QN_REGISTER_CLASS(OAuth1AccessToken, "oauth.OAuth1AccessToken", AccessToken) {
  c.ctor<std::optional<std::string>, std::optional<std::string>>();
  c.field("secret", &OAuth1AccessToken::secret);
}

}  // namespace oauth
