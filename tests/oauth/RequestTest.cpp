/*
 * Checks how oauth::Request builds, signs and sends a request. The protocol parameters are held in
 * credentials, baseStringParameters merges them with the query and form data, baseString joins
 * that to the method and address, and sign stores the resulting HMAC back in credentials for
 * composeHeader to write out. Values that must be fixed therefore have to be set before sign is
 * called. Only the last test uses a server; the others compare strings.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oauth/Consumer.h"
#include "oauth/OAuth1AccessToken.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/Request.h"
#include "rt/Base64.h"
#include "rt/Digest.h"
#include "rt/Record.h"
#include "rt/StringTools.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestUtil.h"

namespace {

using oauth::OAuthVersion;
using oauth::Request;

std::shared_ptr<oauth::Consumer> consumer(const char* key, const char* secret) {
  return std::make_shared<oauth::Consumer>(key, secret);
}

// The worked examples of RFC 5849 carry no oauth_version
// and fixed timestamps and nonces.
void fix(Request& r, const std::string& timestamp, const std::string& nonce) {
  // The constructor has already filled in a current time, a random nonce and a version. They are
  // part of the signed text, so they must be replaced before the base string or signature is
  // computed.
  r.credentials["oauth_timestamp"] = timestamp;
  r.credentials["oauth_nonce"] = nonce;
  r.credentials.erase("oauth_version");
}

TEST(OAuthRequest, SignatureBaseStringOfRfc5849sExample) {
  auto token = std::make_shared<oauth::OAuth1AccessToken>("kkg2d1bg8f75shh5", "secret");
  // The parameters come from three places, the query, the form data and the credentials, and a3
  // occurs in two of them. Both values must be kept.
  Request r(OAuthVersion::V1, "http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b",
            consumer("9djdj82h48djs9d2", "s"), token, true, rt::makeRecord({{"c2", rt::Dynamic("")}, {"a3", rt::Dynamic("2 q")}}));
  fix(r, "137131201", "7d8f3e4a");
  // Pairs are sorted by encoded name and then by value, so a3=2%20q precedes a3=a. Query values
  // are decoded and encoded again: %3D%253D is read as =%3D and comes out as %3D%253D. Empty
  // values such as c2 keep their equals sign.
  EXPECT_EQ(r.baseStringParameters(),
            "a2=r%20b&a3=2%20q&a3=a&b5=%3D%253D&c%40=&c2=&oauth_consumer_key=9djdj82h48djs9d2&oauth_nonce=7d8f3e4a&"
            "oauth_signature_method=HMAC-SHA1&oauth_timestamp=137131201&oauth_token=kkg2d1bg8f75shh5");
  // The joined parameters are encoded a second time as one unit, which turns b5=%3D%253D into
  // b5%3D%253D%25253D. The address appears without its query, because those pairs are already
  // among the parameters.
  EXPECT_EQ(r.baseString(),
            "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D%"
            "26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1%"
            "26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

// The three signed requests of the opening example of RFC 5849:
// temporary credentials, token credentials, a protected resource.
TEST(OAuthRequest, HmacSha1SignaturesOfRfc5849sExample) {
  // The params go into the constructor's last argument, apart from the form data, which is null in
  // all three cases. A null token means that the signing key has no token secret.
  struct Case {
    std::string uri;
    bool post;
    std::shared_ptr<oauth::OAuth1AccessToken> token;
    rt::Dynamic params;
    std::string timestamp, nonce, signature;
  };
  std::vector<Case> cases = {
      {"https://photos.example.net/initiate", true, nullptr,
       rt::makeRecord({{"oauth_callback", rt::Dynamic("http://printer.example.com/ready")}}), "137131200", "wIjqoS",
       "74KNZJeDHnMBp0EMJ9ZHt/XKycU="},
      {"https://photos.example.net/token", true,
       std::make_shared<oauth::OAuth1AccessToken>("hh8y41x9cueuliin", "hdro6908p8h5va26"),
       rt::makeRecord({{"oauth_verifier", rt::Dynamic("hfdp7dh39dks9884")}}), "137131201", "walatlh",
       "gKgrFCywp7rO0OXSjdot/IHF7IU="},
      {"http://photos.example.net/photos?file=vacation.jpg&size=original", false,
       std::make_shared<oauth::OAuth1AccessToken>("nnpp935s01sl7vtp", "pfsferu6ol9j7j98"), rt::Dynamic(), "137131202",
       "chapoH", "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
  };
  for (const Case& c : cases) {
    Request r(OAuthVersion::V1, c.uri, consumer("dpf43f3p2l4k3l03", "kd24iq12o263ja94"), c.token, c.post, rt::Dynamic(),
              c.params);
    // This must come before sign, as the expected signatures hold just for these timestamps and
    // nonces.
    fix(r, c.timestamp, c.nonce);
    r.sign();
    // The stored signature is plain base64, with its slash and equals signs not yet
    // percent-encoded.
    EXPECT_EQ(r.credentials["oauth_signature"], c.signature) << c.uri;
  }
}

TEST(OAuthRequest, BaseStringUriKeepsOnlySchemeHostPortAndPath) {
  // Scheme and host are lowercased while the path keeps its case and its escapes. A port is
  // dropped only when it is the default of its own scheme: 80 goes for http and 443 for https, but
  // http with 443 keeps it. An address without a path gets a single slash.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"HTTP://EXAMPLE.COM:80/r%20v/X?id=123", "http://example.com/r%20v/X"},
      {"https://www.example.net:8080/?q=1", "https://www.example.net:8080/"},
      {"https://Host.Example:443/A/b#frag", "https://host.example/A/b"},
      {"http://host:8080/p", "http://host:8080/p"},
      {"http://host:443/p", "http://host:443/p"},
      {"http://host", "http://host/"},
  };
  for (const auto& [uri, expected] : cases) {
    Request r(OAuthVersion::V1, uri, consumer("k", "s"), nullptr);
    EXPECT_EQ(r.baseStringURI(), expected) << uri;
  }
}

TEST(OAuthRequest, QueryAndBodyPairsInTheBaseString) {
  // Only the pairs that are not protocol parameters, for brevity.
  auto own = [](const Request& r) {
    // The pairs are joined again in the order they came, so the expected strings still test the
    // sorting.
    std::string all = r.baseStringParameters(), out;
    for (const std::string& p : rt::StringTools::split(all, "&"))
      if (p.rfind("oauth_", 0) != 0) out += (out.empty() ? "" : "&") + p;
    return out;
  };
  struct Case {
    std::string uri;
    rt::Dynamic data;
    std::string contentType;
    std::string expected;
  };
  // A name without an equals sign gets an empty value, and a plus in the query is read as a space
  // and written as %20. Everything after the first equals sign belongs to the value, so a=b=c
  // gives b%3Dc. Sorting compares text, not numbers: capitals come before small letters and 10
  // before 2. A null field is left out, and data counts just when the body is a form.
  std::vector<Case> cases = {
      {"http://h/p?flag&a=1", rt::Dynamic(), Request::FORM_TYPE, "a=1&flag="},
      {"http://h/p?a=x+y&b=%3D", rt::Dynamic(), Request::FORM_TYPE, "a=x%20y&b=%3D"},
      {"http://h/p?a=b=c", rt::Dynamic(), Request::FORM_TYPE, "a=b%3Dc"},
      {"http://h/p?a=2&a=10&A=1&ab=0", rt::Dynamic(), Request::FORM_TYPE, "A=1&a=10&a=2&ab=0"},
      {"http://h/p?", rt::Dynamic(), Request::FORM_TYPE, ""},
      {"http://h/p", rt::makeRecord({{"x", rt::Dynamic()}, {"n", rt::Dynamic(5)}, {"t", rt::Dynamic(true)}}),
       Request::FORM_TYPE, "n=5&t=true"},
      {"http://h/p", rt::makeRecord({{"x", rt::Dynamic("1")}}), "application/json", ""},
  };
  for (const Case& c : cases) {
    Request r(OAuthVersion::V1, c.uri, consumer("k", "s"), nullptr, true, c.data);
    // The type is set after construction, so the base string has to consult it when asked and not
    // rely on what the constructor saw.
    r.contentType = c.contentType;
    EXPECT_EQ(own(r), c.expected) << c.uri;
  }
}

TEST(OAuthRequest, ProtocolParametersAndSigningKey) {
  // The ampersand in the secret makes its encoding visible: it must enter the key as %26 so that
  // it cannot be mistaken for the separator.
  Request r(OAuthVersion::V1, "http://h/p", consumer("key", "se&cret"), nullptr);
  EXPECT_EQ(r.credentials.count("oauth_token"), 0u);
  EXPECT_EQ(r.credentials["oauth_consumer_key"], "key");
  EXPECT_EQ(r.credentials["oauth_signature_method"], "HMAC-SHA1");
  EXPECT_EQ(r.credentials["oauth_version"], "1.0");
  const std::string& ts = r.credentials["oauth_timestamp"];
  EXPECT_EQ(ts.find_first_not_of("0123456789"), std::string::npos) << ts;
  // The value comes from the clock, so just a lower bound in seconds can be tested.
  EXPECT_GT(std::stoll(ts), 1700000000LL);

  // Without a token the key is the encoded consumer secret and "&".
  // The signature is not part of the string it signs, so signing again
  // gives the same.
  r.sign();
  // The signature is recomputed by hand from the same base string, which checks the key and the
  // base64 step separately from the text being signed.
  std::vector<std::uint8_t> mac = rt::Digest::hmacSha1("se%26cret&", r.baseString());
  EXPECT_EQ(r.credentials["oauth_signature"], rt::Base64::encode(std::span<const std::uint8_t>(mac)));
  std::string first = r.credentials["oauth_signature"];
  r.sign();
  EXPECT_EQ(r.credentials["oauth_signature"], first);

  // Building a version 1 request around an OAuth 2 token is accepted. The mismatch shows up in
  // sign, which needs an OAuth 1 token for its secret.
  Request v2(OAuthVersion::V1, "http://h/p", consumer("k", "s"), std::make_shared<oauth::OAuth2AccessToken>("t", 1));
  EXPECT_EQ(qntest::errorOf([&] { v2.sign(); }), "Invalid Cast");
}

TEST(OAuthRequest, NoncesAreSixLettersAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string n = Request::generateNonce();
    ASSERT_EQ(n.size(), 6u);
    // The cast is needed because isalpha is undefined for a negative char.
    for (char c : n) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c))) << n;
    seen.insert(n);
  }
  // Six random letters may repeat by chance, so up to four repeats in 50 are tolerated.
  EXPECT_GT(seen.size(), 45u);
}

TEST(OAuthRequest, EncodingKeepsOnlyTheUnreservedSet) {
  EXPECT_EQ(Request::encode("AZaz09-._~"), "AZaz09-._~");
  // The characters !*'() are escaped as well, although many URL encoders leave them alone. A
  // signature matches only if both sides encode alike.
  EXPECT_EQ(Request::encode("a b!*'()+/&="), "a%20b%21%2A%27%28%29%2B%2F%26%3D");
  // Encoding works byte by byte, so one letter of two UTF-8 bytes becomes two escapes with capital
  // hexadecimal digits.
  EXPECT_EQ(Request::encode("\xC3\xA9"), "%C3%A9");
}

TEST(OAuthRequest, HeadersBodiesAndUris) {
  Request bare(OAuthVersion::V2, "http://h/p", consumer("k", "s"), nullptr);
  EXPECT_EQ(bare.composeHeader(), "");
  Request bearer(OAuthVersion::V2, "http://h/p", consumer("k", "s"), std::make_shared<oauth::OAuth2AccessToken>("a/b+c", 0));
  // The bearer token is written as it is, while the version 1 header below percent-encodes its
  // values inside quotes.
  EXPECT_EQ(bearer.composeHeader(), "Bearer a/b+c");

  Request v1(OAuthVersion::V1, "http://h/p", consumer("k y", "s"), nullptr);
  std::string header = v1.composeHeader();
  EXPECT_EQ(header.rfind("OAuth ", 0), 0u);
  EXPECT_NE(header.find("oauth_consumer_key=\"k%20y\""), std::string::npos) << header;
  EXPECT_EQ(header.find("realm"), std::string::npos);

  // The form body keeps the order of the record, b before a, unlike the sorted base string. The
  // null field is skipped.
  Request form(OAuthVersion::V2, "http://h/p", consumer("k", "s"), nullptr, true,
               rt::makeRecord({{"b", rt::Dynamic("x y")}, {"skip", rt::Dynamic()}, {"a", rt::Dynamic(1.5)}}));
  EXPECT_EQ(form.postDataStr().value_or("null"), "b=x%20y&a=1.5");
  // With any type other than a form, as here, the data is taken as the finished body and nothing
  // is encoded.
  form.contentType = "application/json";
  form.data = rt::Dynamic("{\"a\":1}");
  EXPECT_EQ(form.postDataStr().value_or("null"), "{\"a\":1}");

  // A question mark with nothing after it is dropped, while a fragment is kept in this form of the
  // address.
  Request u(OAuthVersion::V1, "https://h:8/a/b?", consumer("k", "s"), nullptr);
  EXPECT_EQ(u.uri(), "https://h:8/a/b");
  Request q(OAuthVersion::V1, "https://h/a?x=1#top", consumer("k", "s"), nullptr);
  EXPECT_EQ(q.uri(), "https://h/a?x=1#top");

  // Both errors come from the constructor itself, so no request can exist without a consumer or
  // with an address that lacks a host.
  EXPECT_EQ(qntest::errorOf([] { Request(OAuthVersion::V1, "http://h/", nullptr, nullptr); }), "Null Object Reference");
  EXPECT_EQ(qntest::errorOf([] { Request(OAuthVersion::V1, "/relative/only", consumer("k", "s"), nullptr); }),
            "Malformed URI");
}

TEST(OAuthRequest, SendCarriesHeaderAndBodyAndReportsFailures) {
  qntest::LoopbackHttpServer server([](const qntest::HttpExchange& ex) {
    if (ex.path == "/denied") return qntest::HttpAnswer{401, "{\"error\":\"invalid_token\"}"};
    return qntest::HttpAnswer{200, "ok:" + ex.body};
  });
  // The fragment in the address must not reach the server, as the recorded target /api shows.
  Request r(OAuthVersion::V2, server.url("/api#fragment"), consumer("k", "s"),
            std::make_shared<oauth::OAuth2AccessToken>("tok", 0), true, rt::makeRecord({{"a", rt::Dynamic("1 2")}}));
  EXPECT_EQ(r.send(), "ok:a=1%202");
  EXPECT_FALSE(r.get_error());
  qntest::HttpExchange ex = server.last();
  EXPECT_EQ(ex.method, "POST");
  EXPECT_EQ(ex.target, "/api");
  EXPECT_EQ(ex.header("authorization"), "Bearer tok");
  EXPECT_EQ(ex.header("content-type"), "application/x-www-form-urlencoded");

  Request denied(OAuthVersion::V2, server.url("/denied"), consumer("k", "s"), nullptr);
  // An error status does not make send fail: the body is still returned, and get_error holds the
  // status text. After a success get_error is empty.
  EXPECT_EQ(denied.send(), "{\"error\":\"invalid_token\"}");
  EXPECT_EQ(denied.get_error().value_or(""), "Http Error #401");
  EXPECT_FALSE(server.last().has("authorization"));

  Request v1(OAuthVersion::V1, server.url("/v1?x=1"), consumer("k", "s"), nullptr);
  // Signing is a separate step that must come before send, since it is what puts oauth_signature
  // among the credentials for the header.
  v1.sign();
  v1.send();
  EXPECT_NE(server.last().header("authorization").find("oauth_signature=\""), std::string::npos);
  EXPECT_EQ(server.last().target, "/v1?x=1");
}

}  // namespace
