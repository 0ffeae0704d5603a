#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "env/Env.h"
#include "hlua/LuaInstance.h"
#include "nme/display/Stage.h"
#include "nme/text/TextField.h"
#include "rt/Record.h"
#include "theme/Theme.h"
#include "ui/UiTestSupport.h"
#include "support/ViewProbe.h"
#include "view/RunView.h"

namespace {

struct Ready {
  int exitCode;
  bool restart;
  bool console;
};

class RunViewTest : public uitest::UiTest {
 protected:
  explicit RunViewTest(int width = 800, int height = 600) : UiTest(0, width, height) {
    view = std::make_shared<view::RunView>([this](int exitCode, bool restart, bool console) {
      ready.push_back({exitCode, restart, console});
    });
  }
  ~RunViewTest() override {
    if (view->isRunning()) {
      view->luaExit(0, false);
      waitForEnd();
    }
  }

  void start(const std::string& script, bool console = true) {
    view->switchToRunMode(console);
    view->luaManager->threadGraceSeconds = 0.3;
    view->runLua(script, "main");
  }
  // Frames in real time (Lua threads run beside them) until the run ended.
  bool waitForEnd() {
    for (int i = 0; i < 2000 && view->isRunning(); ++i) {
      app.stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !view->isRunning();
  }
  void queue(const rt::Dynamic& message, int type = 0) {
    view->luaManager->logger->add(rt::makeRecord({{"message", message}, {"type", type}}));
  }
  std::string line(std::size_t i) { return widgets(view).texts("messages").at(i)->get_text(); }
  std::pair<double, double> backCentre() {
    auto& b = *widgets(view).button("btnSwitchToEdit");
    return {widgets(view).sprite("consoleSprite")->get_x() + b.get_x() + b.get_width() / 2,
            widgets(view).sprite("consoleSprite")->get_y() + b.get_y() + b.get_height() / 2};
  }
  void clickBack() { click(backCentre().first, backCentre().second); }

  view::RunViewPtr view;
  std::vector<Ready> ready;
};

TEST_F(RunViewTest, OutputShowsInTheConsoleAndBackEndsTheRun) {
  // Others' listeners on the shared stage outlive the run.
  app.stage()->addEventListener("deactivate", [](nme::events::Event&) {});
  app.stage()->addEventListener("close", [](nme::events::Event&) {});
  const std::size_t others = uitest::allListeners(*app.stage());
  int children = app.stage()->get_numChildren();
  start("print('hi')\nLib.Media.Display.stage.color = 0x123456");
  EXPECT_EQ(app.stage()->color, 0x123456u);
  app.stepFrames(2);
  ASSERT_EQ(widgets(view).texts("messages").size(), 1u);
  EXPECT_NE(line(0).find("hi"), std::string::npos) << line(0);
  EXPECT_EQ(widgets(view).text("txtCounter")->get_text(), "1");
  EXPECT_TRUE(widgets(view).text("txtCounter")->get_visible());
  EXPECT_EQ(widgets(view).button("btnClearLog")->get_alpha(), 1);
  EXPECT_EQ(widgets(view).texts("messages")[0]->get_y(), 0) << "the first line sits at the top of the log";

  double W = 800, H = 600;
  EXPECT_DOUBLE_EQ(widgets(view).sprite("consoleSprite")->get_x(), W / 10);
  EXPECT_DOUBLE_EQ(widgets(view).sprite("consoleSprite")->get_y(), H - H / 3);
  EXPECT_DOUBLE_EQ(view->consoleWidth, W - W / 5);
  EXPECT_DOUBLE_EQ(view->consoleHeight, std::max(H / 5, mm(19)));

  clickBack();
  clickBack();  // a second press during the wait changes nothing
  ASSERT_TRUE(waitForEnd());
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].exitCode, 0);
  EXPECT_FALSE(ready[0].restart);
  EXPECT_TRUE(ready[0].console);
  EXPECT_EQ(uitest::allListeners(*app.stage()), others);
  EXPECT_EQ(app.stage()->get_numChildren(), children);
  EXPECT_EQ(app.stage()->color, static_cast<std::uint32_t>(theme::Theme::BACKGROUND_COLOR));
  EXPECT_EQ(app.stage()->get_frameRate(), 60);
  EXPECT_TRUE(widgets(view).texts("messages").empty());
}

// A script that keeps running on its own events, and one whose Lua thread
// never ends, both end with the back button.
TEST_F(RunViewTest, ScriptsThatNeverEndStopWithTheBackButton) {
  for (const std::string script : {
           "Lib.Media.Display.stage.addEventListener('enterFrame', function() print('frame') end)",
           "Lib.Sys.VM.Thread.create('while true do end')",
       }) {
    SCOPED_TRACE(script);
    ready.clear();
    start(script);
    for (int i = 0; i < 5; ++i) app.stepFrames(1);
    clickBack();
    EXPECT_TRUE(waitForEnd());
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(view->luaManager->totalThreads, 0);
  }
}

// Code that holds the main thread (a top-level loop, a handler that loops,
// a loop that catches errors) ends when the back button or Escape is pressed
// meanwhile; the press waits in the window's input, as it does while the loop
// runs. The screen stays with what the script printed before and why it
// ended; the back button then leaves the run, and the next run works.
TEST_F(RunViewTest, CodeThatHoldsTheMainThreadStopsWithTheBackButtonOrEscape) {
  struct Case {
    std::string script;
    bool escape;
    bool held = true;
  };
  for (const auto& c : std::vector<Case>{
           {"print('before') while true do end", false},
           {"print('before') while true do end", true},
           {"print('before') while true do pcall(function() while true do end end) end", false},
           // The chunk itself returns: the press reaches the back button
           // before the handler loops, and ends the run as usual.
           {"print('before') Lib.Media.Display.stage.addEventListener('enterFrame', function() while true do end end)",
            false, false},
       }) {
    SCOPED_TRACE(c.script);
    ready.clear();
    view->switchToRunMode(true);
    view->luaManager->threadGraceSeconds = 0.3;
    if (c.escape) {
      app.keyDown(27);
      app.keyUp(27);
    } else {
      // Waiting in the input only: the loop takes the main thread first.
      app.mouseDown(backCentre().first, backCentre().second);
      app.mouseUp(backCentre().first, backCentre().second);
    }
    view->runLua(c.script, "main");
    if (!c.held) {
      ASSERT_TRUE(waitForEnd());
      ASSERT_EQ(ready.size(), 1u);
      continue;
    }
    for (int i = 0; i < 2000 && !view->isStopped(); ++i) {
      app.stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(view->isStopped());
    EXPECT_TRUE(view->isRunning()) << "the screen stays";
    EXPECT_TRUE(ready.empty());
    ASSERT_GE(widgets(view).texts("messages").size(), 2u);
    EXPECT_NE(line(0).find("before"), std::string::npos) << line(0);
    EXPECT_EQ(widgets(view).texts("messages").back()->get_text(),
              "Script stopped: it did not return to the event loop");
    EXPECT_EQ(widgets(view).text("txtCounter")->get_text(), std::to_string(widgets(view).texts("messages").size()));
    clickBack();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].exitCode, 0);
    EXPECT_FALSE(ready[0].restart);
  }
  start("print('after')");
  app.stepFrames(2);
  ASSERT_EQ(widgets(view).texts("messages").size(), 1u);
  EXPECT_NE(line(0).find("after"), std::string::npos);
}

// Without a press a long chunk runs to its end.
TEST_F(RunViewTest, LongCodeWithoutAPressRunsToItsEnd) {
  app.mouseDown(5, 5);  // input elsewhere is no reason to stop
  start("local t = os.clock() while os.clock() - t < 0.4 do end print('done')");
  app.stepFrames(2);
  ASSERT_EQ(widgets(view).texts("messages").size(), 1u);
  EXPECT_NE(line(0).find("done"), std::string::npos);
  EXPECT_TRUE(view->isRunning());
}

TEST_F(RunViewTest, TheSessionsExitAndRestartReachTheCaller) {
  struct Case {
    int exitCode;
    bool restart;
    bool console;
  };
  for (const auto& c : std::vector<Case>{{3, false, true}, {0, true, true}, {-1, false, false}}) {
    ready.clear();
    start("x = 1", c.console);
    EXPECT_EQ(widgets(view).sprite("consoleSprite") != nullptr, c.console);
    // The script's exit function calls the session's exit callback.
    auto sessions = hlua::LuaManager::luaSessions.asArray();
    ASSERT_TRUE(sessions && !sessions->items.empty());
    auto session = sessions->items.back().as<hlua::LuaInstance>();
    session->luaExit(c.exitCode, c.restart);
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].exitCode, c.exitCode);
    EXPECT_EQ(ready[0].restart, c.restart);
    EXPECT_EQ(ready[0].console, c.console);
  }
}

TEST_F(RunViewTest, MessagesAreCutCleanedAndColoured) {
  view->switchToRunMode(true);
  std::string notice = "\n... LOG MESSAGE TO LONG AND TRUNCATED TO 2000 CHARACTERS ...";
  ASSERT_EQ(env::Env::uLength(notice), 61);
  std::string ok(1999, 'a');
  ok += "é";
  std::string longer = ok + "b";
  struct Case {
    rt::Dynamic message;
    int type;
    std::string shown;
    int size;
    int color;
  };
  std::vector<Case> cases = {
      {ok, 0, ok, 2000, 0x000000},
      {longer, 0, ok + notice, 2061, 0x000000},
      {std::string("a\r\nb\rc"), 1, "a\nb\rc", 5, 0xFF0000},
      {std::string("x"), 7, "x", 1, 0x000000},
  };
  int total = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    queue(c.message, c.type);
    view->drainLog();
    ASSERT_EQ(widgets(view).texts("messages").size(), i + 1);
    EXPECT_EQ(line(i), c.shown);
    total += c.size;
    EXPECT_EQ(view->consoleLogSize, total);
    EXPECT_EQ(widgets(view).texts("messages")[i]->get_defaultTextFormat()->color.value_or(-1), c.color);
  }
  view->luaManager->logger->add(rt::makeRecord({{"type", 0}}));
  view->drainLog();
  EXPECT_EQ(widgets(view).texts("messages").size(), cases.size()) << "a record without message is dropped";
}

TEST_F(RunViewTest, TheLogStopsAtItsBoundUntilCleared) {
  view->switchToRunMode(true);
  view->consoleLogMaxSize = 10;
  for (const char* m : {"12345", "67890", "abc", "later"}) queue(std::string(m));
  view->drainLog();
  ASSERT_EQ(widgets(view).texts("messages").size(), 3u);
  EXPECT_EQ(line(1), "67890") << "the message that reaches the bound shows whole";
  EXPECT_EQ(line(2), " ...\nMAXIMUM LOG SIZE EXCEEDED. (10 CHARACTERS). CLEAR LOG TO CONTINUE ...");

  click(widgets(view).sprite("consoleSprite")->get_x() + widgets(view).button("btnClearLog")->get_x() + 5,
        widgets(view).sprite("consoleSprite")->get_y() + widgets(view).button("btnClearLog")->get_y() + 5);
  EXPECT_TRUE(widgets(view).texts("messages").empty());
  EXPECT_EQ(view->consoleLogSize, 0);
  EXPECT_EQ(widgets(view).text("txtCounter")->get_text(), "0");
  EXPECT_FALSE(widgets(view).text("txtCounter")->get_visible());
  EXPECT_EQ(widgets(view).button("btnClearLog")->get_alpha(), 0.5);
  queue(std::string("again"));
  app.stepFrames(1);
  ASSERT_EQ(widgets(view).texts("messages").size(), 1u);
  EXPECT_EQ(line(0), "again");
}

// A script that logs far faster than the console shows keeps a bounded
// queue: the oldest records go and the log says how many.
TEST_F(RunViewTest, TheQueueIsBoundedAndSaysWhatItDropped) {
  start("for i = 1, 30000 do print('line ' .. i) end");
  int dropped = view->droppedRecords();
  EXPECT_EQ(dropped, 30000 - view::RunView::MAX_QUEUED);
  app.stepFrames(1);
  ASSERT_FALSE(widgets(view).texts("messages").empty());
  EXPECT_NE(line(0).find(std::to_string(dropped) + " MESSAGES DROPPED"), std::string::npos) << line(0);
  EXPECT_NE(line(1).find("line " + std::to_string(dropped + 1)), std::string::npos) << line(1);
  for (int i = 0; i < 2000 && view->luaManager->logger->pop(false); ++i) {
  }
}

TEST_F(RunViewTest, OverflowingLinesShowTheNewestAtTheBottomAndScroll) {
  view->switchToRunMode(true);
  for (int i = 0; i < 60; ++i) queue("line " + std::to_string(i));
  view->drainLog();
  ASSERT_EQ(widgets(view).texts("messages").size(), 60u);
  double logHeight = view->consoleHeight - mm(9) - mm(3);
  auto& newest = *widgets(view).texts("messages").back();
  EXPECT_NEAR(newest.get_y() + newest.get_height(), logHeight, 0.01);
  EXPECT_GT(view->visibleMessaegIndex, 0);
  EXPECT_LT(widgets(view).sprite("consoleLogSprite")->get_numChildren(), 60) << "only the lines that show are attached";
  // Each line that shows is whole: the top one starts below the bar.
  double barBottom = widgets(view).sprite("consoleSprite")->get_y() + mm(9);
  for (int i = 0; i < widgets(view).sprite("consoleLogSprite")->get_numChildren(); ++i) {
    auto shown = widgets(view).sprite("consoleLogSprite")->getChildAt(i);
    EXPECT_GE(shown->getBounds(app.stage())->y, barBottom - 0.01)
        << std::static_pointer_cast<nme::text::TextField>(shown)->get_text();
  }

  // Scrolling down to the first line stops it at the top.
  view->scrollConsoleLog(1e6);
  EXPECT_EQ(view->visibleMessaegIndex, 0);
  EXPECT_EQ(widgets(view).texts("messages")[0]->get_y(), 0);
  // A wheel turn over the log scrolls it; the script's listener does not see it.
  int seen = 0;
  app.stage()->addEventListener("mouseWheel", [&](nme::events::MouseEvent&) { ++seen; });
  double before = widgets(view).texts("messages")[0]->get_y();
  app.mouseMove(widgets(view).sprite("consoleSprite")->get_x() + 20,
                widgets(view).sprite("consoleSprite")->get_y() + mm(9) + 10);
  app.wheel(-2);
  app.stepFrames(1);
  EXPECT_EQ(seen, 0);
  EXPECT_LT(widgets(view).texts("messages")[0]->get_y(), before);
  app.mouseMove(5, 5);
  app.wheel(-2);
  app.stepFrames(1);
  EXPECT_EQ(seen, 1) << "elsewhere the script gets its input";
}

// The log shows whole lines at any window size: each line attached lies
// within the log area, before and after a wheel turn and a resize.
class SmallRunViewTest : public RunViewTest {
 protected:
  SmallRunViewTest() : RunViewTest(420, 320) {}
  void expectWholeLines(const std::string& when) {
    const double logHeight = view->consoleHeight - mm(9) - mm(3);
    ASSERT_GT(widgets(view).sprite("consoleLogSprite")->get_numChildren(), 0) << when;
    for (int i = 0; i < widgets(view).sprite("consoleLogSprite")->get_numChildren(); ++i) {
      auto line =
          std::static_pointer_cast<nme::text::TextField>(widgets(view).sprite("consoleLogSprite")->getChildAt(i));
      if (!line->get_visible()) continue;
      EXPECT_GE(line->get_y(), -0.01) << when << ": " << line->get_text();
      EXPECT_LE(line->get_y() + line->get_height(), logHeight + 0.01) << when << ": " << line->get_text();
    }
  }
};

TEST_F(SmallRunViewTest, TheLogShowsWholeLines) {
  view->switchToRunMode(true);
  for (int i = 0; i < 40; ++i) queue("console line " + std::to_string(i));
  view->drainLog();
  app.stepFrames(1);
  expectWholeLines("at rest");
  for (auto [w, h] : {std::pair{500, 300}, std::pair{420, 320}, std::pair{800, 600}}) {
    // Scrolled first: the layout after the resize starts from there.
    app.mouseMove(widgets(view).sprite("consoleSprite")->get_x() + 20,
                  widgets(view).sprite("consoleSprite")->get_y() + mm(9) + 5);
    app.wheel(1);
    app.stepFrames(1);
    app.window()->resize(w, h);
    app.stepFrames(1);
    expectWholeLines("resized to " + std::to_string(w) + "x" + std::to_string(h));
  }
}

// The wheel moves the log by whole lines, as many as its delta, and after
// each turn no line stands cut at either edge, messages of several lines
// among them; at the top the first message stops under the bar.
TEST_F(SmallRunViewTest, TheWheelMovesTheLogByWholeLines) {
  view->switchToRunMode(true);
  for (int i = 0; i < 30; ++i) queue(i % 4 == 0 ? "two lines " + std::to_string(i) + "\nsecond" : "line " + std::to_string(i));
  view->drainLog();
  app.stepFrames(1);
  expectWholeLines("at rest");
  const auto& messages = widgets(view).texts("messages");
  const double lineHeight = messages.back()->getLineMetrics(0)->height;
  // Where the first message's top would be: from the top one shown, its
  // lines above the first it shows and the whole messages above it.
  auto offset = [&] {
    auto& top = *messages.at(view->visibleMessaegIndex);
    double y = top.get_y();
    for (int j = 0; j + 1 < top.get_scrollV(); ++j) y -= top.getLineMetrics(j)->height;
    for (int i = 0; i < view->visibleMessaegIndex; ++i) y -= messages[i]->get_textHeight() + 4;
    return y;
  };
  int delta = 0;  // as the console gets it: lines, several to a notch
  widgets(view).sprite("consoleSprite")->addEventListener(
      "mouseWheel", [&](nme::events::MouseEvent& e) { delta = e.delta; }, false, 10);
  app.mouseMove(widgets(view).sprite("consoleSprite")->get_x() + 20,
                widgets(view).sprite("consoleSprite")->get_y() + mm(9) + 5);
  for (int notches : {1, 2, -1, 3, -5, 1}) {
    const double before = offset();
    app.wheel(notches);
    app.stepFrames(1);
    ASSERT_NE(delta, 0);
    EXPECT_NEAR(offset() - before, delta * lineHeight, 0.01) << "wheel " << notches;
    expectWholeLines("after a wheel of " + std::to_string(notches));
  }
  // Far down, the first message stops at the top, whole.
  for (int i = 0; i < 10; ++i) {
    app.wheel(5);
    app.stepFrames(1);
  }
  EXPECT_EQ(view->visibleMessaegIndex, 0);
  EXPECT_NEAR(widgets(view).texts("messages")[0]->get_y(), 0, 0.01);
  expectWholeLines("at the first message");
}

// A message of more lines than the log holds, after others: it shows its
// last lines, whole, and nothing of those above them; a scroll keeps the
// lines in place, still whole, and the next output shows the newest at the
// bottom again.
TEST_F(RunViewTest, AMessageTallerThanTheLogShowsItsLastWholeLines) {
  view->switchToRunMode(true);
  for (int i = 0; i < 5; ++i) queue("line " + std::to_string(i));
  std::string tall;
  for (int i = 1; i <= 15; ++i) tall += (i > 1 ? "\n" : "") + std::string("part ") + std::to_string(i);
  queue(tall);
  view->drainLog();
  const double logHeight = view->consoleHeight - mm(9) - mm(3);
  auto& newest = *widgets(view).texts("messages").back();
  ASSERT_EQ(newest.get_numLines(), 15);
  ASSERT_GT(newest.get_textHeight(), logHeight) << "the message is taller than the log";
  // What the field shows: its lines from scrollV on, under its 2-pixel gutter.
  const int first = newest.get_scrollV() - 1;
  double top = newest.get_y() + 2, bottom = top;
  int shown = 0;
  for (int j = first; j < newest.get_numLines() && bottom + newest.getLineMetrics(j)->height <=
                                                       newest.get_y() + newest.get_height() + 0.01;
       ++j, ++shown)
    bottom += newest.getLineMetrics(j)->height;
  EXPECT_EQ(first + shown, 15) << "its last line shows";
  EXPECT_GE(shown, 1);
  EXPECT_GE(top, -0.01) << "its top line is cut by the log's top";
  EXPECT_LE(newest.get_y() + newest.get_height(), logHeight + 0.01) << "it runs past the log's bottom";
  EXPECT_EQ(widgets(view).sprite("consoleLogSprite")->get_numChildren(), 1);

  // Scrolled by nothing: the lines stay in place, the one that was first
  // shown still where it was.
  const double firstLineAt = top;
  view->scrollConsoleLog(0);
  const int shownFrom = newest.get_scrollV() - 1;
  ASSERT_LE(shownFrom, first);
  double at = newest.get_y() + 2;
  for (int j = shownFrom; j < first; ++j) at += newest.getLineMetrics(j)->height;
  EXPECT_NEAR(at, firstLineAt, 0.01);

  queue("after");
  view->drainLog();
  EXPECT_NEAR(newest.get_height(), newest.get_textHeight() + 4, 0.01) << "no longer the newest: whole again";
  auto& last = *widgets(view).texts("messages").back();
  EXPECT_NEAR(last.get_y() + last.get_height(), logHeight, 0.01);
}

}  // namespace
