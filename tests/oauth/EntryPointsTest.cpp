/*
 * Checks the strings that the OAuth1 and OAuth2 helpers build without any network traffic.
 * Authorisation URLs are compared whole, which fixes the order of the parameters as well as their
 * encoding. State values are random, so they are tested for length, alphabet and repetition
 * instead.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "oauth/OAuth1.h"
#include "oauth/OAuth2.h"
#include "rt/Record.h"

namespace {

TEST(OAuthEntryPoints, AuthorisationUrls) {
  using Extra = std::optional<std::map<std::string, std::string>>;
  struct Case {
    std::string clientId;
    rt::Dynamic options;
    Extra extra;
    std::string expected;
  };
  // The fixed parameters come first, then the options, then the extra pairs in the sorted order of
  // their map. A null options value and an empty record both add nothing. In the client id the
  // tilde becomes %7E while the star and brackets stay, and the numeric state 12 is written as
  // text.
  std::vector<Case> cases = {
      {"s6BhdRkqt3",
       rt::makeRecord({{"redirectUri", rt::Dynamic("https://client.example.com/cb")}, {"state", rt::Dynamic("xyz")}}),
       std::nullopt,
       "https://server.example.com/authorize?response_type=code&client_id=s6BhdRkqt3&"
       "redirect_uri=https%3A%2F%2Fclient.example.com%2Fcb&state=xyz"},
      {"a b~*()", rt::Dynamic(), std::nullopt,
       "https://server.example.com/authorize?response_type=code&client_id=a%20b%7E*()"},
      {"id", rt::makeRecord(), std::nullopt, "https://server.example.com/authorize?response_type=code&client_id=id"},
      {"id", rt::makeRecord({{"redirectUri", rt::Dynamic("http://l/")}, {"scope", rt::Dynamic("a b")}}), std::nullopt,
       "https://server.example.com/authorize?response_type=code&client_id=id&redirect_uri=http%3A%2F%2Fl%2F&scope=a%20b"},
      {"id", rt::makeRecord({{"state", rt::Dynamic(12)}}), Extra({{"k&=", "v w"}, {"access_type", "offline"}}),
       "https://server.example.com/authorize?response_type=code&client_id=id&state=12&access_type=offline&k&==v%20w"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oauth::OAuth2::buildAuthUrl("https://server.example.com/authorize", c.clientId, c.options, c.extra),
              c.expected);
  EXPECT_EQ(oauth::OAuth1::buildAuthUrl("https://photos.example.net/authorize?x=1", "hh5s/93+j"),
            "https://photos.example.net/authorize?x=1?oauth_token=hh5s/93+j");
}

TEST(OAuthEntryPoints, StatesAreFreshHexadecimal) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string n = oauth::OAuth2::nonce();
    // 32 hexadecimal digits hold 128 bits, so a repeat within 20 draws would point to a broken
    // generator.
    ASSERT_EQ(n.size(), 32u);
    EXPECT_EQ(n.find_first_not_of("0123456789abcdef"), std::string::npos) << n;
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
