/*
 * Registers the version 2 token for scripts, passing both the constructor argument and later
 * writes of expires through one conversion.
 */
#include "oauth/OAuth2AccessToken.h"

#include "rt/Bind.h"

namespace oauth {

namespace {

// Numbers truncate toward zero, a truth value gives 1 or 0, anything else 0.
std::int32_t toExpires(const rt::Dynamic& v) {
  if (v.isBool()) return v.asBool() ? 1 : 0;
  // 3599.9 gives 3599. The text "3600" is not a number here and falls through to 0.
  if (v.isNumber()) return rt::Conv<std::int32_t>::from(v);
  return 0;
}

}  // namespace

QN_REGISTER_CLASS(OAuth2AccessToken, "oauth.OAuth2AccessToken", AccessToken) {
  c.ctorFn(
      [](rt::DynamicArgs a) -> std::shared_ptr<rt::Object> {
        return std::make_shared<OAuth2AccessToken>(rt::Conv<std::optional<std::string>>::from(rt::arg(a, 0)),
                                                   toExpires(rt::arg(a, 1)));
      },
      2);
  // Defined by hand so that a write goes through toExpires; the setter returns the number stored.
  rt::Member expires;
  expires.name = "expires";
  expires.kind = rt::MemberKind::Field;
  expires.get = [](rt::Object* o) { return rt::Dynamic(static_cast<OAuth2AccessToken*>(o)->expires); };
  expires.set = [](rt::Object* o, const rt::Dynamic& v) {
    auto* self = static_cast<OAuth2AccessToken*>(o);
    self->expires = toExpires(v);
    return rt::Dynamic(self->expires);
  };
  c.info().add(std::move(expires));
}

}  // namespace oauth
