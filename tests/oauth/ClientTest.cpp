/*
 * Runs oauth::Client against a loopback HTTP server whose answers the tests set, then compares the
 * requests the server recorded with the state the client is left in. The OAuth 2 code exchange
 * returns a new client and leaves the old one alone, whereas a refresh and the OAuth 1 token
 * exchange change the client they are called on and return it. Failures are compared by message
 * through qntest::errorOf. Most requests are checked as whole strings, so parameter order and
 * percent-encoding are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oauth/Client.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth1.h"
#include "oauth/OAuth1AccessToken.h"
#include "oauth/OAuth2.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/RefreshToken.h"
#include "oauth/RequestToken.h"
#include "rt/Record.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestUtil.h"

namespace {

using oauth::Client;
using oauth::OAuthVersion;
using qntest::HttpAnswer;
using qntest::HttpExchange;
using qntest::LoopbackHttpServer;

// The example values of the OAuth 2.0 framework's authorisation-code grant.
constexpr const char* CLIENT_ID = "s6BhdRkqt3";
constexpr const char* CLIENT_SECRET = "7Frno2CZx8RwBAdaeEtdDs";
constexpr const char* CODE = "SplxlOBeZQQYbYS6WxSbIA";
constexpr const char* REDIRECT = "https://client.example.com/cb";
constexpr const char* TOKEN_ANSWER =
    R"({"access_token":"2YotnFZFEjr1zCsicMWpAA","token_type":"example","expires_in":3600,)"
    R"("refresh_token":"tGzv3JOkF0XG5Qx2TlKWIA","example_parameter":"example_value"})";

// The client has a consumer but neither an access token nor a refresh token, which is the state
// before any exchange.
std::shared_ptr<Client> v2Client() {
  return oauth::OAuth2::connect(std::make_shared<oauth::Consumer>(CLIENT_ID, CLIENT_SECRET), nullptr, nullptr);
}

// A token endpoint that answers what the test sets.
struct TokenEndpoint {
  HttpAnswer answer{200, TOKEN_ANSWER};
  // The handler reads answer at each request, so a test can replace it between calls. The server
  // must be declared after answer: members are destroyed in reverse order, so the handler never
  // outlives the value it reads.
  LoopbackHttpServer server{[this](const HttpExchange&) { return answer; }};
};

TEST(OAuthClient, AuthorisationCodeExchange) {
  TokenEndpoint endpoint;
  auto client = v2Client();
  auto connected = client->getAccessToken2(endpoint.server.url("/token"), CODE, REDIRECT);

  HttpExchange ex = endpoint.server.last();
  EXPECT_EQ(ex.method, "POST");
  EXPECT_EQ(ex.path, "/token");
  EXPECT_EQ(ex.header("content-type"), "application/x-www-form-urlencoded");
  // The client's id and secret travel in the body, and with no access token there is nothing to
  // put in an Authorization header.
  EXPECT_FALSE(ex.has("authorization"));
  EXPECT_EQ(ex.body,
            "client_id=s6BhdRkqt3&client_secret=7Frno2CZx8RwBAdaeEtdDs&grant_type=authorization_code&"
            "redirect_uri=https%3A%2F%2Fclient.example.com%2Fcb&code=SplxlOBeZQQYbYS6WxSbIA");

  // These compare pointers: the result is another Client object that shares the very same
  // Consumer.
  ASSERT_NE(connected, client);
  EXPECT_EQ(connected->version, OAuthVersion::V2);
  EXPECT_EQ(connected->consumer, client->consumer);
  // The client holds its token through a general type, so the expiry can be reached only after a
  // cast to the OAuth 2 type.
  auto token = std::dynamic_pointer_cast<oauth::OAuth2AccessToken>(connected->accessToken);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->token.value_or(""), "2YotnFZFEjr1zCsicMWpAA");
  EXPECT_EQ(token->expires, 3600);
  ASSERT_TRUE(connected->refreshToken);
  EXPECT_EQ(connected->refreshToken->token.value_or(""), "tGzv3JOkF0XG5Qx2TlKWIA");
  EXPECT_FALSE(connected->customContentType);
  // The client it was called on stays as it was.
  EXPECT_FALSE(client->accessToken);
  EXPECT_FALSE(client->refreshToken);
}

TEST(OAuthClient, ExpiryReadFromTheTokenAnswer) {
  struct Case {
    std::string answer;
    int expires;
    bool refresh;
  };
  // Expiry is read leniently. A number and a numeric string both count, 3599.9 is cut to 3599, and
  // "0x10" is read as hexadecimal 16. A missing value or a word such as "soon" gives 0 without
  // failing the exchange. The last row also has blanks before the opening brace, which must not
  // stop the text from being taken as JSON.
  std::vector<Case> cases = {
      {R"({"access_token":"a","expires_in":3600})", 3600, false},
      {R"({"access_token":"a","expires_in":"3600"})", 3600, false},
      {R"({"access_token":"a"})", 0, false},
      {R"({"access_token":"a","expires_in":3599.9})", 3599, false},
      {R"({"access_token":"a","expires_in":"soon","refresh_token":"r"})", 0, true},
      {" \r\n\t{\"access_token\":\"a\",\"expires_in\":\"0x10\"}", 16, false},
  };
  TokenEndpoint endpoint;
  for (const Case& c : cases) {
    endpoint.answer = {200, c.answer};
    auto connected = v2Client()->getAccessToken2(endpoint.server.url("/token"), CODE, REDIRECT);
    auto token = std::dynamic_pointer_cast<oauth::OAuth2AccessToken>(connected->accessToken);
    ASSERT_TRUE(token) << c.answer;
    EXPECT_EQ(token->expires, c.expires) << c.answer;
    // An answer without refresh_token leaves the pointer null rather than pointing to an empty
    // token.
    EXPECT_EQ(static_cast<bool>(connected->refreshToken), c.refresh) << c.answer;
  }
}

TEST(OAuthClient, TokenAnswersWithoutATokenFail) {
  struct Case {
    HttpAnswer answer;
    std::string message;
  };
  // When the answer is an object, the message ends with that object printed over several lines
  // with one space of indent. An array, blank text, an empty body or HTML adds nothing after the
  // full stop. A 200 status does not help if access_token is null, since the token decides, not
  // the status.
  std::vector<Case> cases = {
      {{400, R"({"error":"invalid_grant"})"}, "Failed to get access token. {\n \"error\": \"invalid_grant\"\n}"},
      {{200, "[1,2]"}, "Failed to get access token. "},
      {{200, "   "}, "Failed to get access token. "},
      {{200, ""}, "Failed to get access token. "},
      {{500, "<html>oops</html>", "text/html"}, "Failed to get access token. "},
      {{200, R"({"access_token":null})"}, "Failed to get access token. {\n \"access_token\": null\n}"},
  };
  TokenEndpoint endpoint;
  for (const Case& c : cases) {
    endpoint.answer = c.answer;
    auto client = v2Client();
    EXPECT_EQ(qntest::errorOf([&] { client->getAccessToken2(endpoint.server.url("/token"), CODE, REDIRECT); }),
              c.message)
        << c.answer.body;
    // A failed exchange must not leave a half-filled token behind.
    EXPECT_FALSE(client->accessToken);
  }
  // Text that begins like an object but is none fails in the reader.
  endpoint.answer = {200, "{broken"};
  // The test asks just for some error here and leaves the reader's wording open.
  EXPECT_NE(qntest::errorOf([&] { v2Client()->getAccessToken2(endpoint.server.url("/token"), CODE, REDIRECT); }),
            "(no error)");
}

TEST(OAuthClient, RefreshReplacesTheTokenInPlace) {
  TokenEndpoint endpoint;
  // This client starts with a spent access token and a usable refresh token, so the request below
  // shows which of the two is sent.
  auto client = oauth::OAuth2::connect(std::make_shared<oauth::Consumer>(CLIENT_ID, CLIENT_SECRET),
                                       std::make_shared<oauth::OAuth2AccessToken>("expired", 1),
                                       std::make_shared<oauth::RefreshToken>("tGzv3JOkF0XG5Qx2TlKWIA"));
  // Kept to compare pointers later: an answer without refresh_token must leave this same object in
  // place.
  auto oldRefresh = client->refreshToken;
  endpoint.answer = {200, R"({"access_token":"new","expires_in":7200})"};
  // A refresh returns the client it was called on, so code that holds the pointer sees the new
  // token without swapping clients.
  EXPECT_EQ(client->refreshAccessToken(endpoint.server.url("/token")), client);

  HttpExchange ex = endpoint.server.last();
  EXPECT_EQ(ex.method, "POST");
  EXPECT_EQ(ex.body,
            "client_id=s6BhdRkqt3&client_secret=7Frno2CZx8RwBAdaeEtdDs&refresh_token=tGzv3JOkF0XG5Qx2TlKWIA&"
            "grant_type=refresh_token");
  // The spent token does not ride along.
  EXPECT_FALSE(ex.has("authorization"));
  auto token = std::dynamic_pointer_cast<oauth::OAuth2AccessToken>(client->accessToken);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->token.value_or(""), "new");
  EXPECT_EQ(token->expires, 7200);
  EXPECT_EQ(client->refreshToken, oldRefresh);

  // A service that rotates refresh tokens hands out a new one.
  endpoint.answer = {200, R"({"access_token":"newer","refresh_token":"rotated"})"};
  client->refreshAccessToken(endpoint.server.url("/token"));
  EXPECT_EQ(client->refreshToken->token.value_or(""), "rotated");

  endpoint.answer = {400, R"({"error":"invalid_grant"})"};
  // The pointer is taken before the failing refresh, to show that an error leaves the earlier
  // token installed.
  auto before = client->accessToken;
  EXPECT_EQ(qntest::errorOf([&] { client->refreshAccessToken(endpoint.server.url("/token")); }),
            "Failed to get access token. {\n \"error\": \"invalid_grant\"\n}");
  EXPECT_EQ(client->accessToken, before);
}

TEST(OAuthClient, FlowsOfTheOtherVersionFailBeforeAnyTraffic) {
  TokenEndpoint endpoint;
  std::string url = endpoint.server.url("/x");
  auto v1 = oauth::OAuth1::connect(std::make_shared<oauth::Consumer>("k", "s"), nullptr);
  auto v2 = v2Client();
  // The calls are stored as functions so that each one runs inside errorOf. The fourth row shows
  // that the version is checked before the refresh token, because v1 was connected without one and
  // still gets the version message. The fifth has the right version and fails on the missing token
  // instead.
  std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { v2->getRequestToken(url, "cb"); }, "Request token only applies to OAuth 1."},
      {[&] { v2->getAccessToken1(url, "v"); }, "Cannot call an OAuth 1 method from a non-OAuth 1 flow."},
      {[&] { v1->getAccessToken2(url, "c", "r"); }, "Cannot call an OAuth 2 method from a non-OAuth 2 flow."},
      {[&] { v1->refreshAccessToken(url); }, "Cannot call an OAuth 2 method from a non-OAuth 2 flow."},
      {[&] { v2->refreshAccessToken(url); }, "Missing refresh token."},
  };
  for (const auto& [call, message] : cases) EXPECT_EQ(qntest::errorOf(call), message);
  // All five calls used this server's address, so a count of zero proves that they were rejected
  // before anything was sent.
  EXPECT_EQ(endpoint.server.count(), 0u);
}

TEST(OAuthClient, ProofKeyForCodeExchange) {
  // The verifier and challenge of the example in RFC 7636.
  EXPECT_EQ(oauth::OAuth2::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::string v = oauth::OAuth2::codeVerifier();
  // 43 characters is the shortest verifier that the proof-key scheme allows, and it is also what
  // 32 bytes give in unpadded base64.
  EXPECT_EQ(v.size(), 43u);
  EXPECT_EQ(v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"), std::string::npos);
  // Two calls must differ, since a repeated verifier would no longer tie a code to one login
  // attempt.
  EXPECT_NE(v, oauth::OAuth2::codeVerifier());

  TokenEndpoint endpoint;
  v2Client()->getAccessToken2(endpoint.server.url("/token"), CODE, REDIRECT, true, v);
  // The form fields are decoded before the comparison, so this holds whatever position the
  // verifier has in the body.
  EXPECT_EQ(endpoint.server.last().fields()["code_verifier"], v);
}

TEST(OAuthClient, AuthorisedRequestsAndTheirAnswers) {
  // Paths without a rule of their own echo the request body, which lets a test read what was sent
  // from the answer itself.
  LoopbackHttpServer server([](const HttpExchange& ex) {
    if (ex.path == "/json") return HttpAnswer{200, "\n  {\"a\": 1, \"b\": \"x\", \"n\": null, \"o\": {\"c\": [1]}}"};
    if (ex.path == "/blank") return HttpAnswer{200, " \n"};
    if (ex.path == "/form") return HttpAnswer{200, "a=1&b=x+y", "application/x-www-form-urlencoded"};
    if (ex.path == "/denied") return HttpAnswer{401, R"({"error":"expired"})"};
    return HttpAnswer{200, ex.body};
  });
  auto client = oauth::OAuth2::connect(std::make_shared<oauth::Consumer>("k", "s"),
                                       std::make_shared<oauth::OAuth2AccessToken>("bearer-1", 0), nullptr);
  // Without data the request is a GET with no body, so the echo is empty.
  EXPECT_EQ(client->request(server.url("/echo")), "");
  EXPECT_EQ(server.last().method, "GET");
  EXPECT_EQ(server.last().header("authorization"), "Bearer bearer-1");

  // The served text starts with a line break and blanks, which the reader must skip.
  rt::Dynamic json = client->requestJSON(server.url("/json"));
  ASSERT_TRUE(json.isRecord());
  EXPECT_EQ(json.get("b").toString(), "x");
  // Flattening turns each value into text: the number 1 becomes "1" and the nested object becomes
  // compact JSON. A null value is left out, so its name is missing from the map rather than paired
  // with an empty string.
  Client::StringMap map = client->jsonToMap(json);
  EXPECT_EQ(map["a"], "1");
  EXPECT_EQ(map["o"], "{\"c\":[1]}");
  EXPECT_EQ(map.count("n"), 0u);
  // A blank answer reads as an empty record, so asRecord can be followed without a null check
  // here.
  EXPECT_EQ(client->requestJSON(server.url("/blank")).asRecord()->size(), 0u);
  EXPECT_EQ(client->requestUrlEncoded(server.url("/form"))["b"], "x y");
  // An error answer is still the answer.
  EXPECT_EQ(client->request(server.url("/denied")), R"({"error":"expired"})");

  // A custom media type sends the data as the finished body.
  client->customContentType = "application/json";
  EXPECT_EQ(client->request(server.url("/echo"), true, rt::Dynamic("{\"path\":\"/a b\"}")), "{\"path\":\"/a b\"}");
  EXPECT_EQ(server.last().header("content-type"), "application/json");
  // Clearing the custom type brings back form encoding, where the record's "/a b" becomes
  // %2Fa%20b, with the space as %20 and not as a plus.
  client->customContentType.reset();
  EXPECT_EQ(client->request(server.url("/echo"), true, rt::makeRecord({{"p", rt::Dynamic("/a b")}})), "p=%2Fa%20b");

  // A client that has no token yet can still make requests, and they go out without an
  // Authorization header.
  auto anonymous = v2Client();
  anonymous->request(server.url("/echo"));
  EXPECT_FALSE(server.last().has("authorization"));
}

TEST(OAuthClient, OAuth1TemporaryAndTokenCredentials) {
  // The handler captures answer by reference, so each assignment below sets the next reply. It is
  // declared before the server so that it outlives the handler.
  std::string answer;
  LoopbackHttpServer server([&](const HttpExchange&) { return HttpAnswer{200, answer, "text/plain"}; });
  auto consumer = std::make_shared<oauth::Consumer>("dpf43f3p2l4k3l03", "kd94hf93k423kf44");
  Client client(OAuthVersion::V1, consumer);

  // The two values hold a space in its two spellings, %20 and plus, and both must be decoded. The
  // piece junk has no equals sign and must be skipped without upsetting the pairs around it.
  answer = "oauth_token=ab%20cd&oauth_token_secret=ef+gh&junk&oauth_callback_confirmed=true";
  auto requestToken = client.getRequestToken(server.url("/initiate"), "http://printer.example.com/ready");
  EXPECT_EQ(requestToken->token.value_or(""), "ab cd");
  EXPECT_EQ(requestToken->secret.value_or(""), "ef gh");
  HttpExchange ex = server.last();
  EXPECT_EQ(ex.method, "POST");
  std::string header = ex.header("authorization");
  EXPECT_NE(header.find("oauth_callback=\"http%3A%2F%2Fprinter.example.com%2Fready\""), std::string::npos) << header;
  EXPECT_NE(header.find("oauth_signature=\""), std::string::npos);
  // No token exists at this stage, so the header must leave oauth_token out altogether rather than
  // send it empty.
  EXPECT_EQ(header.find("oauth_token="), std::string::npos);
  // Temporary credentials are handed to the caller and not installed in the client.
  EXPECT_FALSE(client.accessToken);

  // A reply with a token but no secret is accepted at this step and leaves the secret unset. Just
  // the missing token in the next reply makes the call fail.
  answer = "oauth_token=only";
  auto partial = client.getRequestToken(server.url("/initiate"), "oob");
  EXPECT_FALSE(partial->secret);
  answer = "nothing=here";
  EXPECT_EQ(qntest::errorOf([&] { client.getRequestToken(server.url("/initiate"), "oob"); }),
            "Failed to get request token.");

  // The temporary credentials take the place of the access token for the exchange, so that request
  // is sent and signed with them.
  auto exchange = oauth::OAuth1::connect(
      consumer, std::make_shared<oauth::OAuth1AccessToken>(*requestToken->token, *requestToken->secret));
  // Unlike the temporary step, the final exchange needs the secret as well, so the same reply is
  // an error here.
  answer = "oauth_token=only";
  EXPECT_EQ(qntest::errorOf([&] { exchange->getAccessToken1(server.url("/token"), "hftd8co62aka9941"); }),
            "Failed to get access token.");
  answer = "oauth_token=nnpp935s01sl7vtp&oauth_token_secret=pfsferu6ol9j7j98";
  EXPECT_EQ(exchange->getAccessToken1(server.url("/token"), "hftd8co62aka9941"), exchange);
  ex = server.last();
  // The verifier travels in the form body, while the temporary token goes into the header, encoded
  // again from "ab cd" to ab%20cd.
  EXPECT_EQ(ex.body, "oauth_verifier=hftd8co62aka9941");
  EXPECT_NE(ex.header("authorization").find("oauth_token=\"ab%20cd\""), std::string::npos);
  // After the exchange the same client holds the final token and secret in place of the temporary
  // pair.
  auto token = std::dynamic_pointer_cast<oauth::OAuth1AccessToken>(exchange->accessToken);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->token.value_or(""), "nnpp935s01sl7vtp");
  EXPECT_EQ(token->secret.value_or(""), "pfsferu6ol9j7j98");
}

TEST(OAuthClient, FormAnswersReadAsMaps) {
  // The value ends at a second equals sign, so a=b=c gives just "b". A piece without an equals
  // sign is dropped, and a repeated name keeps its last value. Names are decoded like values, and
  // the incomplete escape %4 stays as it is.
  std::vector<std::pair<std::string, Client::StringMap>> cases = {
      {"", {}},
      {"a=b=c", {{"a", "b"}}},
      {"x&y=1&y=2", {{"y", "2"}}},
      {"n%20m=100%25&bad=%4", {{"n m", "100%"}, {"bad", "%4"}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Client::strToMap(text), expected) << text;
  // An absent text gives an empty map, the same as an empty one.
  EXPECT_TRUE(Client::strToMap(std::nullopt).empty());
}

}  // namespace
