#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "oauth/OAuthVersion.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace oauth {

class AccessToken;
class Consumer;
class RefreshToken;
class RequestToken;

// The working object of the OAuth library: one protocol version, the client
// credentials, the current tokens and an optional media type for bodies. It
// runs the token flows of both versions and sends authorised requests, each
// through a fresh Request.
//
// Failures are rt::Errors with the fixed messages of each flow; a failed
// HTTP exchange is not one (its body is the answer). A failed operation
// leaves every field as it was. One thread at a time.
class Client : public rt::Object {
  QN_OBJECT(Client)
 public:
  using StringMap = std::map<std::string, std::string>;

  Client(std::optional<OAuthVersion> version, std::shared_ptr<Consumer> consumer)
      : version(version), consumer(std::move(consumer)) {}

  static StringMap strToMap(const std::optional<std::string>& text);
  std::shared_ptr<RequestToken> getRequestToken(const std::string& uri, const std::optional<std::string>& callback,
                                                std::optional<bool> post = std::nullopt);
  std::shared_ptr<Client> getAccessToken1(const std::string& uri, const std::optional<std::string>& verifier,
                                          std::optional<bool> post = std::nullopt);
  // codeVerifier: the PKCE verifier of the authorisation request, when it
  // carried a challenge.
  std::shared_ptr<Client> getAccessToken2(const std::string& uri, const std::optional<std::string>& code,
                                          const std::optional<std::string>& redirectUri,
                                          std::optional<bool> post = std::nullopt,
                                          const std::optional<std::string>& codeVerifier = std::nullopt);
  std::shared_ptr<Client> refreshAccessToken(const std::string& uri, std::optional<bool> post = std::nullopt);
  StringMap requestUrlEncoded(const std::string& uri, std::optional<bool> post = std::nullopt,
                              const rt::Dynamic& data = rt::Dynamic());
  rt::Dynamic requestJSON(const std::string& uri, std::optional<bool> post = std::nullopt,
                          const rt::Dynamic& data = rt::Dynamic());
  static StringMap jsonToMap(const rt::Dynamic& object);
  std::string request(const std::string& uri, std::optional<bool> post = std::nullopt,
                      const rt::Dynamic& data = rt::Dynamic());

  // The JSON answer rule: an answer is parsed only when its trimmed text
  // begins with "{"; anything else reads as an empty object.
  static rt::Dynamic parseAnswer(const std::optional<std::string>& text);

  std::optional<std::string> customContentType;
  // Seconds each request may take in all (0: no bound); see net::Http.
  double requestDeadline = 0;
  // Seconds connecting, sending and each read may wait (0: net::Http's own).
  double callTimeout = 0;
  std::optional<OAuthVersion> version;
  std::shared_ptr<Consumer> consumer;
  std::shared_ptr<AccessToken> accessToken;
  std::shared_ptr<RefreshToken> refreshToken;

 private:
  std::string send(const std::string& uri, bool post, const rt::Dynamic& data,
                   const std::shared_ptr<AccessToken>& token);
};

}  // namespace oauth
