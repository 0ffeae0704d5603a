/*
 * Checks what Lua scripts get from Lib.OAuth. Each case pairs a Lua expression with the text
 * expected of its result, and expectAll goes through the pairs. The first test covers values,
 * conversions and refusals without a server. The second starts a loopback server that plays both
 * the token endpoint and the protected resource, so a token obtained in one step has to travel as
 * a header in the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "hlua/ExpressionCases.h"
#include "support/LoopbackHttpServer.h"

namespace {

using qntest::Cases;

// Adds nothing to its base; a type of its own gives these tests their suite name.
class LuaOAuth : public qntest::ExpressionTest {};

TEST_F(LuaOAuth, ValuesAndEntryPoints) {
  // Numbers are cut to integers in the constructor and on assignment alike: 3.9 gives 3, 7.8 gives
  // 7, true gives 1. A value of the wrong kind reads back as nil, such as a RequestToken put in
  // accessToken. OAuth1 appends its token unescaped, while OAuth2 turns the space of 'a b' into
  // %20.
  expectAll({
      {"Lib.OAuth.Consumer.new('k', 's').key .. Lib.OAuth.Consumer.new('k', 's').secret", "ks"},
      {"Lib.OAuth.Consumer.new().key", "nil"},
      {"Lib.OAuth.Tokens.OAuth2AccessToken.new('t').expires", "0"},
      {"Lib.OAuth.Tokens.OAuth2AccessToken.new('t', 3.9).expires", "3"},
      {"(function() local t = Lib.OAuth.Tokens.OAuth2AccessToken.new('t'); t.expires = true; return t.expires end)()",
       "1"},
      {"(function() local t = Lib.OAuth.Tokens.OAuth2AccessToken.new('t'); t.expires = 7.8; return t.expires end)()",
       "7"},
      {"Lib.OAuth.Tokens.OAuth1AccessToken.new('a', 'b').secret", "b"},
      {"Lib.OAuth.Tokens.RequestToken.new('a', 'b').token", "a"},
      {"Lib.OAuth.Tokens.RefreshToken.new('r').token", "r"},
      {"Lib.OAuth.OAuth1.connect(Lib.OAuth.Consumer.new('k', 's'), Lib.OAuth.Tokens.RequestToken.new('a', 'b'))"
       ".accessToken",
       "nil"},
      {"Lib.OAuth.OAuth1.connect(Lib.OAuth.Consumer.new('k', 's'), Lib.OAuth.Tokens.OAuth1AccessToken.new('a', 'b'))"
       ".accessToken.token",
       "a"},
      {"Lib.OAuth.OAuth1.buildAuthUrl('https://s/authorize', 'a+b/c')", "https://s/authorize?oauth_token=a+b/c"},
      {"Lib.OAuth.OAuth2.buildAuthUrl('https://s/auth', 'id', nil, nil)", "https://s/auth?response_type=code&client_id=id"},
      {"Lib.OAuth.OAuth2.buildAuthUrl('https://s/auth', 'id', {scope = 'a b', state = 'xyz'}, {n = 1})",
       "https://s/auth?response_type=code&client_id=id&scope=a%20b&state=xyz&n=1"},
      {"#Lib.OAuth.OAuth2.nonce()", "32"},
      {"Lib.OAuth.OAuth2.nonce() ~= Lib.OAuth.OAuth2.nonce()", "true"},
      {"Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V2, Lib.OAuth.Consumer.new('k', 's')).version == "
       "Lib.OAuth.OAuthVersion._.V2",
       "true"},
      {"Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V2, Lib.OAuth.Consumer.new('k', 's')).accessToken", "nil"},
      {"Lib.OAuth.Client.new('V1', Lib.OAuth.Consumer.new('k', 's')).version", "nil"},
      {"(function() local c = Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V2, nil); c.customContentType = true; "
       "return c.customContentType end)()",
       "true"},
      {"(function() local c = Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V1, nil); "
       "c.accessToken = Lib.OAuth.Tokens.RequestToken.new('a', 'b'); return c.accessToken end)()",
       "nil"},
      {"(function() local c = Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V1, nil); "
       "c.accessToken = Lib.OAuth.Tokens.OAuth1AccessToken.new('a', 'b'); return c.accessToken.secret end)()",
       "b"},

      {"Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V2, Lib.OAuth.Consumer.new('k', 's'))"
       ".getRequestToken('http://127.0.0.1:9/x', 'cb')",
       "error: Request token only applies to OAuth 1."},
      {"Lib.OAuth.OAuth2.connect(Lib.OAuth.Consumer.new('k', 's'), nil, nil).refreshAccessToken('http://127.0.0.1:9/')",
       "error: Missing refresh token."},
      {"Lib.OAuth.OAuth2.connect(Lib.OAuth.Consumer.new('k', 's'), nil, nil):strToMap('a=1&b=x+y').b", "x y"},
      {"Lib.OAuth.Client.new(Lib.OAuth.OAuthVersion._.V1, nil).request('http://127.0.0.1:9/')",
       "error: Null Object Reference"},
  });
}

TEST_F(LuaOAuth, CodeExchangeAndAuthorisedRequestsFromAScript) {
  qntest::LoopbackHttpServer server([](const qntest::HttpExchange& ex) {
    if (ex.path == "/token") {
      auto f = ex.fields();
      // Both fields must match exactly; the row that sends the code 'wrong' depends on this 400.
      if (f["grant_type"] != "authorization_code" || f["code"] != "SplxlOBeZQQYbYS6WxSbIA")
        return qntest::HttpAnswer(400, R"({"error":"invalid_grant"})");
      // The answer names no token_type, yet later requests are expected to send the Bearer scheme.
      return qntest::HttpAnswer(200, R"({"access_token":"2YotnFZFEjr1zCsicMWpAA","expires_in":3600,)"
                                     R"("refresh_token":"tGzv3JOkF0XG5Qx2TlKWIA"})");
    }
    // Paths other than /token need the token issued above, so a client that skipped the exchange
    // gets the 401.
    if (ex.header("authorization") != "Bearer 2YotnFZFEjr1zCsicMWpAA")
      return qntest::HttpAnswer(401, R"({"error":"invalid_token"})");
    return qntest::HttpAnswer(200, R"({"name":"file.lua","size":12})");
  });
  std::string url = server.url();
  // The rows write the slash themselves, as in URL/token; a second one would make the path //token
  // and miss the comparison above.
  url.pop_back();
  // The function stays open here: each row adds its statements and closes it with end)(), since a
  // case must be one expression.
  const std::string setup =
      "(function() local c = Lib.OAuth.OAuth2.connect(Lib.OAuth.Consumer.new('s6BhdRkqt3', 'secret'), nil, nil); ";
  // The exchange returns a new client and leaves c without a token, hence the nil ending the first
  // row. A refused exchange raises an error quoting the reply reformatted; a refused plain request
  // returns the body as it came. Dot and colon calls must both work.
  expectAll({
      {qntest::withValues(setup + "local t = c.getAccessToken2('URL/token', 'SplxlOBeZQQYbYS6WxSbIA', "
                                  "'https://client.example.com/cb', true); "
                                  "return t.accessToken.token .. '|' .. t.accessToken.expires .. '|' .. "
                                  "t.refreshToken.token .. '|' .. tostring(c.accessToken) end)()",
                          {{"URL", url}}),
       "2YotnFZFEjr1zCsicMWpAA|3600|tGzv3JOkF0XG5Qx2TlKWIA|nil"},
      {qntest::withValues(setup + "local t = c:getAccessToken2('URL/token', 'SplxlOBeZQQYbYS6WxSbIA', 'r'); "
                                  "local j = t.requestJSON('URL/files'); return j.name .. ':' .. j.size end)()",
                          {{"URL", url}}),
       "file.lua:12"},
      {qntest::withValues(setup + "local t = c.getAccessToken2('URL/token', 'SplxlOBeZQQYbYS6WxSbIA', 'r'); "
                                  "local m = t:jsonToMap(t:requestJSON('URL/files')); return m.name .. ':' .. m.size end)()",
                          {{"URL", url}}),
       "file.lua:12"},
      {qntest::withValues(setup + "return c.getAccessToken2('URL/token', 'wrong', 'r') end)()", {{"URL", url}}),
       "error: Failed to get access token. {\n \"error\": \"invalid_grant\"\n}"},
      {qntest::withValues(setup + "return c.request('URL/files') end)()", {{"URL", url}}),
       R"({"error":"invalid_token"})"},
  });
}

}  // namespace
