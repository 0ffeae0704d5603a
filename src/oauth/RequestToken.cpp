/*
 * Registers the request token under its name, with its constructor and both optional text fields.
 */
#include "oauth/RequestToken.h"

#include "rt/Bind.h"

namespace oauth {

QN_REGISTER_CLASS(RequestToken, "oauth.RequestToken", rt::Object) {
  c.ctor<std::optional<std::string>, std::optional<std::string>>();
  c.field("token", &RequestToken::token);
  c.field("secret", &RequestToken::secret);
}

}  // namespace oauth
