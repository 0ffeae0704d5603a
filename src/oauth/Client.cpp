/*
 * Runs the token flows of both OAuth versions and sends requests with the client's current token.
 * Except for the request token, which needs an extra credential, traffic goes through the private
 * send, which builds a Request, signs it for version 1 and returns the body as text. The flows
 * turn that text into a string map, by strToMap for form-encoded answers or by parseAnswer and
 * jsonToMap for JSON, and look up their fields by name. Tokens are stored only after the required
 * fields are found. The registration at the end binds the class for scripts.
 */
#include "oauth/Client.h"

#include "oauth/AccessToken.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth1AccessToken.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "oauth/Request.h"
#include "oauth/RequestToken.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Json.h"
#include "rt/Record.h"
#include "rt/Std.h"
#include "rt/StringTools.h"

namespace oauth {

namespace {

// Each flow checks the version before it builds any data, so a mismatch throws with nothing sent.
// A client without a version fails both checks.
constexpr const char* NOT_V1 = "Cannot call an OAuth 1 method from a non-OAuth 1 flow.";
constexpr const char* NOT_V2 = "Cannot call an OAuth 2 method from a non-OAuth 2 flow.";

// An absent string becomes a null value, not an empty one: Request leaves null fields out of the
// body, the credentials and the signature.
rt::Dynamic text(const std::optional<std::string>& s) { return s ? rt::Dynamic(*s) : rt::Dynamic(); }

// Leading blanks, a sign, "0x" for hexadecimal; up to the first character
// that is not part of the number. 0 when there is none.
std::int32_t readInt(const std::optional<std::string>& s) {
  // "3600" gives 3600; a missing field and a text such as "abc" both give 0, so a bad lifetime
  // does not fail the flow.
  if (!s) return 0;
  rt::Dynamic v = rt::Std::parseInt(*s);
  return v.isNull() ? 0 : v.asInt();
}

// The result points into the map, so the map must outlive it. Null means that the name is missing;
// a name with an empty value still counts as found.
const std::string* find(const Client::StringMap& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

// Takes the parsed answer, not the string map, so that the message shows the nested structure the
// service sent.
[[noreturn]] void failAccessToken(const rt::Dynamic& answer) {
  std::string shown = rt::Json::stringify(answer, rt::Dynamic(), " ");
  // A text of one or two characters, such as "{}", tells nothing and is left out of the message.
  throw rt::Error("Failed to get access token. " + (shown.size() >= 3 ? shown : std::string()));
}

}  // namespace

// The token is a parameter so that refreshAccessToken can send without one, while request passes
// the current one.
std::string Client::send(const std::string& uri, bool post, const rt::Dynamic& data,
                         const std::shared_ptr<AccessToken>& token) {
  // The constructor throws when the client has no consumer or the address has no scheme or host,
  // before any network use.
  Request r(version, uri, consumer, token, post, data);
  // Must come before sign: the media type decides whether the body's fields enter the signature.
  if (customContentType) r.contentType = *customContentType;
  r.requestDeadline = requestDeadline;
  r.callTimeout = callTimeout;
  // Signing comes last, over the finished request. Version 2 needs no signature, because Request
  // writes the bearer header from the token itself.
  if (version == OAuthVersion::V1) r.sign();
  return r.send();
}

// A missing post flag means GET here, whereas the token flows pass true as their default.
std::string Client::request(const std::string& uri, std::optional<bool> post, const rt::Dynamic& data) {
  return send(uri, post.value_or(false), data, accessToken);
}

// Reads form-encoded text such as "oauth_token=ab&flag": "flag" has no "=" and is skipped, leaving
// one entry. With a repeated name the last value wins.
Client::StringMap Client::strToMap(const std::optional<std::string>& text) {
  StringMap out;
  if (!text || text->empty()) return out;
  for (const std::string& piece : rt::StringTools::split(*text, "&")) {
    std::vector<std::string> parts = rt::StringTools::split(piece, "=");
    if (parts.size() < 2) continue;
    // Decoding comes after the splits, so an escaped "&" or "=" inside a name or value does not
    // act as a separator.
    out[rt::StringTools::urlDecode(parts[0])] = rt::StringTools::urlDecode(parts[1]);
  }
  return out;
}

// A null, empty or non-object answer, such as an HTML error page, gives an empty object. The flows
// then report a missing access token instead of a parse error.
rt::Dynamic Client::parseAnswer(const std::optional<std::string>& text) {
  if (text) {
    std::string trimmed = rt::StringTools::trim(*text);
    if (!trimmed.empty() && trimmed[0] == '{') return rt::Json::parse(*text);
  }
  return rt::Json::parse("{}");
}

// Members whose value is null are left out: the flows read a present
// member as a usable value.
Client::StringMap Client::jsonToMap(const rt::Dynamic& object) {
  StringMap out;
  for (const auto& [name, value] : Request::fieldsOf(object)) {
    if (value.isNull()) continue;
    // Plain values keep their text, so a numeric expires_in of 3600 becomes "3600" for readInt to
    // read back. Lists and nested objects are kept as JSON text.
    if (value.isString() || value.isNumber() || value.isBool())
      out[name] = Request::textOf(value);
    else
      out[name] = rt::Json::stringify(value);
  }
  return out;
}

Client::StringMap Client::requestUrlEncoded(const std::string& uri, std::optional<bool> post, const rt::Dynamic& data) {
  return strToMap(request(uri, post, data));
}

rt::Dynamic Client::requestJSON(const std::string& uri, std::optional<bool> post, const rt::Dynamic& data) {
  return parseAnswer(request(uri, post, data));
}

// First step of the version 1 flow. It builds its own Request because the callback belongs among
// the OAuth credentials, not in the body, and because there is no token to sign with yet. The
// client's fields stay as they are.
std::shared_ptr<RequestToken> Client::getRequestToken(const std::string& uri, const std::optional<std::string>& callback,
                                                      std::optional<bool> post) {
  if (version != OAuthVersion::V1) throw rt::Error("Request token only applies to OAuth 1.");
  // A null callback is dropped by the Request constructor. With a null token the signing key is
  // the consumer secret followed by a bare "&".
  Request r(version, uri, consumer, nullptr, post.value_or(true), rt::Dynamic(),
            rt::makeRecord({{"oauth_callback", text(callback)}}));
  r.sign();
  StringMap answer = strToMap(r.send());
  const std::string* token = find(answer, "oauth_token");
  // The token is required, but a missing secret is passed on as an absent value.
  if (!token) throw rt::Error("Failed to get request token.");
  const std::string* secret = find(answer, "oauth_token_secret");
  return std::make_shared<RequestToken>(*token, secret ? std::optional<std::string>(*secret) : std::nullopt);
}

// Exchanges the authorised request token for an access token. The exchange is signed with whatever
// accessToken holds, so the request token and its secret must be there, as an OAuth1AccessToken,
// before the call.
std::shared_ptr<Client> Client::getAccessToken1(const std::string& uri, const std::optional<std::string>& verifier,
                                                std::optional<bool> post) {
  if (version != OAuthVersion::V1) throw rt::Error(NOT_V1);
  StringMap answer = strToMap(request(uri, post.value_or(true), rt::makeRecord({{"oauth_verifier", text(verifier)}})));
  const std::string* token = find(answer, "oauth_token");
  const std::string* secret = find(answer, "oauth_token_secret");
  if (!token || !secret) throw rt::Error("Failed to get access token.");
  // Replaces the token used for the exchange, and only after both fields were found.
  accessToken = std::make_shared<OAuth1AccessToken>(*token, *secret);
  // Returns this same client, which must already be owned by a shared_ptr for shared_from_this to
  // work.
  return std::static_pointer_cast<Client>(shared_from_this());
}

// Exchanges an authorisation code for tokens. Unlike getAccessToken1 it returns a new client and
// leaves this one's tokens alone.
std::shared_ptr<Client> Client::getAccessToken2(const std::string& uri, const std::optional<std::string>& code,
                                                const std::optional<std::string>& redirectUri, std::optional<bool> post,
                                                const std::optional<std::string>& codeVerifier) {
  if (version != OAuthVersion::V2) throw rt::Error(NOT_V2);
  auto data = rt::makeRecord({{"client_id", consumer ? text(consumer->key) : rt::Dynamic()},
                              {"client_secret", consumer ? text(consumer->secret) : rt::Dynamic()},
                              {"grant_type", rt::Dynamic("authorization_code")},
                              {"redirect_uri", text(redirectUri)},
                              {"code", text(code)}});
  // Added only when given, for a flow that began without a challenge has no verifier to prove.
  if (codeVerifier) data.asRecord()->set("code_verifier", rt::Dynamic(*codeVerifier));
  rt::Dynamic answer = parseAnswer(request(uri, post.value_or(true), data));
  StringMap fields = jsonToMap(answer);
  const std::string* token = find(fields, "access_token");
  // Does not return, so token can be dereferenced below.
  if (!token) failAccessToken(answer);
  auto connected = std::make_shared<Client>(version, consumer);
  const std::string* expires = find(fields, "expires_in");
  connected->accessToken =
      std::make_shared<OAuth2AccessToken>(*token, readInt(expires ? std::optional<std::string>(*expires) : std::nullopt));
  // The refresh token is optional in the answer. Without it, refreshAccessToken on the new client
  // throws.
  if (const std::string* refresh = find(fields, "refresh_token"))
    connected->refreshToken = std::make_shared<RefreshToken>(*refresh);
  return connected;
}

// Renews the access token in place and returns this client, so other holders of the same client
// see the new token too.
std::shared_ptr<Client> Client::refreshAccessToken(const std::string& uri, std::optional<bool> post) {
  if (version != OAuthVersion::V2) throw rt::Error(NOT_V2);
  if (!refreshToken) throw rt::Error("Missing refresh token.");
  auto data = rt::makeRecord({{"client_id", consumer ? text(consumer->key) : rt::Dynamic()},
                              {"client_secret", consumer ? text(consumer->secret) : rt::Dynamic()},
                              {"refresh_token", text(refreshToken->token)},
                              {"grant_type", rt::Dynamic("refresh_token")}});
  // The refresh grant authenticates with the client credentials alone: the
  // old access token stays at home.
  rt::Dynamic answer = parseAnswer(send(uri, post.value_or(true), data, nullptr));
  StringMap fields = jsonToMap(answer);
  const std::string* token = find(fields, "access_token");
  if (!token) failAccessToken(answer);
  const std::string* expires = find(fields, "expires_in");
  // Reached only with a usable answer; after a failure the old access and refresh tokens are still
  // in place.
  accessToken =
      std::make_shared<OAuth2AccessToken>(*token, readInt(expires ? std::optional<std::string>(*expires) : std::nullopt));
  // A service that rotates refresh tokens has spent the old one.
  if (const std::string* refresh = find(fields, "refresh_token")) refreshToken = std::make_shared<RefreshToken>(*refresh);
  return std::static_pointer_cast<Client>(shared_from_this());
}

// The names below are what scripts use. A version argument that is not a value of the OAuthVersion
// enum arrives as no version, and the flows then refuse to run.
QN_REGISTER_CLASS(Client, "oauth.Client", rt::Object) {
  c.ctor<std::optional<OAuthVersion>, std::shared_ptr<Consumer>>();
  // Written by name, any value stores its text form.
  rt::Member contentType;
  contentType.name = "customContentType";
  contentType.kind = rt::MemberKind::Field;
  contentType.get = [](rt::Object* o) {
    return rt::Conv<std::optional<std::string>>::to(static_cast<Client*>(o)->customContentType);
  };
  // Null clears the override, so later requests keep the media type Request starts with. The
  // setter returns the stored text, not the value passed in.
  contentType.set = [](rt::Object* o, const rt::Dynamic& v) {
    auto* self = static_cast<Client*>(o);
    self->customContentType = v.isNull() ? std::nullopt : std::optional<std::string>(Request::textOf(v));
    return rt::Conv<std::optional<std::string>>::to(self->customContentType);
  };
  c.info().add(std::move(contentType));
  c.field("version", &Client::version);
  c.field("consumer", &Client::consumer);
  c.field("accessToken", &Client::accessToken);
  c.field("refreshToken", &Client::refreshToken);
  // Both readers use no field of the client, but scripts call them on one.
  c.methodFn("strToMap", 1, [](rt::Object*, rt::DynamicArgs a) {
    return rt::Conv<Client::StringMap>::to(Client::strToMap(rt::Conv<std::optional<std::string>>::from(rt::arg(a, 0))));
  });
  c.method("getRequestToken", &Client::getRequestToken);
  c.method("getAccessToken1", &Client::getAccessToken1);
  c.method("getAccessToken2", &Client::getAccessToken2);
  c.method("refreshAccessToken", &Client::refreshAccessToken);
  c.method("requestUrlEncoded", &Client::requestUrlEncoded);
  c.method("requestJSON", &Client::requestJSON);
  c.methodFn("jsonToMap", 1,
              [](rt::Object*, rt::DynamicArgs a) { return rt::Conv<Client::StringMap>::to(Client::jsonToMap(rt::arg(a, 0))); });
  c.method("request", &Client::request);
}

}  // namespace oauth
