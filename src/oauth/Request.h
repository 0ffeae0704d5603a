#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oauth/OAuthVersion.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace oauth {

class AccessToken;
class Consumer;

// One HTTP exchange of the OAuth library. It splits its URI, carries the
// OAuth 1 protocol parameters (timestamp and nonce fixed at construction),
// signs with HMAC-SHA1 for version 1 or carries the bearer token for
// version 2, writes the body and sends the whole through the HTTP client.
//
// Failures: the constructor throws "Null Object Reference" without a
// consumer and "Malformed URI" for a URI without a scheme and a host; sign()
// throws "Invalid Cast" when the token is not an OAuth 1 token. send() never
// throws for a failed exchange: it returns what body arrived and leaves the
// message in `error`.
class Request : public rt::Object {
  QN_OBJECT(Request)
 public:
  static constexpr const char* FORM_TYPE = "application/x-www-form-urlencoded";

  static constexpr bool DEFAULT_POST = false;

  Request(std::optional<OAuthVersion> version, const std::string& uri, std::shared_ptr<Consumer> consumer,
          std::shared_ptr<AccessToken> token, bool post = DEFAULT_POST, rt::Dynamic data = rt::Dynamic(),
          const rt::Dynamic& params = rt::Dynamic());

  void sign();
  std::string baseString() const;
  std::string baseStringURI() const;
  std::string baseStringParameters() const;
  std::string composeHeader() const;
  std::optional<std::string> postDataStr() const;
  std::string uri() const;
  std::string send();
  std::optional<std::string> get_error() const { return error; }

  static std::string generateNonce();
  // Percent-encoding of the signature: keeps letters, digits and - . _ ~
  // (by name, a null text gives null).
  static std::string encode(std::string_view text);

  // The text of a parameter or body value: text as it is, numbers in
  // decimal, truth values as "true" or "false".
  static std::string textOf(const rt::Dynamic& value);
  // The named fields of a record or a program object, in their order.
  static std::vector<std::pair<std::string, rt::Dynamic>> fieldsOf(const rt::Dynamic& value);

  std::string contentType = FORM_TYPE;
  // See net::Http::requestDeadline.
  double requestDeadline = 0;
  // See net::Http::cnxTimeout; 0 keeps its own.
  double callTimeout = 0;
  std::optional<OAuthVersion> version;
  std::shared_ptr<Consumer> consumer;
  std::shared_ptr<AccessToken> token;
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool post = false;
  std::map<std::string, std::string> credentials;
  rt::Dynamic data;
  std::optional<std::string> error;
};

}  // namespace oauth
