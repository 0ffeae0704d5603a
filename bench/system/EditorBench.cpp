// The code editor on Lua files of 10,000 to 1,000,000 lines: a full
// highlight on the worker and its painting, one typed character with its
// frame at the start, middle and end of the file, keys that split and join
// tokens in its middle, a line broken and joined near its start, and a
// search with 1,000 matches.
//   system_bench --benchmark_filter=Editor --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "editor/LuaEditor.h"
#include "env/Env.h"
#include "nme/app/Headless.h"
#include "nme/display/Stage.h"
#include "nme/text/Enums.h"
#include "nme/text/TextField.h"
#include "nme/ui/Keyboard.h"

namespace {

// 10,000 lines of ordinary Lua: functions, locals, strings, comments, a
// long string now and then; "needle" stands on every tenth line.
std::string luaFile(int lines = 10000) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    switch (i % 10) {
      case 0:
        s += "local function f" + std::to_string(i) + "(a, b) -- needle helper\n";
        break;
      case 1:
        s += "  local t = { x = a + b * 2, y = \"text \\\"q\\\"\", z = 'it''s' }\n";
        break;
      case 2:
        s += "  if t.x >= 10 and not t.y then return nil end\n";
        break;
      case 3:
        s += "  for k, v in pairs(t) do print(k .. '=' .. tostring(v)) end\n";
        break;
      case 4:
        s += "  --[[ a block\n";
        break;
      case 5:
        s += "       comment ]] local s = [[long\n";
        break;
      case 6:
        s += "string]] .. #t\n";
        break;
      case 7:
        s += "  while a ~= b do a = a - 1 end\n";
        break;
      case 8:
        s += "  return a <= b or a % 3 == 0\n";
        break;
      default:
        s += "end\n";
        break;
    }
  }
  return s;
}

void waitIdle(editor::Editor& e) {
  while (e.workerBusyCounter > 0) e.onEnterFrame(nullptr);
}

// set_text to a painted screen: the worker's full pass, its reply, the
// painting of the visible runs.
void Editor_FullHighlight(benchmark::State& state) {
  env::Env::UNIT_TESTING = true;
  const std::string text = luaFile();
  auto ed = std::make_shared<editor::LuaEditor>();
  ed->set_height(600);
  for (auto _ : state) {
    ed->textRuns_.reset();
    ed->set_text(text);
    waitIdle(*ed);
  }
  state.counters["runs"] = double(ed->textRuns_->size());
  ed->dispose();
}
BENCHMARK(Editor_FullHighlight)->Unit(benchmark::kMillisecond);

// The scan alone, over run objects that already exist.
void Editor_ScanOnly(benchmark::State& state) {
  const std::string text = luaFile();
  editor::LuaEditor ed;
  for (auto _ : state)
    ed.highlightProcess(
        text, -1, -1, -1, [] { return false; }, nullptr);
}
BENCHMARK(Editor_ScanOnly)->Unit(benchmark::kMillisecond);

// A Lua editor on the stage, focused, holding the file of the lines
// highlighted.
std::shared_ptr<editor::LuaEditor> openEditor(nme::app::Headless& app, int lines) {
  auto ed = std::make_shared<editor::LuaEditor>();
  ed->set_width(780);
  ed->set_height(580);
  app.stage()->addChild(ed);
  app.stage()->set_focus(ed->textField);
  ed->set_text(luaFile(lines));
  waitIdle(*ed);
  return ed;
}

// Puts the caret where the case says (0 the start, 1 the middle, 2 the very
// end) and types one character a turn, with the frame that shows it.
template <class Target, class LineOffset>
void typeAt(nme::app::Headless& app, Target& target, int lines, int where, LineOffset lineOffset,
            benchmark::State& state) {
  const int line = where == 0 ? 0 : lines / 2;
  const int at = where == 2 ? target.get_length() : lineOffset(line);
  target.set_scrollV(where == 2 ? target.get_maxScrollV() : line + 1);
  target.setSelection(at, at);
  app.stepFrames(3);
  for (auto _ : state) {
    app.keyDown(nme::ui::Keyboard::X);
    app.typeText("x");
    app.keyUp(nme::ui::Keyboard::X);
    app.stepFrames(1);
  }
}

// One character typed as the keyboard delivers it, with the frame that
// shows it: capture, undo record, cancelling the worker, the main-thread
// highlight of the visible lines, the field's relayout and the drawing of
// the window. Arguments: lines of the file; where the caret stands (0 the
// start, 1 the middle, 2 the very end).
void Editor_TypeChar(benchmark::State& state) {
  const int lines = int(state.range(0));
  const int where = int(state.range(1));
  env::Env::UNIT_TESTING = true;
  nme::app::Headless app(800, 600);
  auto ed = openEditor(app, lines);
  typeAt(app, *ed, lines, where, [&](int line) { return ed->textField->getLineOffset(line); }, state);
  waitIdle(*ed);
  ed->dispose();
}
BENCHMARK(Editor_TypeChar)
    ->ArgsProduct({{10000, 40000, 100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"lines", "at"})
    ->Unit(benchmark::kMillisecond);

// A space typed into the keyword at the start of the middle line, then
// taken back with backspace, a key a turn: each one splits a token or joins
// two, so that the runs behind change places. Argument: lines of the file.
void Editor_SplitAndJoin(benchmark::State& state) {
  const int lines = int(state.range(0));
  env::Env::UNIT_TESTING = true;
  nme::app::Headless app(800, 600);
  auto ed = openEditor(app, lines);
  const int at = ed->textField->getLineOffset(lines / 2) + 2;
  ed->set_scrollV(lines / 2 + 1);
  ed->setSelection(at, at);
  app.stepFrames(3);
  bool space = true;
  for (auto _ : state) {
    if (space) {
      app.keyDown(nme::ui::Keyboard::SPACE);
      app.typeText(" ");
      app.keyUp(nme::ui::Keyboard::SPACE);
    } else {
      app.pressKey(nme::ui::Keyboard::BACKSPACE);
    }
    space = !space;
    app.stepFrames(1);
  }
  waitIdle(*ed);
  ed->dispose();
}
BENCHMARK(Editor_SplitAndJoin)->Arg(100000)->Arg(1000000)->ArgName("lines")->Unit(benchmark::kMillisecond);

// Enter typed near the start of the file, then taken back with backspace,
// a key a turn: each one adds or removes a line, which moves the lines
// behind. Argument: lines of the file.
void Editor_BreakAndJoin(benchmark::State& state) {
  const int lines = int(state.range(0));
  env::Env::UNIT_TESTING = true;
  nme::app::Headless app(800, 600);
  auto ed = openEditor(app, lines);
  const int at = ed->textField->getLineOffset(1) + 2;
  ed->setSelection(at, at);
  app.stepFrames(3);
  bool enter = true;
  for (auto _ : state) {
    app.pressKey(enter ? nme::ui::Keyboard::ENTER : nme::ui::Keyboard::BACKSPACE);
    enter = !enter;
    app.stepFrames(1);
  }
  waitIdle(*ed);
  ed->dispose();
}
BENCHMARK(Editor_BreakAndJoin)->Arg(100000)->Arg(1000000)->ArgName("lines")->Unit(benchmark::kMillisecond);

// The floor under Editor_TypeChar: the same keystroke into a bare text
// field holding the same text, which neither highlights nor records.
void Editor_TypeCharBareField(benchmark::State& state) {
  const int lines = int(state.range(0));
  const int where = int(state.range(1));
  env::Env::UNIT_TESTING = true;
  nme::app::Headless app(800, 600);
  auto tf = std::make_shared<nme::text::TextField>();
  tf->set_width(760);
  tf->set_height(580);
  tf->set_multiline(true);
  tf->set_wordWrap(true);
  tf->set_type(nme::text::TextFieldType::INPUT);
  app.stage()->addChild(tf);
  app.stage()->set_focus(tf);
  tf->set_text(luaFile(lines));
  typeAt(app, *tf, lines, where, [&](int line) { return tf->getLineOffset(line); }, state);
}
BENCHMARK(Editor_TypeCharBareField)
    ->ArgsProduct({{10000, 40000, 100000, 1000000}, {0, 1, 2}})
    ->ArgNames({"lines", "at"})
    ->Unit(benchmark::kMillisecond);

// A search with 1,000 matches: the worker's pass (a full re-highlight,
// then the search) and its reply.
void Editor_Search1000(benchmark::State& state) {
  env::Env::UNIT_TESTING = true;
  auto ed = std::make_shared<editor::LuaEditor>();
  ed->set_text(luaFile());
  waitIdle(*ed);
  std::size_t hits = 0;
  for (auto _ : state) {
    ed->search("needle");
    waitIdle(*ed);
    hits = ed->searchResult ? ed->searchResult->at(0).size() : 0;
  }
  state.counters["hits"] = double(hits);
  ed->dispose();
}
BENCHMARK(Editor_Search1000)->Unit(benchmark::kMillisecond);

// The matching alone.
void Editor_SearchOnly(benchmark::State& state) {
  const std::string text = luaFile();
  editor::LuaEditor ed;
  for (auto _ : state) {
    editor::SearchResult r;
    ed.searchProcess("\\Qneedle\\E", text, r, [] { return false; });
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(Editor_SearchOnly)->Unit(benchmark::kMillisecond);

}  // namespace
