/*
 * Builds, signs and sends one HTTP request with OAuth authorisation. The constructor splits the
 * address and fills the credentials; sign then derives a signature from the method, address,
 * query, form body and credentials and stores it among those credentials, from where composeHeader
 * writes it into the header. Method, data and media type must therefore be final before sign, and
 * sign must come before send. A failed exchange does not throw: send returns the body it got and
 * leaves the message in error.
 */
#include "oauth/Request.h"

#include <algorithm>
#include <chrono>

#include "net/Http.h"
#include "oauth/AccessToken.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth1AccessToken.h"
#include "oauth/SecureRandom.h"
#include "rt/Base64.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Digest.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/StringTools.h"

namespace oauth {

namespace {

// Letters pass through encode unchanged, so the nonce looks the same in the header and in the
// signed text.
constexpr const char* NONCE_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The parts of RFC 3986's reference pattern: scheme, authority, path,
// query, fragment; an absent part is null. Every text splits.
struct UriParts {
  // Absent and empty differ: a bare "?" at the end gives an empty query, no "?" gives none. uri
  // writes neither.
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

UriParts splitUri(std::string_view s) {
  UriParts p;
  std::size_t pos = 0;
  std::size_t colon = s.find_first_of(":/?#");
  // A colon ends a scheme only if it comes before any "/", "?" or "#" and has text in front of it,
  // so "/a:b" is all path.
  if (colon != std::string_view::npos && colon > 0 && s[colon] == ':') {
    p.scheme = std::string(s.substr(0, colon));
    pos = colon + 1;
  }
  if (s.substr(pos, 2) == "//") {
    std::size_t end = s.find_first_of("/?#", pos + 2);
    if (end == std::string_view::npos) end = s.size();
    p.authority = std::string(s.substr(pos + 2, end - pos - 2));
    pos = end;
  }
  std::size_t end = s.find_first_of("?#", pos);
  if (end == std::string_view::npos) end = s.size();
  p.path = std::string(s.substr(pos, end - pos));
  pos = end;
  if (pos < s.size() && s[pos] == '?') {
    end = s.find('#', pos + 1);
    if (end == std::string_view::npos) end = s.size();
    p.query = std::string(s.substr(pos + 1, end - pos - 1));
    pos = end;
  }
  if (pos < s.size() && s[pos] == '#') {
    end = s.find('\n', pos + 1);  // as "." of the pattern, which stops at a line feed
    if (end == std::string_view::npos) end = s.size();
    p.fragment = std::string(s.substr(pos + 1, end - pos - 1));
  }
  return p;
}

// This one test decides both how postDataStr writes the body and whether the body is signed, which
// keeps the two in step.
bool isFormType(const std::string& type) { return type == Request::FORM_TYPE; }

}  // namespace

Request::Request(std::optional<OAuthVersion> version, const std::string& uri, std::shared_ptr<Consumer> consumer,
                 std::shared_ptr<AccessToken> token, bool post, rt::Dynamic data, const rt::Dynamic& params)
    : version(version), consumer(std::move(consumer)), token(std::move(token)), post(post), data(std::move(data)) {
  // Tests the member, because the parameter of the same name has already been moved from. A
  // consumer is required for version 2 as well.
  if (!this->consumer) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  UriParts parts = splitUri(uri);
  // Without a scheme and a host there is nothing to sign or to send to.
  if (!parts.scheme || !parts.authority || parts.authority->empty()) throw rt::Error("Malformed URI");
  scheme = std::move(parts.scheme);
  authority = std::move(parts.authority);
  path = std::move(parts.path);
  query = std::move(parts.query);
  fragment = std::move(parts.fragment);

  // Whole seconds since the epoch: 1700000000123 milliseconds become 1700000000.
  auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count() /
                 1000;
  // These are filled for either version, but a version 2 header uses the token alone. A null key
  // or token is sent as the text "null".
  credentials["oauth_consumer_key"] = this->consumer->key.value_or("null");
  if (this->token) credentials["oauth_token"] = this->token->token.value_or("null");
  credentials["oauth_signature_method"] = "HMAC-SHA1";
  credentials["oauth_timestamp"] = std::to_string(seconds);
  credentials["oauth_nonce"] = generateNonce();
  credentials["oauth_version"] = "1.0";
  // Runs last, so a parameter can add a credential, as oauth_callback does, or replace one set
  // above. Null values are skipped.
  for (const auto& [name, value] : fieldsOf(params))
    if (!value.isNull()) credentials[name] = textOf(value);
}

std::string Request::generateNonce() { return SecureRandom::text(6, NONCE_LETTERS); }

// Percent-encodes every byte outside the unreserved set, as OAuth 1 signatures demand: a space
// becomes "%20", not "+", and the hexadecimal digits are upper case. A two-byte UTF-8 character
// gives two escapes.
std::string Request::encode(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      // Where char is signed, a byte above 127 would be negative and index outside HEX. For "/"
      // (0x2F) the digits are HEX[2] and HEX[15], giving "%2F".
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += HEX[b >> 4];
      out += HEX[b & 15];
    }
  }
  return out;
}

std::string Request::textOf(const rt::Dynamic& value) {
  if (value.isString()) return value.asString();
  return value.toString();
}

// Gives records and program objects one shape, so the body, the signature and the option lookups
// read them alike. Any other value, null included, has no fields.
std::vector<std::pair<std::string, rt::Dynamic>> Request::fieldsOf(const rt::Dynamic& value) {
  std::vector<std::pair<std::string, rt::Dynamic>> out;
  if (const rt::Record* r = value.asRecord()) {
    for (const auto& [name, v] : r->entries()) out.emplace_back(name, v);
  } else if (value.isObject() && value.kind() == rt::Kind::Object) {
    rt::Object* o = value.asObject().get();
    // Members without a getter cannot be read and are skipped.
    for (const rt::Member* m : o->classInfo().fields())
      if (m->get) out.emplace_back(m->name, m->get(o));
  }
  return out;
}

std::string Request::baseStringURI() const {
  std::string out = rt::StringTools::toLowerCase(scheme.value_or("")) + "://";
  const std::string& auth = authority.value_or("");
  std::size_t colon = auth.find(':');
  out += rt::StringTools::toLowerCase(auth.substr(0, colon));
  if (colon != std::string::npos) {
    std::string port = auth.substr(colon + 1);
    std::string s = rt::StringTools::toLowerCase(scheme.value_or(""));
    // A default port is dropped because both sides must sign the same text; http on 8080 keeps
    // ":8080", and an empty port loses its colon.
    bool isDefault = (s == "http" && port == "80") || (s == "https" && port == "443");
    if (!port.empty() && !isDefault) out += ":" + port;
  }
  // The request line always carries a path, "/" at the least, and that is
  // what the peer signs.
  out += path.empty() ? "/" : path;
  return out;
}

// Gathers all that is signed besides method and address: query pairs, form body fields and
// credentials. Repeated names are kept as separate pairs.
std::string Request::baseStringParameters() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (query && !query->empty()) {
    for (const std::string& piece : rt::StringTools::split(*query, "&")) {
      // Only the first "=" separates, so "a=b=c" has the value "b=c".
      std::size_t eq = piece.find('=');
      std::string name = piece.substr(0, eq);
      std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
      // Decoding and encoding again gives one spelling, however the caller escaped the query.
      pairs.emplace_back(encode(rt::StringTools::urlDecode(name)), encode(rt::StringTools::urlDecode(value)));
    }
  }
  // A body of another media type is not part of an OAuth 1 signature.
  if (!data.isNull() && isFormType(contentType))
    for (const auto& [name, value] : fieldsOf(data))
      if (!value.isNull()) pairs.emplace_back(encode(name), encode(textOf(value)));
  // A signature never signs itself.
  for (const auto& [name, value] : credentials)
    if (name != "oauth_signature") pairs.emplace_back(encode(name), encode(value));
  // The order is that of the encoded text, not of numbers: a=10 comes before a=2. Sorting before
  // encoding could give another order and a signature the peer rejects.
  std::sort(pairs.begin(), pairs.end());  // by name, then value, byte by byte
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += "&";
    out += name + "=" + value;
  }
  return out;
}

std::string Request::baseString() const {
  // Values are encoded a second time here, as the standard asks: "b c" is "b%20c" in the
  // parameters and "b%2520c" in the base string.
  return std::string(post ? "POST" : "GET") + "&" + encode(baseStringURI()) + "&" + encode(baseStringParameters());
}

// Signs the request as it stands; a later change to a signed part needs another call, which
// replaces the old signature.
void Request::sign() {
  // The "&" stays even without a token secret: secrets "k" and "t" give "k&t", "k" alone gives
  // "k&".
  std::string key = encode(consumer->secret.value_or("")) + "&";
  if (token) {
    auto* oauth1 = dynamic_cast<OAuth1AccessToken*>(token.get());
    // A token of another class has no secret to sign with, so it is refused rather than treated as
    // having none.
    if (oauth1 == nullptr) throw rt::Error(rt::INVALID_CAST);
    if (oauth1->secret) key += encode(*oauth1->secret);
  }
  std::vector<std::uint8_t> mac = rt::Digest::hmacSha1(key, baseString());
  // The 20-byte code becomes 28 base64 characters; composeHeader escapes any "+", "/" or "=" in
  // them.
  credentials["oauth_signature"] = rt::Base64::encode(std::span<const std::uint8_t>(mac));
}

std::string Request::composeHeader() const {
  if (version == OAuthVersion::V2) {
    // An empty text means that there is nothing to send; send makes the same test and sets no
    // header.
    if (!token || !token->token) return "";
    return "Bearer " + *token->token;
  }
  std::string out = "OAuth ";
  bool first = true;
  // Writes each credential as name="value", including oauth_signature if sign has run.
  for (const auto& [name, value] : credentials) {
    if (!first) out += ", ";
    first = false;
    out += encode(name) + "=\"" + encode(value) + "\"";
  }
  return out;
}

// A form body uses the same encoding and skips the same null fields as baseStringParameters, so
// the peer can recompute the signature from what it receives. Other media types send the data as
// text, and null data then means no body.
std::optional<std::string> Request::postDataStr() const {
  if (!isFormType(contentType)) {
    if (data.isNull()) return std::nullopt;
    return textOf(data);
  }
  std::string out;
  for (const auto& [name, value] : fieldsOf(data)) {
    if (value.isNull()) continue;
    if (!out.empty()) out += "&";
    out += encode(name) + "=" + encode(textOf(value));
  }
  return out;
}

std::string Request::uri() const {
  std::string out = scheme.value_or("null") + "://" + authority.value_or("null") + path;
  if (query && !query->empty()) out += "?" + *query;
  if (fragment && !fragment->empty()) out += "#" + *fragment;
  return out;
}

// Performs the exchange and returns the body, also when it fails, so a caller tells the cases
// apart by error.
std::string Request::send() {
  // Cleared first, so that a message from an earlier send does not linger.
  error = std::nullopt;
  std::string s = rt::StringTools::toLowerCase(scheme.value_or(""));
  // Other schemes end here without network use: the result is empty and error is set.
  if (s != "http" && s != "https") {
    error = "Invalid URL";
    return "";
  }
  // The scheme in lower case, for the client matches it as written; the
  // fragment is the caller's and never goes on the wire.
  std::string target = uri();
  // Lower-casing keeps the length, so exactly the scheme is replaced: "HTTPS" and "https" both
  // have five characters.
  target.replace(0, scheme->size(), s);
  if (std::size_t hash = target.find('#'); hash != std::string::npos) target.resize(hash);

  net::Http http(target);
  http.requestDeadline = requestDeadline;
  // At 0 the HTTP client keeps its own timeout.
  if (callTimeout > 0) http.cnxTimeout = callTimeout;
  // A request without a version matches neither branch and goes out with no Authorization header.
  if (version == OAuthVersion::V1) {
    http.setHeader("Authorization", composeHeader());
  } else if (version == OAuthVersion::V2 && token && token->token) {
    http.setHeader("Authorization", composeHeader());
  }
  if (!data.isNull()) {
    http.setHeader("Content-Type", contentType);
    http.setPostData(postDataStr());
  }
  std::string result;
  // Both handlers write to locals of this call by reference, so they must run before request
  // returns.
  http.onData = [&result](const std::string& body) { result = body; };
  http.onError = [&](const std::string& message) {
    // Services often explain a refusal in the body, so it is still returned, or an empty text if
    // there was none.
    result = http.responseData.value_or("");
    error = message;
  };
  http.request(post);
  return result;
}

QN_REGISTER_CLASS(Request, "oauth.Request", rt::Object) {
  // Built by hand because the fifth argument has a default, DEFAULT_POST, when a script leaves it
  // out.
  c.ctorFn(
      [](rt::DynamicArgs a) -> std::shared_ptr<rt::Object> {
        return std::make_shared<Request>(
            rt::Conv<std::optional<OAuthVersion>>::from(rt::arg(a, 0)), rt::Conv<std::string>::from(rt::arg(a, 1)),
            rt::Conv<std::shared_ptr<Consumer>>::from(rt::arg(a, 2)),
            rt::Conv<std::shared_ptr<AccessToken>>::from(rt::arg(a, 3)), rt::argOr<bool>(a, 4, Request::DEFAULT_POST), rt::arg(a, 5),
            rt::arg(a, 6));
      },
      7);
  c.field("contentType", &Request::contentType);
  c.field("version", &Request::version);
  c.field("consumer", &Request::consumer);
  c.field("token", &Request::token);
  c.field("scheme", &Request::scheme);
  c.field("authority", &Request::authority);
  c.field("path", &Request::path);
  c.field("query", &Request::query);
  c.field("fragment", &Request::fragment);
  c.field("post", &Request::post);
  c.field("credentials", &Request::credentials);
  c.field("data", &Request::data);
  c.field("error", &Request::error);
  c.method("sign", &Request::sign);
  c.method("baseString", &Request::baseString);
  c.method("baseStringURI", &Request::baseStringURI);
  c.method("baseStringParameters", &Request::baseStringParameters);
  c.method("composeHeader", &Request::composeHeader);
  c.method("postDataStr", &Request::postDataStr);
  c.method("uri", &Request::uri);
  c.method("send", &Request::send);
  c.method("get_error", &Request::get_error);
  c.staticMethod("generateNonce", &Request::generateNonce);
  c.staticFn("encode", 1, [](rt::DynamicArgs a) {
    const rt::Dynamic& text = rt::arg(a, 0);
    // Null stays null for scripts instead of being encoded as text.
    return text.isNull() ? rt::Dynamic() : rt::Dynamic(Request::encode(rt::Conv<std::string>::from(text)));
  });
}

}  // namespace oauth
