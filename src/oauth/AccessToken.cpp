/*
 * Registers the token base class for scripts with its token field.
 */
#include "oauth/AccessToken.h"

#include "rt/Bind.h"

namespace oauth {

QN_REGISTER_CLASS(AccessToken, "oauth.AccessToken", rt::Object) { c.field("token", &AccessToken::token); }

}  // namespace oauth
