/*
 * Checks that what a script opened or switched on is released when its session or its whole run
 * ends. Most tests run a script or make a bare session, take hold of the C++ object behind it, end
 * the session with terminateLuaInstance or the run with disposeRun, and then look at that object
 * from outside. Objects are fetched from the session's lists before the end, because the end
 * empties or drops those lists. Some releases finish a little later, so the tests poll for them
 * with a limit. The two tests that draw are skipped where there is no GLES 3 device.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "extension/webview/WebView.h"
#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaSocket.h"
#include "hlua/LuaSqliteConnection.h"
#include "hlua/LuaView3D.h"
#include "httpd/WebServer.h"
#include "net/Http.h"
#include "nme/backend/gl/Device.h"
#include "nme/backend/gl/GpuContext.h"
#include "nme/display/BitmapData.h"
#include "nme/display3D/Context3D.h"
#include "q3d/Q3D.h"
#include "q3d/core/managers/Stage3DManager.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/debug/Debug.h"
#include "hlua/SessionTestSupport.h"
#include "support/TestUtil.h"
#include "nme/text/Font.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Array.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "sys/io/IoError.h"
#include "sys/net/Socket.h"
#include "support/TestUtil.h"

using hlua::LuaManager;
using qntest::SessionTest;

namespace {

// Anything that is not an array, null included, counts as 0, so a test that must tell an empty
// list from a missing one checks that separately.
std::size_t sizeOf(const rt::Dynamic& list) { return list.isArray() ? list.asArray()->items.size() : 0; }

// Trace lines written while it lives.
class TraceLines {
 public:
  // The lines are stored without a lock, so this suits tests whose traces are written on the
  // test's own thread.
  TraceLines() {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) { lines.push_back(v.toString()); });
  }
  // The handler points at this object and must not outlive it. Tracing goes back to no handler,
  // not to one that was set earlier.
  ~TraceLines() { rt::setTraceHandler(nullptr); }
  std::vector<std::string> lines;
};

}  // namespace

TEST_F(SessionTest, SocketsTheScriptLeftOpenAreClosedWithItsSession) {
  sys::net::Socket server;
  // Port 0 lets the system choose a free port, which is read back below for the script to connect
  // to.
  server.bind(sys::net::Host("127.0.0.1"), 0);
  // The script makes its three connections before the test accepts one, so they have to wait in
  // the backlog.
  server.listen(4);
  std::string port = std::to_string(server.host().port);
  auto record = run(qntest::withValues(R"lua(
    never = Lib.Sys.Net.Socket.new()
    closed = Lib.Sys.Net.Socket.new()
    closed.connect("127.0.0.1", $port)
    closed.close()
    closed.close()
    open1 = Lib.Sys.Net.Socket.new()
    open1.connect("127.0.0.1", $port)
    open2 = Lib.Sys.Net.Socket.new()
    open2.connect("127.0.0.1", $port)
    print(never._closed, closed._closed, open1._closed)
  )lua", {{"$port", port}}));
  EXPECT_EQ(console.all(), "0|[print main]:11: true\ttrue\tfalse\n");
  rt::Dynamic sockets = record->get_sockets();
  // Of the four sockets made, the one never connected and the one already closed are not listed,
  // which leaves open1 and open2.
  ASSERT_EQ(sizeOf(sockets), 2u);
  std::vector<std::shared_ptr<hlua::LuaSocket>> open;
  // These shared pointers keep the socket objects alive after the session has dropped its list, so
  // their state can still be read.
  for (const rt::Dynamic& s : sockets.asArray()->items) open.push_back(s.as<hlua::LuaSocket>());
  std::vector<std::shared_ptr<sys::net::Socket>> peers;
  // The socket the script closed had connected too, so there are three peers. It connected first
  // and is peers[0], which is why the stream check further down starts at 1.
  for (int i = 0; i < 3; ++i) peers.push_back(server.accept());

  manager->terminateLuaInstance(record);
  EXPECT_TRUE(record->get_sockets().isNull());
  // They close a moment later, beside the session's end.
  for (const auto& s : open) {
    // The callbacks must be gone as soon as the session has ended, while the closing itself is
    // waited for.
    EXPECT_TRUE(s->__onConnectSocket.isNull() && s->__onCloseSocket.isNull());
    EXPECT_TRUE(qntest::waitUntil([&] { return s->_closed && s->isClosed(); }));
  }
  // The peers of the two open sockets see the end of their stream.
  for (int i = 1; i < 3; ++i) EXPECT_THROW(peers[i]->input().readByte(), sys::io::Eof);
}

TEST_F(SessionTest, ConnectionsTheScriptLeftOpenAreClosedWithItsSession) {
  std::string dir = std::getenv("QN_STORAGE_DIR");
  std::string kept = dir + "/session-kept.db", closed = dir + "/session-closed.db";
  auto record = run(qntest::withValues(R"lua(
    kept = Lib.SQLight.Connection.new("$kept")
    kept.request("CREATE TABLE IF NOT EXISTS t (x)", nil)
    local c = Lib.SQLight.Connection.new("$closed")
    c.close()
    c.close()
  )lua", {{"$kept", kept}, {"$closed", closed}}));
  EXPECT_EQ(console.all(), "");
  rt::Dynamic connections = record->get_openedConnections();
  // The connection the script closed itself has left the list, and closing it twice raised no
  // error in the console.
  ASSERT_EQ(sizeOf(connections), 1u);
  // Holding the object past the end lets the test show that it refuses requests because it was
  // closed, not because it is gone.
  auto connection = connections.asArray()->items[0].as<hlua::LuaSqliteConnection>();
  manager->terminateLuaInstance(record);
  EXPECT_EQ(sizeOf(record->get_openedConnections()), 0u);
  EXPECT_TRUE(record->get_openedConnections().isArray()) << "the list stays, empty";
  EXPECT_THROW(connection->request("SELECT 1"), rt::Error) << "closed";
  std::remove(kept.c_str());
  std::remove(closed.c_str());
}

TEST_F(SessionTest, AFailingReleaseIsTracedAndTheRestIsReleased) {
  auto record = make();
  int closedSounds = 0;
  auto sound = [&](bool fails) {
    // The flag fails is captured by value because the function outlives this call, while the
    // counter is shared by all three sounds.
    return rt::makeRecord({{"close", rt::makeFunction([&closedSounds, fails](rt::DynamicArgs) -> rt::Dynamic {
                              if (fails) throw rt::Error("device gone");
                              ++closedSounds;
                              return rt::Dynamic();
                            })}});
  };
  record->addSound(sound(false));
  // The failing sound sits between two good ones, so a good one is still waiting after it
  // whichever end the release starts from.
  record->addSound(sound(true));
  record->addSound(sound(false));
  TraceLines trace;
  manager->terminateLuaInstance(record);
  EXPECT_EQ(closedSounds, 2);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"Close sound error: device gone"});
  EXPECT_TRUE(record->get_sounds().isNull());
  // A second termination releases nothing more.
  manager->terminateLuaInstance(record);
  EXPECT_EQ(closedSounds, 2);
  EXPECT_EQ(trace.lines.size(), 1u);
}

TEST_F(SessionTest, AFontStaysRegisteredUntilItsLastSessionEnds) {
  auto font = std::make_shared<nme::text::Font>("Session Sans", nme::text::FontStyle::REGULAR);
  auto bold = std::make_shared<nme::text::Font>("Session Sans", nme::text::FontStyle::BOLD);
  auto a = make(), b = make();
  rt::Dynamic sessions = rt::makeArray({rt::Dynamic(a), rt::Dynamic(b)});
  // A registered font is a record of the font and the sessions that use it. Here it is written
  // directly, with both sessions as users.
  manager->set_fonts(rt::makeArray({rt::makeRecord({{"font", rt::Dynamic(font)}, {"luaSessions", sessions}})}));
  EXPECT_TRUE(manager->isFontRegistered(rt::Dynamic(font)));
  EXPECT_FALSE(manager->isFontRegistered(rt::Dynamic(bold))) << "same name, other style";
  // The record is looked up anew on each call, so the count follows the manager's present state: 2
  // at first, then 1, then 0.
  auto count = [&] {
    return sizeOf(rt::Reflect::field(manager->getRegisteredFont(rt::Dynamic(font)), "luaSessions"));
  };
  manager->terminateLuaInstance(a);
  EXPECT_EQ(count(), 1u);
  manager->terminateLuaInstance(b);
  EXPECT_EQ(count(), 0u);
  EXPECT_TRUE(manager->isFontRegistered(rt::Dynamic(font))) << "the record stays";
}

TEST_F(SessionTest, AnExceptionOfAnEventHandlerIsReportedByTheSessionsOfItsThread) {
  auto main = run(R"(
    Lib.Media.Display.stage.addEventListener("ping", function() print("heard") end)
  )");
  // A session of another thread ignores it.
  hlua::LuaInstancePtr other;
  // The session is made on a thread of its own and so belongs to that thread. The join comes
  // before the test reads the pointer.
  std::thread([&] {
    other = manager->makeLuaInstance(rt::Dynamic(), "elsewhere", nullptr, rt::Dynamic(), console.sink(), rt::Dynamic(),
                                     project);
  }).join();
  ASSERT_TRUE(other);
  // The test calls the stage's handler itself, in place of a listener that throws.
  rt::Dynamic handler = app->stage()->onUnhandledException;
  ASSERT_TRUE(handler.isFunction());
  handler("escaped", "stack");
  // Both sessions write to this console, so a report from the other one as well would make four
  // lines instead of two.
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"1|========= Unhandled Exception - Terminated =========", "1|escaped"}));
  console.clear();
  // A listener still attached would print "heard" here.
  app->stage()->dispatchEvent(std::make_shared<nme::events::Event>("ping"));
  EXPECT_EQ(console.all(), "") << "the failed session hears no more events";
  manager->terminateLuaInstance(other);
}

// A script shows a 3D view on its stage and draws it every frame; when the
// session ends, the view goes and with it everything it held on the GPU.
TEST_F(SessionTest, AScriptsViewDrawsOnTheStageAndGoesWithItsSession) {
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  run(R"lua(
    local stage = Lib.Media.Display.stage
    local view = Lib.Q3D.Containers.View3D.new()
    view.width, view.height = 80, 60
    view.x, view.y = 40, 30
    view.backgroundColor = 0x3366cc
    stage.addChild(view)
    stage.addEventListener(Lib.Media.Events.Event.ENTER_FRAME, function() view.render() end)
    print("faces", view.renderedFacesCount)
  )lua");
  // No frame has been drawn yet, so the view has counted no faces.
  ASSERT_TRUE(console.has("faces\t0")) << console.all();
  ASSERT_EQ(hlua::LuaView3D::view3DList().size(), 1u);
  app->stepFrames(2);
  auto view = hlua::LuaView3D::view3DList()[0];
  ASSERT_TRUE(view->get_stage3DProxy());
  // The weak pointer lets the test see the context later without keeping it alive itself.
  std::weak_ptr<nme::display3D::Context3D> context = view->get_stage3DProxy()->get_context3D();
  ASSERT_FALSE(context.expired());
  qntest::TempDir tmp("lua-view3d");
  std::string png = tmp.path("shot.png");
  app->capture(png);
  auto shot = nme::display::BitmapData::load(png);
  ASSERT_TRUE(shot);
  // The view covers x from 40 to 119 and y from 30 to 89, so (80, 60) lies in its middle and (20,
  // 20) lies outside it.
  EXPECT_EQ(shot->getPixel(80, 60), 0x3366CCu) << "inside the view";
  EXPECT_EQ(shot->getPixel(20, 20), 0xFFFFFFu) << "the stage outside it";
  // The test's own reference has to go before the run ends, or it would keep the view alive past
  // its session.
  view = nullptr;

  EXPECT_GE(disposeRun(), 0);
  EXPECT_TRUE(hlua::LuaView3D::view3DList().empty());
  // The context may be gone by now or may still live. If it lives, it must hold no GPU resources.
  if (auto live = context.lock()) {
    EXPECT_EQ(live->nmeRender().liveResources(), 0u);
  }
  EXPECT_EQ(q3d::core::managers::Stage3DManager::getInstance(app->stage())->get_numProxySlotsUsed(), 0);
}

// What the engine warns of while it draws a script's view shows in that
// session's console, where the script's own lines show, once, with the
// position the program's log gives it; the session's end takes the
// console away from the engine.
TEST_F(SessionTest, TheEnginesWarningsShowInTheSessionsConsole) {
  if (!nme::backend::gl::Device::available()) GTEST_SKIP() << "no GLES 3 device";
  auto record = run(R"lua(
    local Q = Lib.Q3D
    local stage = Lib.Media.Display.stage
    local view = Q.Containers.View3D.new()
    stage.addChild(view)
    local sun = Q.Lights.DirectionalLight.new(1, -1, 0)
    local lights = {sun}
    view.scene.addChild(sun)
    for k = 1, 7 do
      local lamp = Q.Lights.PointLight.new()
      lights[#lights + 1] = lamp
      view.scene.addChild(lamp)
    end
    local floor = Q.Materials.ColorMaterial.new(0xFFFFFF)
    floor.shadowMethod = Q.Materials.Methods.SoftShadowMapMethod.new(sun, 32)
    floor.lightPicker = Q.Materials.LightPickers.StaticLightPicker.new(lights)
    local mesh = Q.Entities.Mesh.new(Q.Primitives.PlaneGeometry.new(1600, 1600), floor)
    mesh.rotationX = -90
    view.scene.addChild(mesh)
    stage.addEventListener(Lib.Media.Events.Event.ENTER_FRAME, function() view.render() end)
    print("ready")
  )lua");
  ASSERT_TRUE(console.has("ready")) << console.all();
  // The warning comes while a frame is drawn, so frames are stepped until it shows, 100 at most.
  for (int i = 0; i < 100 && !console.has("WARNING"); ++i) app->stepFrames(1);
  // Three more frames give a repeated warning the chance to appear, which the count of 1 below
  // would catch.
  app->stepFrames(3);
  int warnings = 0;
  for (const auto& line : console.lines()) {
    if (line.find("WARNING") == std::string::npos) continue;
    ++warnings;
    // Comparing rfind from position 0 with 0 asks whether the line starts with this text. The
    // prefix 0| is the one script prints carry.
    EXPECT_EQ(line.rfind("0|q3d.debug.Debug->warning[28] WARNING: The shadow method ", 0), 0u) << line;
    EXPECT_NE(line.find("multi-pass material"), std::string::npos) << line;
  }
  EXPECT_EQ(warnings, 1) << console.all();

  manager->terminateLuaInstance(record);
  // The earlier warning is cleared away, so a line found below could only come from the call made
  // after the session's end.
  console.clear();
  q3d::debug::Debug::warning(rt::Dynamic("after the end"));
  EXPECT_EQ(console.all(), "");
}

// Ending a run stops what a script could have started program-wide: the
// web servers, the HTTP client's proxy, the web view's callbacks, the 3D
// engine's precision.
TEST_F(SessionTest, DisposingARunStopsTheProgramWideServices) {
  std::string root = std::string(std::getenv("QN_STORAGE_DIR"));
  run("Lib.WebServer.start('127.0.0.4', 0, '" + root + "', nil)");
  // The server comes up some time after the script asked for it, so the test polls for about 4
  // seconds, 2000 times 2 ms. It asks with port 0, the port the script gave, not the one the
  // system chose.
  for (int i = 0; i < 2000 && !httpd::WebServer::isStarted("127.0.0.4", 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(httpd::WebServer::isStarted("127.0.0.4", 0));
  // The proxy, the callbacks and the precision flag are set from C++ here. Each gets a value that
  // differs from the one expected after the run, so the checks cannot pass unless the end resets
  // it.
  net::Http::setProxy(net::Http::Proxy{"127.0.0.1", 3128});
  rt::Dynamic callback = rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); });
  extension::webview::WebView::set("onClose", callback);
  extension::webview::WebView::set("onURLChanging", callback);
  q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH = true;
  ASSERT_GE(disposeRun(), 0);
  // Stopping may also take a moment after the run has ended, so it is polled in the same way
  // before the check.
  for (int i = 0; i < 2000 && httpd::WebServer::isStarted("127.0.0.4", 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.4", 0));
  EXPECT_FALSE(net::Http::proxy().has_value());
  EXPECT_TRUE(extension::webview::WebView::get("onClose").isNull());
  EXPECT_TRUE(extension::webview::WebView::get("onURLChanging").isNull());
  EXPECT_FALSE(q3d::Q3D::GL_ES_FRAGMENT_PRECISION_HIGH);
}
