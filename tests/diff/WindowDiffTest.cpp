// The two-pane difference window on compare lists of the real engine: the
// marked-up panes, the layout on the stage, scrolling in step under mouse
// input, its picture, and what destroy leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "diff/Comparison.h"
#include "diff/TextDiffP.h"
#include "diff/WindowDiff.h"
#include "nme/display/BitmapData.h"
#include "nme/events/MouseEvent.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/ScopeGuard.h"
#include "rt/Trace.h"
#include "support/ImageCompare.h"
#include "theme/Theme.h"
#include "ui/UiTestSupport.h"
#include "ui/throbber/LoadIndicator.h"

namespace {

using diff::CompareList;
using diff::TextDiffP;
using diff::WindowDiff;
using nme::display::Graphics;
using nme::events::MouseEvent;

// Returns a copy, because the engine that made the list ends with this function.
CompareList compared(const std::string& text1, const std::string& text2) {
  TextDiffP d;
  EXPECT_TRUE(d.Execute(text1, text2));
  return *d.getCompareList();
}

// Lines of text with a change every few lines, line ends made visible as
// the comparing caller does.
std::pair<std::string, std::string> longTexts(int lines) {
  std::string a, b;
  for (int i = 0; i < lines; ++i) {
    // "line " has five characters, so position 5 is the first digit of the number, the one
    // replaced by "#" below.
    std::string line = "line " + std::to_string(i) + " of the text, local x = " + std::to_string(i * 7);
    a += line + "\xC2\xB6\n";
    if (i % 5 == 1) line.replace(5, 1, "#");
    if (i % 7 != 3) b += line + "\xC2\xB6\n";
    if (i % 9 == 4) b += "an added line\xC2\xB6\n";
  }
  return {a, b};
}

// Puts windows on the stage of the test application and gives the tests what they measure. Time
// passes only when a test steps frames, so input or a new size is followed by a step before its
// effect is read.
class WindowDiffTest : public uitest::UiTest {
 protected:
  std::shared_ptr<WindowDiff> open(const std::string& text1, const std::string& text2,
                                   const std::string& caption = "main.lua") {
    auto w = std::make_shared<WindowDiff>(compared(text1, text2), caption);
    // The stage shares ownership from here on, so a test ends with destroy to take the window
    // down, not merely by dropping its pointer.
    app.stage()->addChild(w);
    app.stepFrames(1);
    return w;
  }
  double paneTop(const WindowDiff& w) const { return w.tfContainer->get_y(); }
  // Looks only at direct children of the stage, where the busy indicator is placed.
  int indicators() const {
    int n = 0;
    for (int i = 0; i < app.stage()->get_numChildren(); ++i)
      n += std::dynamic_pointer_cast<ui::throbber::LoadIndicator>(app.stage()->getChildAt(i)) != nullptr;
    return n;
  }
  // Frames pass until the background comparison reports, in real time since
  // its thread does.
  void waitFor(const bool& reported) {
    // The flag is taken by reference, since the callback sets it while this loop runs. The
    // deadline turns a comparison that never reports into a failure instead of a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reported && std::chrono::steady_clock::now() < until) {
      app.stepFrames(1);
      if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reported);
  }
};

// A modified character is red in both panes. An added or deleted one is plain in the pane of the
// text that has it and struck out in grey in the other: for "ab" to "b" the right pane shows the a
// struck out. Neighbours of one kind share one pair of tags.
TEST_F(WindowDiffTest, MarksEachRunOfChangesOnce) {
  // The texts are characters, not markup, so "&amp;" in a text has its "&" escaped and comes out
  // as "&amp;amp;".
  struct Case {
    const char* text1;
    const char* text2;
    const char* left;
    const char* right;
  } cases[] = {
      {"", "", "", ""},
      {"abc", "axc", "a<font color='#FF0000'>b</font>c", "a<font color='#FF0000'>x</font>c"},
      {"ab", "b", "ab", "<s><font color='#a9a9a9'>a</font></s>b"},
      {"q", "qxyz", "q<s><font color='#a9a9a9'>xyz</font></s>", "qxyz"},
      {"<b>&amp;", "<b>&amp;", "&lt;b&gt;&amp;amp;", "&lt;b&gt;&amp;amp;"},
      {"a\xC2\xB6\nb", "a\xC2\xB6\nc", "a\xC2\xB6\n<font color='#FF0000'>b</font>",
       "a\xC2\xB6\n<font color='#FF0000'>c</font>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text1) + " / " + c.text2);
    auto [left, right] = WindowDiff::render(compared(c.text1, c.text2));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
  // The fields show the characters themselves, in their colours.
  auto w = open("a<b>c", "a<x>c");
  EXPECT_EQ(w->tf1->get_text(), "a<b>c");
  EXPECT_EQ(w->tf2->get_text(), "a<x>c");
  // Positions count shown characters without tags. In "a<b>c" position 2 is the modified b and
  // position 1 the unchanged "<".
  EXPECT_EQ(w->tf1->getTextFormat(2, 3)->color, 0xFF0000);
  EXPECT_EQ(w->tf1->getTextFormat(1, 2)->color, 0x000000);
  auto added = open("ac", "abc");
  EXPECT_EQ(added->tf1->get_text(), "abc");
  EXPECT_EQ(added->tf1->getTextFormat(1, 2)->color, 0xA9A9A9);
  // The added b is struck out on the left, the side that lacks it, and stays plain on the right.
  EXPECT_NE(added->tf1->get_htmlText().find("<s>b</s>"), std::string::npos) << added->tf1->get_htmlText();
  EXPECT_EQ(added->tf2->get_htmlText().find("<s>"), std::string::npos) << added->tf2->get_htmlText();
  w->destroy();
  added->destroy();
}

TEST_F(WindowDiffTest, LaysItselfOutOverTheStage) {
  auto w = open("abc", "axc", "settings.xml");
  // The stage starts at 800 by 600, so the panes meet at 400.
  const double half = 400;
  EXPECT_EQ(w->screenWidth, 800);
  EXPECT_EQ(w->screenHeight, 600);
  EXPECT_DOUBLE_EQ(w->btnClose->get_x(), 800 - mm(1) - mm(7));
  EXPECT_DOUBLE_EQ(w->btnClose->get_y(), mm(1));
  // The panes start below the close button: its height mm(7) with a margin of mm(1) above and
  // below.
  EXPECT_DOUBLE_EQ(paneTop(*w), mm(2) + mm(7));
  EXPECT_DOUBLE_EQ(w->tf1->get_x(), 0);
  EXPECT_DOUBLE_EQ(w->tf1->get_width(), half - mm(0.5));
  EXPECT_DOUBLE_EQ(w->tf2->get_width(), half - mm(0.5));
  // The left pane ends mm(0.5) before the middle and the right one starts mm(0.5) after it, which
  // leaves a gap of mm(1) and lets the right pane end at the stage's edge.
  EXPECT_DOUBLE_EQ(w->tf2->get_x(), half + mm(0.5));
  EXPECT_EQ(w->tf1Label->get_text(), "settings.xml");
  EXPECT_EQ(w->tf2Label->get_text(), "Cloud");
  EXPECT_DOUBLE_EQ(w->tf1Label->get_x(), mm(1));
  EXPECT_DOUBLE_EQ(w->tf2Label->get_x(), half + mm(1.5));
  EXPECT_DOUBLE_EQ(w->tf2Label->get_y(), w->tf1Label->get_y());
  // The panes are taller than the window when the text is long, so the container is clipped to
  // what is left below the caption band.
  auto clip = w->tfContainer->get_scrollRect();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->width, 800);
  EXPECT_DOUBLE_EQ(clip->height, 600 - paneTop(*w));
  auto fills = uitest::items(*w->get_graphics(), Graphics::Item::FillItem);
  // Exactly one background fill: a second would mean that a layout drew over the last one without
  // clearing it.
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->paint.color, std::uint32_t(theme::Theme::BACKGROUND_COLOR));
  EXPECT_EQ(fills[0]->bounds.width, 800);

  // An unchanged size lays nothing out again; a new one does.
  auto version = w->get_graphics()->nmeVersion();
  app.stage()->dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::RESIZE));
  EXPECT_EQ(w->get_graphics()->nmeVersion(), version);
  app.window()->resize(1024, 768);
  app.stepFrames(1);
  EXPECT_EQ(w->screenWidth, 1024);
  EXPECT_DOUBLE_EQ(w->tf2->get_x(), 512 + mm(0.5));
  EXPECT_DOUBLE_EQ(w->btnClose->get_x(), 1024 - mm(1) - mm(7));
  EXPECT_DOUBLE_EQ(w->tfContainer->get_scrollRect()->height, 768 - paneTop(*w));
  w->destroy();
}

TEST_F(WindowDiffTest, PanesScrollTogetherByWheelAndDrag) {
  auto [a, b] = longTexts(200);
  auto w = open(a, b);
  // The text must be much taller than the stage, or the scroll limits would be met before the
  // distances tested below.
  const double height = w->tf1->get_height();
  ASSERT_GT(height, 2000);
  // Each reading also checks that both panes stand at the same height, so no step can move one
  // alone.
  auto y = [&] {
    EXPECT_EQ(w->tf1->get_y(), w->tf2->get_y());
    return w->tf1->get_y();
  };
  std::vector<std::string> reached;
  // These listeners record what gets past the window; the list is checked at the end, after all
  // the input.
  app.stage()->addEventListener(MouseEvent::MOUSE_WHEEL, [&](MouseEvent& e) { reached.push_back(e.type); });
  app.stage()->addEventListener(MouseEvent::MOUSE_DOWN, [&](MouseEvent& e) { reached.push_back(e.type); });

  // The pointer has to be over a pane first, since a wheel turn goes to what lies under it.
  app.mouseMove(200, 300);
  app.wheel(-2);
  app.stepFrames(1);
  EXPECT_EQ(y(), -60) << "10 pixels a unit, 3 units a notch";
  app.wheel(1);
  app.stepFrames(1);
  EXPECT_EQ(y(), -30);
  // Five notches would add 150 to -30; the result is held at 0.
  app.wheel(5);  // no further down than the top
  app.stepFrames(1);
  EXPECT_EQ(y(), 0);

  // Each drag starts from where the last one ended: 0 - 200 = -200, then -200 + 100 = -100, then
  // -100 + 300 = 200, which is held at 0.
  struct Step {
    double fromY, toY;
    double expected;
  } drags[] = {
      {500, 300, -200},            // up by the distance dragged
      {300, 400, -100},            // on the right pane too
      {200, 500, 0},               // down no further than y 0
  };
  double x = 200;
  for (const Step& s : drags) {
    SCOPED_TRACE(s.fromY);
    drag(x, s.fromY, x, s.toY);
    EXPECT_DOUBLE_EQ(y(), s.expected);
    // Changes between 200 and 600, so the drags take turns on the two panes.
    x = 800 - x;
  }
  // Up until the bottom of the left pane meets the top of the visible area.
  for (double moved = 0; moved < height + 600; moved += 550) drag(x, 590, x, 40);
  EXPECT_DOUBLE_EQ(y(), -height);
  drag(x, 100, x, 150);
  EXPECT_DOUBLE_EQ(y(), -height + 50);
  // Above the panes (the caption band) neither press nor wheel scrolls.
  double before = y();
  // Half of the panes' top lies in the caption band. The drag then goes on down over the panes, so
  // it is the place of the press that decides.
  app.mouseMove(300, paneTop(*w) / 2);
  app.wheel(-4);
  drag(300, paneTop(*w) / 2, 300, 500);
  EXPECT_EQ(y(), before);
  // The window keeps its mouse events to itself.
  EXPECT_TRUE(reached.empty());
  w->destroy();
}

TEST_F(WindowDiffTest, LooksAsItShould) {
  auto w = open("local function draw(x)\xC2\xB6\n  return x * 2 -- <twice>\xC2\xB6\nend\xC2\xB6\n",
                "local function draw(x, y)\xC2\xB6\n  return x * 3\xC2\xB6\nend\xC2\xB6\n", "main.lua");
  // The size of the reference picture; the window must be laid out anew before it is drawn.
  app.window()->resize(640, 240);
  app.stepFrames(1);
  // An opaque white bitmap, so any part the window fails to paint shows as white in the
  // comparison.
  auto shot = std::make_shared<nme::display::BitmapData>(640, 240, false, 0xFFFFFFFF);
  shot->draw(rt::Dynamic(std::static_pointer_cast<nme::display::DisplayObject>(w)));
  EXPECT_TRUE(qntest::matchesFixture(*shot, "diff/window.png"));
  w->destroy();
}

TEST_F(WindowDiffTest, CloseTakesTheWindowDown) {
  auto stage = app.stage();
  // The stage may have listeners of its own, so the test counts the difference and not a fixed
  // number.
  std::size_t resizeBefore = uitest::listeners(*stage, nme::events::Event::RESIZE);
  auto w = open("abc", "abd");
  EXPECT_EQ(uitest::listeners(*stage, nme::events::Event::RESIZE), resizeBefore + 1);
  // Kept here so that the fields can still be examined after they leave the window.
  auto tf1 = w->tf1;
  auto label = w->tf1Label;
  // The middle of the close button, half of its mm(7) in from each edge.
  click(800 - mm(1) - mm(3.5), mm(1) + mm(3.5));
  EXPECT_EQ(w->get_parent(), nullptr);
  EXPECT_EQ(w->btnClose, nullptr);
  EXPECT_EQ(w->tfContainer, nullptr);
  EXPECT_EQ(uitest::listeners(*stage, nme::events::Event::RESIZE), resizeBefore);
  EXPECT_EQ(uitest::allListeners(*w), 0u);
  EXPECT_TRUE(w->get_graphics()->nmeItems().empty());
  // The window gives up its button and container but keeps its text fields, emptied and taken off
  // the display.
  EXPECT_EQ(w->tf1, tf1);
  EXPECT_EQ(tf1->get_text(), "");
  EXPECT_EQ(tf1->get_parent(), nullptr);
  EXPECT_EQ(label->get_text(), "");
  EXPECT_EQ(w->get_numChildren(), 0);
  // Once down, neither a second destroy nor a resize finds anything to do.
  w->destroy();
  app.window()->resize(640, 480);
  app.stepFrames(1);
  EXPECT_TRUE(w->get_graphics()->nmeItems().empty());

  // A window dropped without destroy leaves no listener on the stage.
  { auto dropped = std::make_shared<WindowDiff>(CompareList{}, "x"); }
  EXPECT_EQ(uitest::listeners(*stage, nme::events::Event::RESIZE), resizeBefore);
}

TEST_F(WindowDiffTest, ComparesBehindTheBusyIndicatorThenOpens) {
  std::shared_ptr<WindowDiff> w;
  bool reported = false;
  // The callback writes to locals of this test, so the test must wait for the report before it
  // returns.
  diff::compareInBackground("local a = 1\xC2\xB6\n", "local b = 1\xC2\xB6\n",
                            [&](std::shared_ptr<const CompareList> list) {
                              reported = true;
                              ASSERT_NE(list, nullptr);
                              w = std::make_shared<WindowDiff>(*list, "main.lua");
                              app.stage()->addChild(w);
                            });
  // The indicator is there as soon as the call returns, before any frame passes, and is gone once
  // the result is reported.
  EXPECT_EQ(indicators(), 1);
  waitFor(reported);
  EXPECT_EQ(indicators(), 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tf2->get_text(), "local b = 1\xC2\xB6\n");
  // "local " has six characters, so position 6 is the changed name.
  EXPECT_EQ(w->tf2->getTextFormat(6, 7)->color, 0xFF0000);
  w->destroy();
}

TEST_F(WindowDiffTest, ACancelledComparisonReportsNothingToShow) {
  // Texts that would take minutes to compare to the shortest alignment.
  auto restore = rt::onExit([cost = TextDiffP::costLimit, work = TextDiffP::workLimit] {
    TextDiffP::costLimit = cost;
    TextDiffP::workLimit = work;
  });
  // With both limits at their largest value the engine does not settle for a longer alignment
  // early, so the comparison is still running when it is cancelled.
  TextDiffP::costLimit = INT32_MAX;
  TextDiffP::workLimit = INT64_MAX;
  std::string a, b;
  std::mt19937 rng(3);
  for (int i = 0; i < 400000; ++i) {
    a += char('a' + rng() % 8);
    b += char('a' + rng() % 8);
  }
  bool reported = false;
  // Starts as a real list, so the null found at the end must have come from the callback.
  std::shared_ptr<const CompareList> result = std::make_shared<CompareList>();
  auto cancel = diff::compareInBackground(a, b, [&](std::shared_ptr<const CompareList> list) {
    reported = true;
    result = list;
  });
  app.stepFrames(2);
  EXPECT_FALSE(reported);
  EXPECT_EQ(indicators(), 1);
  cancel();
  // Cancelling does not silence the callback: it still runs, later, with null, and the caller can
  // tidy up there.
  waitFor(reported);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(indicators(), 0);
}

TEST_F(WindowDiffTest, OpensEvenWhenItsIconCannotBeRead) {
  std::vector<std::string> traced;
  rt::setTraceHandler([&](const rt::Dynamic& v, const rt::PosInfos&) { traced.push_back(v.toString()); });
  auto restore = rt::onExit([] {
    rt::setTraceHandler(nullptr);
    // The asset root is shared by the whole process, so it is set back even when an assertion ends
    // the test early.
    nme::Assets::setRoot(QN_SOURCE_DIR);
  });
  nme::Assets::setRoot(std::string(QN_BINARY_DIR) + "/no-such-assets");
  auto w = open("ab", "ac");
  EXPECT_EQ(w->tf2->get_text(), "ac");
  // A missing icon costs only the picture and one trace that names the file; the button itself
  // exists and the window can still be closed.
  EXPECT_FALSE(w->btnClose->get_svg());
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("exit.svg"), std::string::npos) << traced[0];
  w->destroy();
}

TEST_F(WindowDiffTest, ScriptsBuildItFromTheEnginesRecords) {
  rt::Dynamic engine = rt::Dynamic::fromObject(rt::ClassInfo::byName("diff.TextDiffP")->createInstance({}));
  ASSERT_TRUE(engine.get("Execute")("abc", "axc").asBool());
  // In the constructor's order, the list and then the caption. The list goes over as the script
  // value the engine returned, without a C++ type.
  rt::Dynamic args[] = {engine.get("getCompareList")(), rt::Dynamic("a.lua")};
  // The cast gives null if the registered name creates some other class, which the next line
  // catches.
  auto w = std::dynamic_pointer_cast<WindowDiff>(rt::ClassInfo::byName("diff.WindowDiff")->createInstance(args));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tf1->get_text(), "abc");
  EXPECT_EQ(w->tf2->get_text(), "axc");
  EXPECT_EQ(w->tf2->getTextFormat(1, 2)->color, 0xFF0000);
  EXPECT_EQ(w->tf1Label->get_text(), "a.lua");
  w->destroy();
}

}  // namespace
