/*
 * Registers the credentials class for scripts, with its two-argument constructor and both fields.
 */
#include "oauth/Consumer.h"

#include "rt/Bind.h"

namespace oauth {

QN_REGISTER_CLASS(Consumer, "oauth.Consumer", rt::Object) {
  c.ctor<std::optional<std::string>, std::optional<std::string>>();
  c.field("key", &Consumer::key);
  c.field("secret", &Consumer::secret);
}

}  // namespace oauth
