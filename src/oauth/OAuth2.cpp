/*
 * Creates version 2 clients, composes the authorisation page address and makes the random values
 * that tie its answer to the caller. The caller keeps the verifier, sends its challenge with the
 * address as an extra pair, and later gives the verifier to the client's code exchange. The
 * registration at the end exposes the same functions to scripts.
 */
#include "oauth/OAuth2.h"

#include "oauth/Client.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "oauth/Request.h"
#include "oauth/SecureRandom.h"
#include "rt/Base64.h"
#include "rt/Bind.h"
#include "rt/Digest.h"
#include "rt/StringTools.h"

namespace oauth {

namespace {

// Turns standard base64 into the URL alphabet and drops the padding. The bytes FB FF encode as
// "+/8=" and come out as "-_8".
std::string base64Url(std::span<const std::uint8_t> bytes) {
  std::string s = rt::Base64::encode(bytes, false);
  for (char& c : s) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

// An option's value by name, from a record or a program object; null when absent.
rt::Dynamic option(const rt::Dynamic& options, const char* name) {
  // Compares names exactly and takes the first match, so a misspelt option reads as absent.
  for (const auto& [field, value] : Request::fieldsOf(options))
    if (field == name) return value;
  return rt::Dynamic();
}

}  // namespace

std::shared_ptr<Client> OAuth2::connect(std::shared_ptr<Consumer> consumer, std::shared_ptr<OAuth2AccessToken> token,
                                        std::shared_ptr<RefreshToken> refresh) {
  auto client = std::make_shared<Client>(OAuthVersion::V2, std::move(consumer));
  client->accessToken = std::move(token);
  client->refreshToken = std::move(refresh);
  return client;
}

std::string OAuth2::nonce() { return rt::Digest::toHex(SecureRandom::bytes(16)); }

std::string OAuth2::buildAuthUrl(const std::string& endpoint, const std::string& clientId, const rt::Dynamic& options,
                                 const std::optional<std::map<std::string, std::string>>& extra) {
  std::string out = endpoint + "?response_type=code&client_id=" + rt::StringTools::urlEncode(clientId);
  if (!options.isNull()) {
    // The fixed list sets the order in the address; other option names are ignored. Only
    // redirectUri is renamed, to redirect_uri. For client "x" and state "q" the query reads
    // response_type=code&client_id=x&state=q.
    for (const char* name : {"redirectUri", "scope", "state"}) {
      rt::Dynamic value = option(options, name);
      if (value.isNull()) continue;
      out += std::string("&") + (std::string(name) == "redirectUri" ? "redirect_uri" : name) + "=" +
             rt::StringTools::urlEncode(Request::textOf(value));
    }
  }
  if (extra)
    for (const auto& [key, value] : *extra) out += "&" + key + "=" + rt::StringTools::urlEncode(value);
  return out;
}

// 32 random bytes take 44 base64 characters with padding, 43 without, which is the shortest
// verifier PKCE allows.
std::string OAuth2::codeVerifier() { return base64Url(SecureRandom::bytes(32)); }

std::string OAuth2::codeChallenge(const std::string& verifier) {
  // The hash covers the verifier's characters as sent, not the 32 bytes they encode, since the
  // server sees only the text.
  std::vector<std::uint8_t> digest = rt::Digest::make(
      rt::Digest::Algorithm::SHA256,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(verifier.data()), verifier.size()));
  return base64Url(digest);
}

QN_REGISTER_CLASS(OAuth2, "oauth.OAuth2", rt::Object) {
  c.staticMethod("connect", &OAuth2::connect);
  c.staticMethod("nonce", &OAuth2::nonce);
  // The extra pairs must already be a string map; anything else is none.
  c.staticFn("buildAuthUrl", 4, [](rt::DynamicArgs a) {
    // A record without string values gives an empty map, which adds nothing to the address, just
    // like no map.
    std::optional<std::map<std::string, std::string>> extra;
    if (const rt::Record* r = rt::arg(a, 3).asRecord()) {
      extra.emplace();
      for (const auto& [k, v] : r->entries())
        if (v.isString()) (*extra)[k] = v.asString();
    }
    return rt::Dynamic(OAuth2::buildAuthUrl(rt::Conv<std::string>::from(rt::arg(a, 0)),
                                            rt::Conv<std::string>::from(rt::arg(a, 1)), rt::arg(a, 2), extra));
  });
  c.staticMethod("codeVerifier", &OAuth2::codeVerifier);
  c.staticMethod("codeChallenge", &OAuth2::codeChallenge);
}

}  // namespace oauth
