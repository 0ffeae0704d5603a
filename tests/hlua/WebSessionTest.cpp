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

// The web server's connection of one request, as the session sees it: it
// answers errors through setError. No request reaches it here, so it needs
// no socket.
std::shared_ptr<httpd::WebServerClient> makeClient() {
  return std::make_shared<httpd::WebServerClient>(nullptr, "/", nullptr);
}

std::string answered(const httpd::WebServerClient& c) {
  return std::to_string(c.responseCode.code) + " " + c.responseCode.text;
}

// A failing page answers its client with a 500 that tells nothing of the
// program; the error itself goes to the session's log.
TEST_F(SessionTest, AFailingWebPageAnswers500WithoutItsInternals) {
  auto client = makeClient();
  auto record = manager->makeLuaInstance(LuaManager::luaWebSessions, "/page.lua", nullptr, rt::Dynamic(client),
                                         console.sink(), rt::Dynamic(), project);
  ASSERT_TRUE(record->webClient.same(rt::Dynamic(client)));
  manager->runLuaInstance("print(Lib.Sys.VM.Thread) error('secret detail')", record);
  EXPECT_EQ(answered(*client), "500 Lua exception");
  EXPECT_EQ(client->bufferOutput.value_or("").find("secret"), std::string::npos);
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
