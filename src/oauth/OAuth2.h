#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace oauth {

class Client;
class Consumer;
class OAuth2AccessToken;
class RefreshToken;

// Entry points of OAuth 2.0: a connected client, the authorisation page's
// URL, a fresh "state" value and the PKCE pair. Nothing here goes over the
// network.
class OAuth2 : public rt::Object {
  QN_OBJECT(OAuth2)
 public:
  static std::shared_ptr<Client> connect(std::shared_ptr<Consumer> consumer, std::shared_ptr<OAuth2AccessToken> token,
                                         std::shared_ptr<RefreshToken> refresh);
  // 32 lower-case hexadecimal digits from the cryptographic generator.
  static std::string nonce();
  // options: a record or object read by the names redirectUri, scope and
  // state; extra: further pairs, the keys as they stand, the values encoded.
  static std::string buildAuthUrl(const std::string& endpoint, const std::string& clientId, const rt::Dynamic& options,
                                  const std::optional<std::map<std::string, std::string>>& extra);

  // PKCE: a verifier of 43 characters and its S256 challenge (the base64url
  // SHA-256 of the verifier, without padding).
  static std::string codeVerifier();
  static std::string codeChallenge(const std::string& verifier);
};

}  // namespace oauth
