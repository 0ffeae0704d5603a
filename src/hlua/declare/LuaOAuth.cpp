#include "hlua/declare/LuaOAuth.h"

#include <map>
#include <string>

#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaTables.h"
#include "oauth/Client.h"
#include "oauth/Consumer.h"
#include "oauth/OAuth1.h"
#include "oauth/OAuth1AccessToken.h"
#include "oauth/OAuth2.h"
#include "oauth/OAuth2AccessToken.h"
#include "oauth/OAuthVersion.h"
#include "oauth/RefreshToken.h"
#include "oauth/Request.h"
#include "oauth/RequestToken.h"
#include "rt/Bind.h"
#include "rt/Function.h"
#include "rt/Record.h"

namespace hlua::declare {

namespace {

using Args = rt::DynamicArgs;

std::optional<std::string> optText(Args a, std::size_t i) {
  rt::Dynamic t = args::text(a, i);
  return t.isNull() ? std::nullopt : std::optional<std::string>(t.asString());
}

rt::Dynamic fn(int arity, rt::Function::Fn f) { return rt::makeFunction(std::move(f), arity); }

}  // namespace

rt::Dynamic LuaOAuth::getDeclaration() {
  rt::Dynamic consumer = classEntry(oauth::Consumer::staticClass(), fn(2, [](Args a) {
                                      return rt::Dynamic(std::make_shared<oauth::Consumer>(optText(a, 0), optText(a, 1)));
                                    }));
  rt::Dynamic tokens = rt::makeRecord({
      {"OAuth1AccessToken", classEntry(oauth::OAuth1AccessToken::staticClass(), fn(2, [](Args a) {
                                         return rt::Dynamic(
                                             std::make_shared<oauth::OAuth1AccessToken>(optText(a, 0), optText(a, 1)));
                                       }))},
      {"RefreshToken", classEntry(oauth::RefreshToken::staticClass(), fn(1, [](Args a) {
                                    return rt::Dynamic(std::make_shared<oauth::RefreshToken>(optText(a, 0)));
                                  }))},
      {"OAuth2AccessToken", classEntry(oauth::OAuth2AccessToken::staticClass(), fn(2, [](Args a) {
                                         return rt::Dynamic(std::make_shared<oauth::OAuth2AccessToken>(
                                             optText(a, 0), args::integer(a, 1)));
                                       }))},
      {"RequestToken", classEntry(oauth::RequestToken::staticClass(), fn(2, [](Args a) {
                                    return rt::Dynamic(std::make_shared<oauth::RequestToken>(optText(a, 0), optText(a, 1)));
                                  }))},
  });
  rt::Dynamic client = classEntry(oauth::Client::staticClass(), fn(2, [](Args a) {
                                    return rt::Dynamic(std::make_shared<oauth::Client>(
                                        rt::Conv<std::optional<oauth::OAuthVersion>>::from(args::at(a, 0)),
                                        args::object<oauth::Consumer>(a, 1)));
                                  }));
  rt::Dynamic oauth1 = rt::makeRecord({
      {"buildAuthUrl",
       fn(2, [](Args a) { return rt::Dynamic(oauth::OAuth1::buildAuthUrl(args::string(a, 0), args::string(a, 1))); })},
      {"connect", fn(2, [](Args a) {
         return rt::Dynamic(oauth::OAuth1::connect(args::object<oauth::Consumer>(a, 0),
                                                   args::object<oauth::OAuth1AccessToken>(a, 1)));
       })},
  });
  rt::Dynamic oauth2 = rt::makeRecord({
      {"nonce", fn(0, [](Args) { return rt::Dynamic(oauth::OAuth2::nonce()); })},
      {"buildAuthUrl", fn(4, [](Args a) {
         std::optional<std::map<std::string, std::string>> extra;
         if (args::given(a, 3)) {
           extra.emplace();
           for (const auto& [name, value] : oauth::Request::fieldsOf(args::at(a, 3)))
             (*extra)[name] = oauth::Request::textOf(value);
         }
         return rt::Dynamic(
             oauth::OAuth2::buildAuthUrl(args::string(a, 0), args::string(a, 1), args::at(a, 2), extra));
       })},
      {"connect", fn(3, [](Args a) {
         return rt::Dynamic(oauth::OAuth2::connect(args::object<oauth::Consumer>(a, 0),
                                                   args::object<oauth::OAuth2AccessToken>(a, 1),
                                                   args::object<oauth::RefreshToken>(a, 2)));
       })},
  });
  return rt::makeRecord({
      {"Consumer", consumer},
      {"Tokens", tokens},
      {"OAuthVersion", rt::makeRecord({{"_", oauth::OAuthVersionInfo().value()}})},
      {"Client", client},
      {"OAuth1", oauth1},
      {"OAuth2", oauth2},
  });
}

}  // namespace hlua::declare
