// The application's window request, its window and the services that
// follow the open window: capabilities, clipboard, URLs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "nme/AppEnvVar.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/desktop/Clipboard.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/system/Capabilities.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "support/TestUtil.h"
#include "sys/Sys.h"

using nme::Lib;
using nme::app::Application;
using nme::app::WindowPtr;
using nme::app::Headless;
using nme::backend::HeadlessWindow;
using nme::backend::WindowRequest;
using nme::desktop::Clipboard;
using nme::desktop::ClipboardFormats;
using nme::system::Capabilities;

namespace {

using qntest::EnvVar;

TEST(AppTest, WindowRequestOpensTheStageThenCallsReadyOnce) {
  // Stays empty unless the factory is asked for a window, which the ASSERT below tells apart from
  // a request with wrong values.
  std::optional<WindowRequest> asked;
  // The factory stands in for the real window system: it records the request and hands back a
  // headless window of the same request.
  Application::setBackendFactory([&](const WindowRequest& r) {
    asked = r;
    return std::make_unique<HeadlessWindow>(r);
  });
  int ready = 0;
  WindowPtr readyWindow;
  Application::createWindow(
      [&](const WindowPtr& w) {
        ++ready;
        readyWindow = w;
        // Everything the ready callback relies on is in place.
        EXPECT_EQ(Lib::get_current()->get_parent(), w->stage);
      },
      800, 600, 60, 0xFFFFFF, 1548, "Quarnel");
  // The factory refers to the local asked, so it is removed before the first ASSERT that could
  // leave the test early.
  Application::setBackendFactory(nullptr);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->width, 800);
  EXPECT_EQ(asked->height, 600);
  // The 1548 passed above is these four flags together.
  EXPECT_EQ(asked->flags, Application::RESIZABLE | Application::HARDWARE | Application::DEPTH_BUFFER |
                              Application::STENCIL_BUFFER);
  EXPECT_EQ(asked->title, "Quarnel");
  // No frame has been stepped yet, so the callback must have run within createWindow.
  EXPECT_EQ(ready, 1);
  ASSERT_EQ(readyWindow, Application::get_window());
  auto stage = readyWindow->stage;
  EXPECT_EQ(stage, nme::display::Stage::current());
  EXPECT_EQ(stage->color, 0xFFFFFFu);
  EXPECT_EQ(stage->get_frameRate(), 60);
  EXPECT_EQ(stage->get_stageWidth(), 800);
  EXPECT_EQ(stage->window.asObject(), readyWindow) << "the stage knows its window";
  EXPECT_EQ(readyWindow->get_title(), "Quarnel");

  // The first window is still open here, so both ways of opening another one must fail with the
  // same message.
  EXPECT_EQ(qntest::errorOf([] { Application::createWindow(nullptr, 10, 10, 60, 0, 0, "x"); }),
            "multiple windows not supported on this target");
  EXPECT_EQ(qntest::errorOf([] { Lib::createSecondaryWindow(10, 10, "x", 15, 0, 0, rt::Dynamic()); }),
            "multiple windows not supported on this target");
  EXPECT_FALSE(nme::app::Window::get_supportsSecondary());
  // Without the shutdown the window would stay open into the next test, and opening one there
  // would be refused.
  Application::nmeShutdown();
  EXPECT_EQ(Application::get_window(), nullptr);
  EXPECT_EQ(Lib::get_current(), nullptr);
}

TEST(AppTest, AFailingReadyCallbackIsReportedAndTheProgramRuns) {
  std::vector<std::string> traced;
  // The handler collects into traced, so it is removed again below, after the application's scope
  // has ended.
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traced.push_back(v.toString()); });
  {
    // The callback throws while the window is being opened. The error has to end up in the trace
    // and not leave this constructor.
    Headless app(100, 100, 60, 0xFFFFFF, [](const WindowPtr&) { throw rt::Error("Command line error"); });
    app.stepFrames(2);
    // Two frames counted show that the loop still runs after the failure.
    EXPECT_EQ(Application::loop()->frameCount(), 2);
  }
  rt::setTraceHandler(nullptr);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("Command line error"), std::string::npos) << traced[0];
}

TEST(AppTest, WindowPlacementAndTitleByName) {
  Headless app(800, 600);
  // From here on the window is reached only by member names, as a script would do it. A name
  // missing from reflection fails here even where the C++ method exists.
  rt::Dynamic window = rt::Reflect::field(app.stage()->self(), "window");
  rt::Reflect::field(window, "setPosition")(40, 30);
  rt::Reflect::field(window, "resize")(640, 480);
  rt::Reflect::setProperty(window, "title", "Project");
  app.stepFrames(1);
  EXPECT_EQ(rt::Reflect::field(window, "x").asInt(), 40);
  EXPECT_EQ(rt::Reflect::field(window, "y").asInt(), 30);
  EXPECT_EQ(rt::Reflect::field(window, "width").asInt(), 640);
  EXPECT_EQ(rt::Reflect::field(window, "height").asInt(), 480);
  EXPECT_EQ(rt::Reflect::field(window, "title").asString(), "Project");
  EXPECT_TRUE(rt::Reflect::field(window, "active").asBool());
  // Resizing the window has to carry over to the stage, which began 800 wide.
  EXPECT_EQ(app.stage()->get_stageWidth(), 640);

  const rt::ClassInfo* application = rt::Type::resolveClass("nme.app.Application");
  ASSERT_NE(application, nullptr);
  // Static members are read through the value of the class itself, with no instance.
  EXPECT_EQ(rt::Reflect::field(application->value(), "STENCIL_BUFFER").asInt(), 1024);
  const rt::ClassInfo* lib = rt::Type::resolveClass("nme.Lib");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(rt::Reflect::field(lib->value(), "current").asObject(), Lib::get_current());
}

TEST(AppTest, ScreenDpiComesFromTheVariableOrTheDisplay) {
  {
    // The variable may be set where the tests run, so it is removed before the fallback of 72 is
    // checked.
    EnvVar dpi("QN_SCREEN_DPI", std::nullopt);
    EXPECT_EQ(Capabilities::get_screenDPI(), 72) << "no window yet";
  }
  Headless app;
  // Only a positive number counts. Zero, a negative, a word and an empty value all fall back to
  // 72.
  for (auto [value, expected] : {std::pair<const char*, double>{"96", 96}, {"120.5", 120.5}, {"0", 72}, {"-3", 72},
                                 {"abc", 72}, {"", 72}}) {
    SCOPED_TRACE(value);
    EnvVar dpi("QN_SCREEN_DPI", value);
    EXPECT_EQ(Capabilities::get_screenDPI(), expected);
  }
  EXPECT_EQ(Capabilities::get_screenResolutionX(), 1920);
  EXPECT_EQ(Capabilities::get_os(), "Linux");
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.system.Capabilities");
  ASSERT_NE(cls, nullptr);
  // The value is 100 after several earlier reads, so the variable is looked up at each read and
  // not remembered.
  EnvVar dpi("QN_SCREEN_DPI", "100");
  EXPECT_EQ(rt::Reflect::field(cls->value(), "screenDPI").asFloat(), 100);
}

TEST(AppTest, LanguageIsTheLocalesFirstWord) {
  // Both variables take precedence over LANG in the usual locale rules, so either one would hide
  // the values set below.
  EnvVar all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
  // The language is what stands before the first separator: "de_DE.UTF-8" gives "de". C and POSIX
  // name no language and give "en", also with an encoding behind them.
  for (auto [lang, expected] : {std::pair<const char*, const char*>{"de_DE.UTF-8", "de"}, {"fr", "fr"}, {"C", "en"},
                                {"POSIX", "en"}, {"C.UTF-8", "en"}, {"", "en"}}) {
    SCOPED_TRACE(lang);
    EnvVar l("LANG", lang);
    EXPECT_EQ(Capabilities::get_language(), expected);
  }
}

TEST(AppTest, GeneralClipboardTextIsTheWindowSystems) {
  auto general = Clipboard::get_generalClipboard();
  // With no window open, the clipboard has to hold the text itself.
  general->setData(ClipboardFormats::TEXT_FORMAT, "before the window");
  EXPECT_EQ(general->getData(ClipboardFormats::TEXT_FORMAT).asString(), "before the window");
  Headless app;
  // Once a window is open its own clipboard answers for text, and what was set before is not
  // carried over.
  EXPECT_FALSE(general->hasFormat(ClipboardFormats::TEXT_FORMAT));
  general->setData(ClipboardFormats::TEXT_FORMAT, "copied");
  EXPECT_EQ(app.backend().clipboardText(), "copied");
  // Text put there behind the Clipboard's back must show up, so getData has to ask the window each
  // time.
  app.backend().setClipboardText("from another program");
  EXPECT_EQ(general->getData(ClipboardFormats::TEXT_FORMAT).asString(), "from another program");

  general->setData(ClipboardFormats::HTML_FORMAT, "<b>x</b>");
  EXPECT_TRUE(general->hasFormat(ClipboardFormats::HTML_FORMAT));
  // Clearing drops the window's text and the HTML alike.
  general->clear();
  EXPECT_FALSE(general->hasFormat(ClipboardFormats::TEXT_FORMAT));
  EXPECT_FALSE(general->hasFormat(ClipboardFormats::HTML_FORMAT));
  EXPECT_TRUE(general->getData(ClipboardFormats::TEXT_FORMAT).isNull());

  // A clipboard of its own never touches the system's.
  Clipboard own;
  // The text format turns any value into a string, here the number 42.
  own.setData(ClipboardFormats::TEXT_FORMAT, 42);
  EXPECT_EQ(own.getData(ClipboardFormats::TEXT_FORMAT).asString(), "42");
  // Still empty from the clear above, so the separate clipboard wrote nothing to the window.
  EXPECT_EQ(app.backend().clipboardText(), std::nullopt);

  // As the edit view uses it, by name with the enumeration's values.
  rt::Dynamic text = rt::EnumInfo::byName("nme.desktop.ClipboardFormats")->createByName("TEXT_FORMAT");
  rt::Dynamic clip = rt::Reflect::field(rt::Type::resolveClass("nme.desktop.Clipboard")->value(), "generalClipboard");
  rt::Reflect::field(clip, "setData")(text, "by name");
  EXPECT_TRUE(rt::Reflect::field(clip, "hasFormat")(text).asBool());
  EXPECT_EQ(app.backend().clipboardText(), "by name");
  // The general clipboard is shared by the whole process, so the text is removed for the tests
  // that follow.
  general->clear();
}

TEST(AppTest, GetUrlOpensTheRequestsUrlThroughTheDesktopOpener) {
  std::vector<std::string> opened;
  // The opener is shared too. The former one is kept and put back, because this one refers to a
  // local list.
  auto previous = sys::Sys::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  Lib::getURL(rt::makeRecord({{"url", "https://example.org/a?b=1"}}), "_blank");
  // A null request and a record without a url both throw. The single entry expected below shows
  // that neither reached the opener.
  EXPECT_EQ(qntest::errorOf([] { Lib::getURL(rt::Dynamic()); }), "Null Object Reference");
  EXPECT_EQ(qntest::errorOf([] { Lib::getURL(rt::makeRecord({})); }), "Null Object Reference");
  sys::Sys::setUrlOpener(previous);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a?b=1"}));
}

}  // namespace
