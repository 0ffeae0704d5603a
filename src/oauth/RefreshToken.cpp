/*
 * Registers the refresh token for scripts with its constructor and field.
 */
#include "oauth/RefreshToken.h"

#include "rt/Bind.h"

namespace oauth {

QN_REGISTER_CLASS(RefreshToken, "oauth.RefreshToken", rt::Object) {
  c.ctor<std::optional<std::string>>();
  c.field("token", &RefreshToken::token);
}

}  // namespace oauth
