/*
 * Sets the proxy through the reflected class value of Http and checks that the C++ accessor and a
 * reflected read both see it.
 */
#include <gtest/gtest.h>

#include "net/Http.h"
#include "rt/ClassInfo.h"
#include "rt/Record.h"
#include "rt/Reflect.h"

namespace {

TEST(HttpProxy, IsAProcessWideSettingReachableByName) {
  const rt::ClassInfo* http = rt::ClassInfo::byName("Http");
  ASSERT_NE(http, nullptr);
  rt::Dynamic cls = http->value();
  EXPECT_TRUE(rt::Reflect::field(cls, "PROXY").isNull());

  auto proxy = std::make_shared<rt::Record>();
  proxy->set("host", rt::Dynamic("127.0.0.1"));
  proxy->set("port", rt::Dynamic(3128));
  rt::Reflect::setProperty(cls, "PROXY", rt::Dynamic::fromObject(proxy));
  ASSERT_TRUE(net::Http::proxy().has_value());
  EXPECT_EQ(net::Http::proxy()->host, "127.0.0.1");
  EXPECT_EQ(net::Http::proxy()->port, 3128);
  rt::Dynamic back = rt::Reflect::field(cls, "PROXY");
  ASSERT_NE(back.asRecord(), nullptr);
  EXPECT_EQ(back.asRecord()->get("port").asInt(), 3128);

  // A null value clears the setting. It is shared by the process, so leaving it set would send
  // later requests to a proxy that does not exist.
  rt::Reflect::setProperty(cls, "PROXY", rt::Dynamic());
  EXPECT_FALSE(net::Http::proxy().has_value());
}

}  // namespace
