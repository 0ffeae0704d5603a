// Editing sessions on the headless window: keys and text go in as a
// keyboard delivers them, frames run the editor's per-frame step, and the
// text, undo lists, colours, search matches and markers come out.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "EditorTestSupport.h"
#include "editor/JavaScriptEditor.h"
#include "editor/LuaEditor.h"
#include "editor/XmlEditor.h"
#include "nme/app/Application.h"
#include "nme/app/Headless.h"
#include "nme/app/MainLoop.h"
#include "nme/backend/window/headless/HeadlessWindow.h"
#include "nme/display/Stage.h"
#include "nme/ui/Keyboard.h"
#include "theme/Theme.h"
#include "support/TestUtil.h"

namespace {

using editor::TextCommandType;
using nme::app::Headless;
using nme::ui::Keyboard;

constexpr int KEYWORD = 0x000080, OPERATOR = 0x0000FF, COMMENT = 0x7F7F7F, STRING = 0x008000, PLAIN = 0x000000;

class EditorSession : public ::testing::Test {
 protected:
  EditorSession() : app(800, 600) { env::Env::UNIT_TESTING = true; }
  ~EditorSession() override {
    if (ed) ed->dispose();
  }

  void open(std::shared_ptr<editor::Editor> e) {
    ed = std::move(e);
    ed->set_width(600);
    ed->set_height(400);
    app.stage()->addChild(ed);
    app.stage()->set_focus(ed->textField);
    ed->addEventListener(nme::events::Event::CHANGE, [this](nme::events::Event& ev) {
      if (ev.target.get() == ed.get()) ++changes;
    });
    settle();
  }

  // Frames until the worker has answered and the screen is up to date.
  void settle() {
    for (int i = 0; i < 20000; ++i) {
      app.stepFrames(1);
      if (ed->workerBusyCounter == 0 && !ed->screenDirty) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    FAIL() << "the editor never became idle";
  }

  // One key as a keyboard types it: key down, its text, key up.
  void type(const std::string& text) {
    for (char c : text) {
      auto [key, mod] = Headless::keyOf(c);
      app.keyDown(key, mod);
      if (c != '\n') app.typeText(std::string(1, c));
      app.keyUp(key, mod);
      app.stepFrames(1);
    }
  }
  void press(int key, int mod = 0) {
    app.pressKey(key, mod);
    app.stepFrames(1);
  }

  int colorAt(int i) { return ed->textField->getTextFormat(i, i + 1)->color.value_or(-1); }

  // The editor's runs are those of a scan of its whole text from the start;
  // the fresh scan's runs are handed back for further checks.
  struct ScannedRun {
    int beginIndex, endIndex;
    std::optional<int> color;
  };
  std::vector<ScannedRun> expectRunsOfAFullScan() {
    const std::string now = ed->get_text();
    editor::LuaEditor fresh;
    edtest::scanAll(fresh, now);
    EXPECT_TRUE(edtest::contiguous(*ed, env::Env::uLength(now)));
    EXPECT_EQ(ed->textRuns_->size(), fresh.textRuns_->size());
    const std::size_t n = std::min(ed->textRuns_->size(), fresh.textRuns_->size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = (*ed->textRuns_)[i];
      const auto& b = (*fresh.textRuns_)[i];
      if (!(a.beginIndex == b.beginIndex && a.endIndex == b.endIndex && a.blockBack == b.blockBack &&
            a.beginByte == b.beginByte && ed->runFormat(a)->color == fresh.runFormat(b)->color)) {
        ADD_FAILURE() << "run " << i;
        break;
      }
    }
    std::vector<ScannedRun> out;
    for (const auto& b : *fresh.textRuns_) out.push_back({b.beginIndex, b.endIndex, fresh.runFormat(b)->color});
    return out;
  }
  std::string panel() { return ed->textField2->get_text(); }

  Headless app;
  std::shared_ptr<editor::Editor> ed;
  int changes = 0;
};

TEST_F(EditorSession, ANewEditorHasItsSizeAndAnEmptyPanel) {
  auto e = std::make_shared<editor::Editor>();
  EXPECT_EQ(e->get_height(), 300);
  EXPECT_EQ(e->get_width(), 400 + e->textField2->get_width());
  EXPECT_GT(e->textField2->get_width(), 6);
  EXPECT_EQ(e->textField2->get_text(), "");
  EXPECT_GT(e->get_lineHeight(), 0);
  EXPECT_EQ(e->textField->get_name(), editor::Editor::EDIT_FIELD_NAME);
  e->set_text("");
  EXPECT_EQ(e->textField2->get_text(), "1");
  e->dispose();
}

TEST_F(EditorSession, TextIsColouredByTheWorkerAndTypingColoursAtOnce) {
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text("local x = 'a'\n-- note\nreturn x");
  settle();
  EXPECT_EQ(colorAt(0), KEYWORD);
  EXPECT_EQ(ed->textField->getTextFormat(0, 5)->bold, true);
  EXPECT_EQ(colorAt(6), PLAIN);
  EXPECT_EQ(colorAt(8), OPERATOR);
  EXPECT_EQ(colorAt(10), STRING);
  EXPECT_EQ(colorAt(15), COMMENT);
  EXPECT_EQ(colorAt(22), KEYWORD);
  EXPECT_EQ(panel(), "1\n2\n3");

  // Typing "--" before "return" makes the line a comment in the same frame,
  // before the worker has answered.
  ed->setSelection(22, 22);
  type("--");
  EXPECT_EQ(ed->get_text(), "local x = 'a'\n-- note\n--return x");
  EXPECT_EQ(colorAt(26), COMMENT);
  settle();
  EXPECT_EQ(colorAt(31), COMMENT);
  EXPECT_TRUE(edtest::contiguous(*ed, env::Env::uLength(ed->get_text())));
}

TEST_F(EditorSession, TypingAndReplacingASelectionRecordUndoableSteps) {
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text("abcdefghij");
  settle();
  EXPECT_FALSE(ed->hasUndo());
  ed->setSelection(5, 5);
  type("a");
  ASSERT_EQ(ed->commands.size(), 1u);
  EXPECT_EQ(ed->commands[0].type, TextCommandType::NEW_TEXT);
  EXPECT_EQ(ed->commands[0].beginIndex, 5);
  EXPECT_EQ(ed->commands[0].endIndex, 6);
  EXPECT_EQ(ed->commands[0].text, "a");
  EXPECT_EQ(changes, 1);

  ed->setSelection(2, 7);
  type("x");
  EXPECT_EQ(ed->get_text(), "abxghij");
  ASSERT_EQ(ed->commands.size(), 3u);
  EXPECT_EQ(ed->commands[1].type, TextCommandType::DELETE_TEXT);
  EXPECT_EQ(ed->commands[1].text, "cdeaf");
  EXPECT_EQ(ed->commands[2].endIndex, 3);

  // Undone one record at a time, by keys; the caret stands after restored text.
  press(Keyboard::Z, Headless::CONTROL);
  EXPECT_EQ(ed->get_text(), "abghij");
  press(Keyboard::Z, Headless::CONTROL);
  EXPECT_EQ(ed->get_text(), "abcdeafghij");
  EXPECT_EQ(ed->get_caretIndex(), 7);
  EXPECT_TRUE(ed->hasRedo());
  press(Keyboard::Z, Headless::CONTROL | Headless::SHIFT);
  EXPECT_EQ(ed->get_text(), "abghij");
  ed->redo();
  EXPECT_EQ(ed->get_text(), "abxghij");
  EXPECT_EQ(ed->get_caretIndex(), 3);
  EXPECT_FALSE(ed->hasRedo());
  ed->redo();  // nothing left: no change
  EXPECT_EQ(ed->get_text(), "abxghij");
  EXPECT_EQ(changes, 6);
  settle();
  EXPECT_TRUE(edtest::contiguous(*ed, 7));
}

// What is redone goes back on the undo list: undo, redo and undo again
// walk the same steps, by keys as by the toolbar's calls.
TEST_F(EditorSession, RedoneEditsCanBeUndoneAgain) {
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text("abc");
  settle();
  ed->setSelection(3, 3);
  type("x");
  ed->setSelection(0, 1);
  type("Z");
  ASSERT_EQ(ed->get_text(), "Zbcx");
  ASSERT_EQ(ed->commands.size(), 3u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "by calls" : "by keys");
    auto undo = [&] { round == 0 ? ed->undo() : press(Keyboard::Z, Headless::CONTROL); };
    auto redo = [&] { round == 0 ? ed->redo() : press(Keyboard::Z, Headless::CONTROL | Headless::SHIFT); };
    for (int i = 0; i < 3; ++i) undo();
    EXPECT_EQ(ed->get_text(), "abc");
    EXPECT_FALSE(ed->hasUndo());
    for (int i = 0; i < 3; ++i) redo();
    EXPECT_EQ(ed->get_text(), "Zbcx");
    EXPECT_FALSE(ed->hasRedo());
    ASSERT_EQ(ed->commands.size(), 3u) << "the redone edits are not on the undo list";
    EXPECT_TRUE(ed->hasUndo());
    undo();
    EXPECT_EQ(ed->get_text(), "bcx");
    undo();
    EXPECT_EQ(ed->get_text(), "abcx");
    undo();
    EXPECT_EQ(ed->get_text(), "abc");
    for (int i = 0; i < 3; ++i) redo();
    EXPECT_EQ(ed->get_text(), "Zbcx");
  }
  settle();
  EXPECT_TRUE(edtest::contiguous(*ed, 4));
}

TEST_F(EditorSession, ANewEditAfterUndoDropsTheRedoList) {
  open(std::make_shared<editor::Editor>());
  ed->set_text("hello");
  ed->setSelection(5, 5);
  type("!");
  ed->undo();
  EXPECT_TRUE(ed->hasRedo());
  // Typing at the start shifts the text: the undone "!" at 5 would now
  // land inside the word.
  ed->setSelection(0, 0);
  type(">");
  EXPECT_FALSE(ed->hasRedo());
  ed->redo();
  EXPECT_EQ(ed->get_text(), ">hello");
}

TEST_F(EditorSession, BackspaceDeleteTabAndAltReturn) {
  open(std::make_shared<editor::Editor>());
  ed->set_text("abcdef");
  settle();
  ed->setSelection(4, 4);
  press(Keyboard::BACKSPACE);
  EXPECT_EQ(ed->get_text(), "abcef");
  ASSERT_EQ(ed->commands.size(), 1u);
  EXPECT_EQ(ed->commands[0].type, TextCommandType::DELETE_TEXT);
  EXPECT_EQ(ed->commands[0].beginIndex, 3);
  EXPECT_EQ(ed->commands[0].text, "d");

  ed->setSelection(0, 0);
  press(Keyboard::BACKSPACE);  // nothing before the caret
  ed->setSelection(5, 5);
  press(Keyboard::DELETE);  // nothing after it
  EXPECT_EQ(ed->commands.size(), 1u);

  ed->setSelection(1, 3);
  press(Keyboard::BACKSPACE);
  EXPECT_EQ(ed->get_text(), "aef");
  EXPECT_EQ(ed->commands.back().text, "bc");

  ed->setSelection(1, 1);
  press(Keyboard::TAB);
  EXPECT_EQ(ed->get_text(), "a\tef");
  EXPECT_EQ(ed->commands.back().type, TextCommandType::NEW_TEXT);
  EXPECT_EQ(ed->commands.back().beginIndex, 1);
  EXPECT_EQ(ed->commands.back().text, "\t");
  EXPECT_EQ(ed->get_caretIndex(), 2);

  const std::size_t recorded = ed->commands.size();
  press(Keyboard::ENTER, Headless::ALT);
  EXPECT_EQ(ed->get_text(), "a\tef");
  EXPECT_EQ(ed->commands.size(), recorded);
  press(Keyboard::ENTER);
  EXPECT_EQ(ed->get_text(), "a\t\nef");
  EXPECT_EQ(ed->commands.back().text, "\n");
}

TEST_F(EditorSession, ReplaceTextRecordsLikeTyping) {
  open(std::make_shared<editor::Editor>());
  ed->set_text("0123456789");
  ed->replaceText(5, 3, "x");
  EXPECT_EQ(ed->get_text(), "012x3456789");
  ASSERT_EQ(ed->commands.size(), 2u);
  EXPECT_EQ(ed->commands[0].type, TextCommandType::DELETE_TEXT);
  EXPECT_EQ(ed->commands[0].text, "");
  ed->replaceText(3, 3, "y");
  EXPECT_EQ(ed->commands.size(), 3u);
  EXPECT_EQ(ed->get_caretIndex(), 4);
  // set_text leaves the lists alone.
  ed->set_text("new");
  EXPECT_EQ(ed->commands.size(), 3u);
}

TEST_F(EditorSession, SearchDeliversOneMatchPerFrameAndMarksVisibleMatches) {
  open(std::make_shared<editor::LuaEditor>());
  std::vector<std::tuple<int, int, int>> seen;
  ed->searchCallback = [&](int n, int pos, int line) { seen.emplace_back(n, pos, line); };
  ed->set_text("xAbxab");
  settle();
  ed->search("ab");
  settle();
  ASSERT_NE(ed->searchResult, nullptr);
  EXPECT_EQ(ed->searchResult->at(0), (std::vector<int>{1, 4}));
  app.stepFrames(1);
  app.stepFrames(1);
  EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{0, 1, 0}, {1, 4, 0}}));
  EXPECT_EQ(ed->searchResult->at(1), (std::vector<int>{1, 4}));
  app.stepFrames(1);
  EXPECT_EQ(ed->searchResult->count(0), 0u);
  EXPECT_EQ(colorAt(1), 0xFF0000);
  EXPECT_EQ(ed->textField->getTextFormat(4, 6)->underline, true);
  EXPECT_EQ(colorAt(3), PLAIN);

  // The pattern stays in force: an edit searches again from match 0. The
  // worker may answer while the typing's frames run, so deliveries for the
  // text after the first key can come first; the final text's come last.
  seen.clear();
  ed->setSelection(0, 0);
  type("ab");
  settle();
  for (int i = 0; i < 4; ++i) app.stepFrames(1);
  ASSERT_GE(seen.size(), 3u);
  std::vector<std::tuple<int, int, int>> last(seen.end() - 3, seen.end());
  EXPECT_EQ(last, (std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {1, 3, 0}, {2, 6, 0}}));

  // An empty search clears: (0, -1, -1) and the runs painted again.
  seen.clear();
  ed->search("");
  settle();
  EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{0, -1, -1}}));
  EXPECT_EQ(colorAt(3), PLAIN);
  EXPECT_EQ(ed->textField->getTextFormat(3, 5)->underline, false);
}

// The window's loop runs as it does on a desktop: frames come only while
// something wants them, and nothing moves the mouse. Work that takes a step
// a frame must still reach its end, and then let the loop sleep.
class EditorIdleLoop : public EditorSession {
 protected:
  // The loop left to itself until the worker has answered (it answers in
  // real time; the loop's clock is virtual).
  void idleUntilAnswered() {
    for (int i = 0; i < 20000 && ed->workerBusyCounter > 0; ++i) {
      app.runFor(0.05);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(ed->workerBusyCounter, 0);
  }
  int framesIn(double seconds) {
    int before = nme::app::Application::loop()->frameCount();
    app.runFor(seconds);
    return nme::app::Application::loop()->frameCount() - before;
  }
  bool marked(int pos) {
    auto f = ed->textField->getTextFormat(pos, pos + 1);
    return f->color == 0xFF0000 && f->underline == true;
  }
};

TEST_F(EditorIdleLoop, SearchMatchesAreAllDeliveredThenFramesStop) {
  open(std::make_shared<editor::LuaEditor>());
  std::string text;
  for (int i = 0; i < 300; ++i) text += "x = 'line " + std::to_string(i) + "'\n";
  ed->set_text(text);
  settle();
  const int idle = framesIn(5);
  int delivered = 0;
  ed->searchCallback = [&](int, int pos, int) { delivered += pos >= 0; };
  ed->search("line 1");
  idleUntilAnswered();
  app.runFor(0.01);
  // The visible matches are marked in the frame that took the answer.
  const int visible = ed->textField->get_bottomScrollV();
  for (int line : {1, 10, 11, 12}) {
    ASSERT_LT(line, visible);
    EXPECT_TRUE(marked(ed->textField->getLineOffset(line) + 5)) << "line " << line;
  }
  EXPECT_FALSE(marked(ed->textField->getLineOffset(2) + 5));
  // 111 matches at one a frame: two seconds of frames bring them all.
  app.runFor(2);
  EXPECT_EQ(delivered, 111);
  EXPECT_EQ(ed->searchResult->count(0), 0u);
  // Done: the loop goes back to its idle beat.
  EXPECT_LE(framesIn(5), idle + 3);
}

TEST_F(EditorIdleLoop, ALargePasteIsColouredWhereItScrolledTheView) {
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text("-- start\n");
  settle();
  const int idle = framesIn(5);
  std::string pasted;
  for (int i = 0; i < 20000; ++i) pasted += "local v" + std::to_string(i) + " = 'text'\n";
  ed->setSelection(9, 9);
  app.backend().setClipboardText(pasted);
  app.pressKey(Keyboard::V, Headless::CONTROL);
  app.runFor(0.02);  // the keys are taken
  ASSERT_GT(ed->get_text().size(), pasted.size());
  idleUntilAnswered();
  app.runFor(0.2);
  // The caret's end of the paste is what shows; its keywords are coloured.
  const int first = ed->textField->get_scrollV();
  ASSERT_GT(first, 100);
  for (int line = first; line < first + 5; ++line) {
    int at = ed->textField->getLineOffset(line);
    EXPECT_EQ(colorAt(at), KEYWORD) << "line " << line << ": " << ed->textField->getLineText(line);
  }
  EXPECT_LE(framesIn(5), idle + 3);
}

TEST_F(EditorSession, SearchTextIsLiteralAndTheMatchLengthCountsItsCharacters) {
  open(std::make_shared<editor::Editor>());
  ed->searchCallback = [](int, int, int) {};
  ed->set_text("a(\\E*)b (\\E*)");
  settle();
  ed->search("(\\E*)");
  settle();
  for (int i = 0; i < 3; ++i) app.stepFrames(1);
  ASSERT_NE(ed->searchResult, nullptr);
  EXPECT_EQ(ed->searchResult->at(1), (std::vector<int>{1, 8}));
  // All five characters of each match are marked, and no more.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(colorAt(i), 0xFF0000) << i;
  EXPECT_EQ(colorAt(6), PLAIN);
}

TEST_F(EditorSession, MarkersFollowTheirParagraphsThroughEdits) {
  open(std::make_shared<editor::Editor>());
  ed->set_text("one\ntwo\nthree\nfour");
  settle();
  ed->switchMarker(9);  // inside "three"
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{8}));
  EXPECT_EQ(ed->markerResult, (std::vector<int>{2}));
  ed->switchMarker(5);
  ed->switchMarker(6);  // the same paragraph again: off
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{8}));

  ed->setSelection(0, 0);
  type("\n");
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{9}));
  EXPECT_EQ(ed->markerResult, (std::vector<int>{3}));
  // Typing inside the marked paragraph keeps it.
  ed->setSelection(11, 11);
  type("x");
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{9}));
  // Joining it to the line before keeps the marker inside the joined one.
  ed->setSelection(9, 9);
  press(Keyboard::BACKSPACE);
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{8}));
  EXPECT_EQ(ed->markerResult, (std::vector<int>{2}));
  // Removing a range that holds its character removes it.
  ed->setSelection(7, 10);
  press(Keyboard::DELETE);
  EXPECT_TRUE(ed->getCharIndexMarkers().empty());
  EXPECT_TRUE(ed->markerResult.empty());
}

TEST_F(EditorSession, APanelClickTogglesTheMarkerAndDrawsItGreen) {
  open(std::make_shared<editor::Editor>());
  ed->set_text("one\ntwo\nthree");
  settle();
  const double line = ed->get_lineHeight();
  const int before = changes;
  app.click(5, 2 + line * 1.5);  // the second panel line
  app.stepFrames(2);
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{4}));
  EXPECT_EQ(changes, before + 1);

  qntest::TempDir tmp("editor-marker");
  std::string png = tmp.path("marker.png");
  app.capture(png);
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  auto pixel = [&](int x, int y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(1, int(2 + line * 1.5)), 0x00FF00u);  // behind "2"
  EXPECT_EQ(pixel(1, int(2 + line * 0.5)), std::uint32_t(theme::Theme::EDITOR_LEFT_BACKGROUND_COLOR));
  cairo_surface_destroy(s);
  std::filesystem::remove(png);

  // Below the last panel line there is nothing to toggle.
  app.click(5, 350);
  app.stepFrames(2);
  EXPECT_EQ(ed->getCharIndexMarkers(), (std::vector<int>{4}));
}

TEST_F(EditorSession, ThePanelNumbersParagraphsNotWrappedLines) {
  open(std::make_shared<editor::Editor>());
  ed->set_width(200);
  std::string longLine;
  for (int i = 0; i < 30; ++i) longLine += "word ";
  ed->set_text("a\n" + longLine + "\nb");
  settle();
  const int lines = ed->get_numLines();
  ASSERT_GT(lines, 4);
  std::string expected = "1\n2";
  for (int i = 2; i < lines - 1; ++i) expected += "\n";
  expected += "\n3";
  EXPECT_EQ(panel(), expected);

  ed->set_text("a\n" + longLine + "\nb" + std::string(60, '\n'));
  settle();

  // A top line that continues a paragraph carries a single space.
  ed->set_scrollV(3);
  app.stepFrames(3);
  EXPECT_EQ(panel().substr(0, 1), " ");
}

// Keys that add or remove a line renumber the panel at once, where the
// view does not scroll: in a short text and around a wrapped paragraph at
// the top of the view in a long one.
TEST_F(EditorSession, KeysThatAddOrRemoveLinesRenumberThePanel) {
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text("a = 1\nb = 2\nc = 3");
  settle();
  ed->setSelection(ed->get_length(), ed->get_length());
  type("\n");
  settle();
  EXPECT_EQ(panel(), "1\n2\n3\n4");
  type("d");
  settle();
  EXPECT_EQ(panel(), "1\n2\n3\n4");
  press(Keyboard::BACKSPACE);
  press(Keyboard::BACKSPACE);
  settle();
  EXPECT_EQ(ed->get_text(), "a = 1\nb = 2\nc = 3");
  EXPECT_EQ(panel(), "1\n2\n3");

  ed->set_width(200);
  std::string text;
  for (int i = 1; i < 1500; ++i) text += "x\n";
  for (int i = 0; i < 30; ++i) text += "word ";
  for (int i = 1501; i <= 3000; ++i) text += "\ny";
  ed->set_text(text);
  settle();
  const int at = 2 * 1499;  // where paragraph 1500 begins
  ed->set_scrollV(ed->getLineIndexOfChar(at) + 1);
  ed->setSelection(at, at);
  settle();
  ASSERT_EQ(panel().substr(0, 6), "1500\n\n");  // the paragraph's second line has no number
  type("\n");
  settle();
  EXPECT_EQ(panel().substr(0, 11), "1500\n1501\n\n");
  press(Keyboard::BACKSPACE);
  settle();
  EXPECT_EQ(ed->get_text(), text);
  EXPECT_EQ(panel().substr(0, 6), "1500\n\n");
}

TEST_F(EditorSession, ScrollingToTwoDigitsWidensThePanel) {
  open(std::make_shared<editor::Editor>());
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
  ed->set_height(ed->get_lineHeight() * 5);
  ed->set_text(text);
  settle();
  const double narrow = ed->textField2->get_width();
  const double field = ed->textField->get_width();
  ed->postponedScrollV(8);
  settle();
  EXPECT_EQ(ed->get_scrollV(), 8);
  app.stepFrames(2);
  const double wide = ed->textField2->get_width();
  EXPECT_GT(wide, narrow);
  EXPECT_EQ(ed->textField->get_x(), wide);
  EXPECT_EQ(ed->textField->get_width(), field - (wide - narrow));
}

TEST_F(EditorSession, DeactivateParksTheEditorAndActivateBringsItBack) {
  open(std::make_shared<editor::LuaEditor>());
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  ed->set_text(text);
  ed->set_scrollV(40);
  // Parked while the worker may still be highlighting.
  ed->deactivate();
  EXPECT_EQ(ed->workerBusyCounter, 0);
  EXPECT_EQ(ed->wCommands, nullptr);
  EXPECT_EQ(ed->get_parent(), nullptr);
  EXPECT_EQ(ed->get_text(), text);
  EXPECT_EQ(ed->textField->get_text(), "");
  ed->deactivate();  // a second time changes nothing and never waits
  EXPECT_EQ(ed->get_text(), text);
  ed->activate();
  EXPECT_EQ(ed->get_parent(), app.stage());
  EXPECT_EQ(ed->textField->get_text(), text);
  EXPECT_EQ(ed->get_scrollV(), 40);
  const int first = ed->textField->getLineOffset(39);
  EXPECT_EQ(colorAt(first), KEYWORD);
  ed->activate();  // not parked: nothing
  type("x");
  settle();
  EXPECT_TRUE(edtest::contiguous(*ed, env::Env::uLength(ed->get_text())));

  // Parked, it takes a new text but no requests; back on screen it
  // highlights that text.
  ed->deactivate();
  ed->set_text("return 1");
  ed->search("x");
  EXPECT_EQ(ed->workerBusyCounter, 0);
  EXPECT_EQ(ed->get_text(), "return 1");
  ed->activate();
  settle();
  EXPECT_EQ(colorAt(0), KEYWORD);
}

// Two edits in a row, the second far below where the first one's
// main-thread pass stopped (the end of the screen): once the worker is done
// every run is that of a scan of the final text.
TEST_F(EditorSession, TwoEditsInARowLeaveNoStaleRuns) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "local v" + std::to_string(i) + " = 'x' -- n\n";
  const int far = int(text.size()) - 200;  // ASCII: bytes are characters
  struct Case {
    const char* name;
    std::function<void(editor::Editor&)> prepare, edits;
  };
  const std::vector<Case> cases = {
      {"replaceText",
       [](editor::Editor&) {},
       [&](editor::Editor& e) {
         e.replaceText(10, 10, "xx");
         e.replaceText(far, far, "yyy");
       }},
      // The later record at the top: the first undo is there.
      {"undo",
       [&](editor::Editor& e) {
         e.replaceText(far, far, "yyy");
         settle();
         e.replaceText(10, 10, "xx");
         settle();
       },
       [](editor::Editor& e) {
         e.undo();
         e.undo();
       }},
      {"redo",
       [&](editor::Editor& e) {
         e.replaceText(10, 10, "xx");
         settle();
         e.replaceText(far, far, "yyy");
         settle();
         e.undo();
         settle();
         e.undo();
         settle();
       },
       [](editor::Editor& e) {
         e.redo();
         e.redo();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (ed) ed->dispose();
    auto lua = std::make_shared<editor::LuaEditor>();
    open(lua);
    ed->set_text(text);
    settle();
    c.prepare(*ed);
    c.edits(*ed);
    settle();
    expectRunsOfAFullScan();
  }
}

// A parked editor shows no text: edits, undo, redo and markers wait until
// it is back, and the text and history are as they were.
TEST_F(EditorSession, AParkedEditorRefusesEditsAndKeepsItsMarkers) {
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text("hello\nworld");
  settle();
  ed->setSelection(5, 5);
  type("!");
  settle();
  ed->switchMarker(8);
  ASSERT_EQ(ed->getCharIndexMarkers(), std::vector<int>{7});
  ed->deactivate();
  ed->undo();
  ed->replaceText(0, 0, "x");
  ed->switchMarker(0);
  EXPECT_EQ(ed->get_text(), "hello!\nworld");
  EXPECT_TRUE(ed->hasUndo());
  EXPECT_FALSE(ed->hasRedo());
  EXPECT_EQ(ed->getCharIndexMarkers(), std::vector<int>{7});
  ed->activate();
  settle();
  ed->redo();
  EXPECT_EQ(ed->get_text(), "hello!\nworld");
  ed->undo();
  EXPECT_EQ(ed->get_text(), "hello\nworld");
  ed->redo();
  EXPECT_EQ(ed->get_text(), "hello!\nworld");
  EXPECT_EQ(ed->getCharIndexMarkers(), std::vector<int>{7});
  settle();
}

TEST_F(EditorSession, EditorsWorkingAtOnceEachGetTheirOwnReplies) {
  open(std::make_shared<editor::LuaEditor>());
  auto other = std::make_shared<editor::JavaScriptEditor>();
  other->set_y(420);
  app.stage()->addChild(other);
  std::string lua, js;
  for (int i = 0; i < 500; ++i) {
    lua += "local a = 'x' -- c\n";
    js += "var a = 'x'; // c\n";
  }
  ed->set_text(lua);
  other->set_text(js);
  for (int i = 0; i < 20000 && (ed->workerBusyCounter || other->workerBusyCounter); ++i) {
    app.stepFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(ed->workerBusyCounter, 0);
  EXPECT_EQ(other->workerBusyCounter, 0);
  EXPECT_TRUE(edtest::contiguous(*ed, env::Env::uLength(lua)));
  EXPECT_TRUE(edtest::contiguous(*other, env::Env::uLength(js)));
  EXPECT_EQ(other->textField->getTextFormat(0, 3)->color, KEYWORD);
  other->dispose();
}

// Throws on the worker only; the main thread's pass of the visible lines
// works.
class BrokenEditor : public editor::Editor {
 public:
  ~BrokenEditor() override { endWorker(); }
  bool highlightProcess(const std::string& t, int b, int sb, int se, const StopQuery& stop,
                        std::function<void()> done) override {
    if (sb < 0) throw std::runtime_error("broken");
    return Editor::highlightProcess(t, b, sb, se, stop, std::move(done));
  }
};

TEST_F(EditorSession, AFailingWorkerPassNeverFreezesTheEditor) {
  open(std::make_shared<BrokenEditor>());
  ed->set_text("some text");
  type("abc");
  settle();
  EXPECT_EQ(ed->workerBusyCounter, 0);
  EXPECT_EQ(ed->get_text(), "abcsome text");
}

TEST_F(EditorSession, XmlSession) {
  open(std::make_shared<editor::XmlEditor>());
  ed->set_text("<a href='x'>t</a><!-- c -->");
  settle();
  EXPECT_EQ(colorAt(0), KEYWORD);   // tag
  EXPECT_EQ(colorAt(3), 0x810C79);  // attribute
  EXPECT_EQ(colorAt(7), OPERATOR);  // equal sign
  EXPECT_EQ(colorAt(8), STRING);
  EXPECT_EQ(colorAt(12), PLAIN);
  EXPECT_EQ(colorAt(18), COMMENT);
  ed->setSelection(12, 12);
  type("<![CDATA[x]]>");
  settle();
  EXPECT_EQ(colorAt(14), 0x964B00);
}


// Keys typed at the start, in the middle and at the end of a long text:
// each edit's pass stops where the scan meets the old runs and moves the
// ones behind it. After every step the runs and the colours on screen are
// those of a scan of the text from its start, and undoing every step gives
// back the text exactly.
TEST_F(EditorSession, EditsInALongTextGiveTheRunsOfAFullScan) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += i % 7 == 3 ? "  --[[ block\n  ]] s = [[long]] .. 'q'\n" : "local v" + std::to_string(i) + " = 'x' -- n\n";
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text(text);
  settle();
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    settle();
    const auto fresh = expectRunsOfAFullScan();
    if (::testing::Test::HasFailure()) return;
    // The screen shows the runs' colours.
    const int first = ed->textField->getLineOffset(ed->get_scrollV() - 1);
    const int last = ed->textField->getLineOffset(ed->get_bottomScrollV() - 1);
    for (const auto& b : fresh) {
      if (b.endIndex <= first || b.beginIndex >= last || b.beginIndex == b.endIndex) continue;
      const int at = std::max(b.beginIndex, first);
      ASSERT_EQ(colorAt(at), b.color.value_or(-1)) << "char " << at;
    }
  };
  const int middle = int(text.size()) / 2;  // ASCII: bytes are characters
  struct Step {
    const char* name;
    int at;  // -1: where the caret stands
    std::string keys;
    int backspaces;
  };
  const std::vector<Step> steps = {
      {"a letter at the start", 0, "x", 0},           {"more letters", -1, "yz", 0},
      {"a space splits the word", -1, " ", 0},       {"an operator", -1, "=", 0},
      {"backspace", -1, "", 2},                      {"a new line", -1, "\n", 0},
      {"a comment opened", 0, "--[[", 0},            {"closed again", -1, "]]", 0},
      {"in the middle", middle, "local w = 1\n", 0}, {"a string opened in the middle", middle, "'", 0},
      {"backspace in the middle", -1, "", 1},        {"at the end", int(text.size()) + 20, "\nx = [[", 0},
  };
  for (const auto& st : steps) {
    if (st.at >= 0) {
      const int at = std::min(st.at, ed->get_length());
      ed->setSelection(at, at);
      ed->set_scrollV(ed->getLineIndexOfChar(at) + 1);
      settle();
    }
    type(st.keys);
    for (int i = 0; i < st.backspaces; ++i) press(Keyboard::BACKSPACE);
    check(st.name);
  }
  while (ed->hasUndo()) ed->undo();
  EXPECT_EQ(ed->get_text(), text);
  check("all undone");
}

// Keys that join two tokens into one run or split one into two, in the
// middle of a long text, are highlighted on the main thread at once: the
// runs behind move into their new places instead of being scanned again.
TEST_F(EditorSession, JoiningOrSplittingTokensNeedsNoWorkerPass) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "local v" + std::to_string(i) + " = a+b -- n\n";
  open(std::make_shared<editor::LuaEditor>());
  ed->set_text(text);
  settle();
  const int line = 1500;
  const int start = ed->textField->getLineOffset(line);
  ed->set_scrollV(line + 1);
  struct Step {
    const char* name;
    int at;  // from the start of the line; -1: where the caret stands
    std::string keys;
    int backspaces;
  };
  const std::vector<Step> steps = {
      {"a letter joins the keyword to the name", 0, "x", 0},
      {"backspace splits them again", -1, "", 1},
      {"a space splits the name", 7, " ", 0},
      {"backspace joins it", -1, "", 1},
      {"an operator removed joins the names", 16, "", 1},
      {"put back", -1, "+", 0},
      {"spaces around it", -1, " ", 0},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    if (st.at >= 0) {
      ed->setSelection(start + st.at, start + st.at);
      settle();
    }
    type(st.keys);
    for (int i = 0; i < st.backspaces; ++i) press(Keyboard::BACKSPACE);
    EXPECT_EQ(ed->workerBusyCounter, 0);
    settle();
    expectRunsOfAFullScan();
  }
}

// The editor's window after a session of edits, scrolling, selections,
// search markers and a resize is the one a new editor in the same state
// paints: nothing kept from earlier frames shows through.
TEST_F(EditorSession, TheWindowAfterASessionIsTheOneANewEditorPaints) {
  open(std::make_shared<editor::LuaEditor>());
  std::optional<std::string> searched;
  std::string text;
  for (int i = 0; i < 120; ++i)
    text += "local v" + std::to_string(i) + " = \"s\" -- note " + std::to_string(i) + "\n";
  ed->set_text(text);
  settle();
  qntest::TempDir tmp("editor-picture");
  auto picture = [&](const char* name) {
    std::string png = tmp.path(name);
    app.stepFrames(1);
    app.capture(png);
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    std::filesystem::remove(png);
    std::vector<std::uint32_t> px;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(s);
      const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        px.insert(px.end(), row, row + w);
      }
    }
    cairo_surface_destroy(s);
    return px;
  };
  // A new editor with the text, view, selection, markers and search of
  // this one, painted in its place.
  auto expectLooksNew = [&](const std::string& when) {
    settle();
    const auto now = picture("qn-editor-session.png");
    auto old = ed;
    auto fresh = std::make_shared<editor::LuaEditor>();
    fresh->set_width(old->get_width());
    fresh->set_height(old->get_height());
    fresh->set_text(old->get_text());
    for (int c : old->getCharIndexMarkers()) fresh->switchMarker(c);
    app.stage()->removeChild(old);
    ed = fresh;
    app.stage()->addChild(fresh);
    app.stage()->set_focus(fresh->textField);
    settle();
    if (searched) {
      fresh->search(searched);
      for (int i = 0; i < 200; ++i) app.stepFrames(1);
    }
    fresh->set_scrollV(old->get_scrollV());
    fresh->setSelection(old->get_selectionBeginIndex(), old->get_selectionEndIndex());
    settle();
    const auto painted = picture("qn-editor-fresh.png");
    app.stage()->removeChild(fresh);
    fresh->dispose();
    ed = old;
    app.stage()->addChild(old);
    app.stage()->set_focus(old->textField);
    ASSERT_FALSE(now.empty());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < std::min(now.size(), painted.size()); ++i) differ += now[i] != painted[i];
    EXPECT_TRUE(now.size() == painted.size() && differ == 0) << when << ": " << differ << " pixels differ";
  };
  ed->setSelection(40, 40);
  type("x = 1");
  expectLooksNew("typed");
  ed->setSelection(ed->textField->getLineOffset(3), ed->textField->getLineOffset(3));
  press(Keyboard::BACKSPACE);
  type("\n");
  expectLooksNew("a line joined and split again");
  ed->set_scrollV(30);
  settle();
  ed->setSelection(ed->textField->getLineOffset(31) + 2, ed->textField->getLineOffset(33) + 5);
  expectLooksNew("scrolled with a selection");
  searched = "note 3";
  ed->search(searched);
  for (int i = 0; i < 200; ++i) app.stepFrames(1);
  expectLooksNew("search matches");
  ed->switchMarker(ed->textField->getLineOffset(32));
  ed->updateScreen(false);
  ed->set_width(520);
  ed->set_height(300);
  expectLooksNew("a marker, resized");
}

}  // namespace
