#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hlua/LuaManager.h"
#include "hlua/SessionTestSupport.h"
#include "httpd/WebServerClient.h"
#include "rt/Array.h"
#include "rt/Bind.h"

using hlua::LuaManager;
using qntest::SessionTest;

namespace webtest {

// The web server's connection of one request, as the session sees it: it
// answers errors through setError. The server's own class answers on a
// live connection; this one, of its kind, keeps what it was told.
class WebServerClient : public httpd::WebServerClient {
  QN_OBJECT(WebServerClient)
 public:
  WebServerClient() : httpd::WebServerClient(nullptr, "", nullptr) {}
  void setError(int code, const std::string& text, const rt::Dynamic& message) {
    errors.push_back(std::to_string(code) + " " + text + (message.isNull() ? "" : ": " + message.toString()));
  }
  std::vector<std::string> errors;
};

QN_REGISTER_CLASS(WebServerClient, "webtest.WebServerClient", httpd::WebServerClient) {
  c.methodFn("setError", 3, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<WebServerClient*>(o)->setError(rt::argOr(a, 0, 0), rt::argOr<std::string>(a, 1, ""), rt::arg(a, 2));
    return rt::Dynamic();
  });
}

}  // namespace webtest

// A failing page answers its client with a 500 that tells nothing of the
// program; the error itself goes to the session's log.
TEST_F(SessionTest, AFailingWebPageAnswers500WithoutItsInternals) {
  auto client = std::make_shared<webtest::WebServerClient>();
  auto record = manager->makeLuaInstance(LuaManager::luaWebSessions, "/page.lua", nullptr, rt::Dynamic(client),
                                         console.sink(), rt::Dynamic(), project);
  ASSERT_TRUE(record->webClient.same(rt::Dynamic(client)));
  manager->runLuaInstance("print(Lib.Sys.VM.Thread) error('secret detail')", record);
  EXPECT_EQ(client->errors, std::vector<std::string>{"500 Lua exception"});
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"0|[print /page.lua]:1: nil",
                                                       "1|[string \"/page.lua\"]:1: secret detail"}));
  manager->terminateLuaInstance(record);
  EXPECT_EQ(LuaManager::luaWebSessions.asArray()->indexOf(record->self()), -1);

  // Anything but the server's client counts as no client: no answer, and
  // threads are offered.
  auto other = manager->makeLuaInstance(LuaManager::luaWebSessions, "/other.lua", nullptr, rt::Dynamic("not a client"),
                                        console.sink(), rt::Dynamic(), project);
  EXPECT_TRUE(other->webClient.isNull());
  console.clear();
  manager->runLuaInstance("print(type(Lib.Sys.VM.Thread.create))", other);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"0|[print /other.lua]:1: function"});
  manager->webError(other, 404, "Not Found", rt::Dynamic());
  manager->terminateLuaInstance(other);
}
