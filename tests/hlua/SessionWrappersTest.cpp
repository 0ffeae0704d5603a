#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hlua/LuaAccelerometer.h"
#include "hlua/LuaGeolocation.h"
#include "hlua/LuaStereoView3D.h"
#include "hlua/LuaView3D.h"
#include "hlua/LuaWindow.h"
#include "hlua/SessionTestSupport.h"
#include "support/TestUtil.h"

using qntest::SessionTest;

namespace {

template <class S>
void checkSensorListing() {
  auto& list = S::listOf();
  list.clear();
  auto never = std::make_shared<S>();
  never->removeInterval();
  EXPECT_TRUE(list.empty());
  auto sensor = std::make_shared<S>();
  sensor->setRequestedUpdateInterval(0);
  sensor->setRequestedUpdateInterval(50);
  EXPECT_EQ(list.size(), 1u);
  auto refused = std::make_shared<S>();
  EXPECT_NE(qntest::errorOf([&] { refused->setRequestedUpdateInterval(-1); }), "(no error)");
  EXPECT_EQ(list.size(), 1u) << "a refused start lists nothing";
  sensor->removeInterval();
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(S::get_isSupported());
}

template <class V>
void checkViewListing(std::shared_ptr<V> view) {
  auto& list = V::listOf();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], view);
  view->dispose();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(view->get_disposed());
  auto other = V::create();
  view->dispose();
  EXPECT_EQ(list.size(), 1u) << "a second dispose touches no other view";
  other->dispose();
}

}  // namespace

TEST(SessionWrappers, SensorsAreListedWhileTheyRun) {
  checkSensorListing<hlua::LuaAccelerometer>();
  checkSensorListing<hlua::LuaGeolocation>();
}

TEST(SessionWrappers, ViewsAreListedUntilDisposed) {
  auto view = hlua::LuaView3D::create();
  EXPECT_EQ(view->get_profile(), "baseline");
  EXPECT_EQ(view->get_contextIndex(), -1);
  checkViewListing(view);
  checkViewListing(hlua::LuaStereoView3D::create());
}

TEST_F(SessionTest, TheWindowHandleReadsAndWritesTheNativeWindow) {
  auto window = stage->get_window();
  EXPECT_EQ(window, stage->get_window());
  EXPECT_EQ(window->get_stage(), stage);
  EXPECT_EQ(window->set_title("Session window"), "Session window");
  EXPECT_EQ(window->get_title(), "Session window");
  EXPECT_EQ(window->get_width(), 200);
  EXPECT_EQ(window->get_height(), 150);
  window->close();
  EXPECT_EQ(hlua::LuaManager::stageFor(app->stage().get()), nullptr);
  manager.reset();  // the window is gone, and with it the frames a disposal waits for
  // A handle whose stage is gone fails like a null object.
  hlua::LuaWindow orphan(nullptr);
  EXPECT_EQ(qntest::errorOf([&] { orphan.get_title(); }), "Null Object Reference");
}
