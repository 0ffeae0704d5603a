#include "oauth/OAuthVersion.h"

namespace oauth {

const rt::EnumInfo& OAuthVersionInfo() {
  static const rt::EnumInfo info("oauth.OAuthVersion", std::vector<rt::EnumInfo::Constructor>{{"V1"}, {"V2"}});
  return info;
}

namespace {
// Known by name from start-up.
[[maybe_unused]] const rt::EnumInfo& registered = OAuthVersionInfo();
}  // namespace

}  // namespace oauth
