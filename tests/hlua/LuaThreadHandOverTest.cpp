// Functions of a script handed to what another thread calls: the main
// loop's sources (timers, loads, the stage, the web server's callback), a
// dispatch of another thread, a script that has ended. Each is refused with
// a word, where it is handed over when it can be, and never ends the main
// script.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/SessionTestSupport.h"
#include "httpd/WebServer.h"
#include "support/TestUtil.h"

using qntest::SessionTest;

namespace {

constexpr const char* FOREIGN = "belongs to the script of another thread";
constexpr const char* ENDED = "the thread of this function has ended";

int lineCount(const qntest::Console& console, const std::string& part) {
  int n = 0;
  for (const std::string& line : console.lines()) n += line.find(part) != std::string::npos;
  return n;
}

class HandOver : public SessionTest {};

}  // namespace

// A function of a worker's script where the main loop would call it: on a
// timer the worker made and started, on a loader of its own, on the main
// script's timer, on the stage, as the main script's web server callback.
// Each is refused where it is handed over, naming what would call it; the
// main script's frames go on, nothing says the main script was terminated,
// and the function never runs.
TEST_F(HandOver, AWorkersFunctionIsRefusedWhereTheMainLoopWouldCallIt) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qn-handover-" + std::to_string(::getpid()));
  fs::create_directories(root);
  struct Case {
    const char* name;
    const char* worker;  // `mine` is the worker's function, `m.timer` the main script's timer
    const char* main;    // `f` is the worker's function, sent back
    const char* names;   // what the refusal names
  };
  const Case cases[] = {
      {"its own timer", "local t = Lib.Media.Utils.Timer.new(1) say(pcall(t.addEventListener, 'timer', mine)) t.start()",
       "", "\"timer\" listeners of nme.utils.Timer"},
      {"its own loader",
       "local l = Lib.Media.Net.URLLoader.new() say(pcall(l.addEventListener, 'ioError', mine))"
       " l.load(Lib.Media.Net.URLRequest.new('/no/such/file'))",
       "", "\"ioError\" listeners of nme.net.URLLoader"},
      {"the main script's timer", "say(pcall(m.timer.addEventListener, 'timerComplete', mine))", "",
       "\"timerComplete\" listeners of nme.utils.Timer"},
      {"the stage", "", "say(pcall(Lib.Media.Display.stage.addEventListener, 'enterFrame', f))",
       "\"enterFrame\" listeners of nme.display.Stage"},
      {"the main script's web server", "",
       "say(pcall(Lib.WebServer.start, '127.0.0.1', 0, ROOT, f))",
       "completion callbacks of the main script's web server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.clear();
    auto record = run(qntest::withValues(R"(
      local Thread = Lib.Sys.VM.Thread
      function say(...) print(...) end
      frames = 0
      Lib.Media.Display.stage.addEventListener('enterFrame', function() frames = frames + 1 end)
      local timer = Lib.Media.Utils.Timer.new(1, 2)
      timer.start()
      Thread.create([==[
        function say(...) print(...) end
        local m = Lib.Sys.VM.Thread._.readMessage(true)
        local function mine() print('the worker function ran') end
        WORKER
        m.parent.sendMessage(mine)
        Lib.Sys.VM.Thread._.readMessage(true)
      ]==]).sendMessage({parent = Thread._.current(), timer = timer})
      local f = Thread._.readMessage(true)
      MAIN
      print('handed over')
    )",
                                         {{"WORKER", c.worker}, {"MAIN", c.main}, {"ROOT", "'" + root.string() + "'"}}));
    ASSERT_TRUE(console.has("handed over")) << console.all();
    int before = record->lua->execute("return frames", "check").asInt();
    for (int i = 0; i < 50; ++i) {
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(record->lua->execute("return frames", "check").asInt(), before + 50) << console.all();
    EXPECT_EQ(lineCount(console, std::string("false\t")), 1) << console.all();
    EXPECT_TRUE(console.has(FOREIGN)) << console.all();
    EXPECT_TRUE(console.has(c.names)) << console.all();
    EXPECT_FALSE(console.has("Terminated")) << console.all();
    EXPECT_FALSE(console.has("the worker function ran")) << console.all();
    manager->terminateLuaInstance(record);
    ASSERT_TRUE(qntest::waitUntil([&] { return manager->totalThreads == 0; }));
  }
  EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.1", 0));
  fs::remove_all(root);
}

// A listener that can still meet the wrong thread at its dispatch (one for
// an event of the script's own making, which the loop never dispatches) is
// not called there: the console says so once, whatever the count of
// dispatches, and the main script's frames go on.
TEST_F(HandOver, AListenerTheMainScriptCannotRunIsSaidOnceAndTheFramesGoOn) {
  auto record = run(R"(
    local Thread = Lib.Sys.VM.Thread
    frames = 0
    Lib.Media.Display.stage.addEventListener('enterFrame', function()
      frames = frames + 1
      if frames <= 5 then timer.dispatchEvent(Lib.Media.Events.Event.new('mine')) end
    end)
    timer = Lib.Media.Utils.Timer.new(1000)
    Thread.create([==[
      local m = Lib.Sys.VM.Thread._.readMessage(true)
      m.timer.addEventListener('mine', function() print('the worker listener ran') end)
      m.parent.sendMessage('added')
      Lib.Sys.VM.Thread._.readMessage(true)
    ]==]).sendMessage({parent = Thread._.current(), timer = timer})
    print(Thread._.readMessage(true))
  )");
  ASSERT_TRUE(console.has("added")) << console.all();
  for (int i = 0; i < 20; ++i) app->stepFrames(1);
  EXPECT_EQ(record->lua->execute("return frames", "check").asInt(), 20) << console.all();
  EXPECT_EQ(lineCount(console, "The \"mine\" listener of nme.utils.Timer was not run: "), 1) << console.all();
  EXPECT_TRUE(console.has(FOREIGN)) << console.all();
  EXPECT_FALSE(console.has("Terminated")) << console.all();
  EXPECT_FALSE(console.has("the worker listener ran")) << console.all();
}

// A function of a worker that has ended, called by the main script, and the
// hooks of an HTTP client it left behind: the call raises that its thread
// has ended instead of answering nil as if it had run.
TEST_F(HandOver, AFunctionOfAThreadThatHasEndedRaisesThatItHasEnded) {
  auto record = run(R"(
    local Thread = Lib.Sys.VM.Thread
    Thread.create([==[
      local parent = Lib.Sys.VM.Thread._.readMessage(true)
      local http = Lib.Sys.Net.Http.new('no url')
      http.onError = function(e) print('the hook ran', e) end
      parent.sendMessage({f = function() return 'ran' end, http = http})
    ]==]).sendMessage(Thread._.current())
    left = Thread._.readMessage(true)
  )");
  ASSERT_TRUE(qntest::waitUntil([&] { return manager->totalThreads == 0; }));
  console.clear();
  record->lua->execute(R"(
    print(pcall(left.f))
    print(pcall(left.http.request, false))
  )",
                       "check");
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 2u) << console.all();
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(": false\t"), std::string::npos) << line;
    EXPECT_NE(line.find(ENDED), std::string::npos) << line;
  }
  EXPECT_FALSE(console.has("the hook ran")) << console.all();
}

// A worker's own listener that raises: the console says which thread's
// listener raised what, and that the thread goes on, which it does; it does
// not say that anything was terminated.
TEST_F(HandOver, AWorkersListenerThatRaisesIsSaidAsWhatHappened) {
  run(R"(
    local Thread = Lib.Sys.VM.Thread
    Thread.create([==[
      local parent = Lib.Sys.VM.Thread._.readMessage(true)
      local d = Lib.Media.Utils.Timer.new(1000)
      d.addEventListener('e', function() error('boom') end)
      d.dispatchEvent(Lib.Media.Events.Event.new('e'))
      print('the worker goes on')
      parent.sendMessage('done')
    ]==]).sendMessage(Thread._.current())
    print(Thread._.readMessage(true))
  )");
  ASSERT_TRUE(console.waitFor("done")) << console.all();
  EXPECT_FALSE(console.has("Terminated")) << console.all();
  EXPECT_TRUE(console.has("the worker goes on")) << console.all();
  EXPECT_EQ(lineCount(console, "Lua thread \"thread\": a listener raised an error"), 1) << console.all();
  EXPECT_TRUE(console.has("the thread goes on: ")) << console.all();
  EXPECT_TRUE(console.has("boom")) << console.all();
}

// A table raised inside a callback the program calls (a Json replacer, an
// EReg.map callback) reaches the caller's pcall as the table itself, as it
// does through Lua's own table.sort.
TEST_F(HandOver, ATableRaisedInACallbackReachesThePcallAsItself) {
  run(R"(
    local e = {code = 7}
    local function raise() error(e) end
    local calls = {
      function() table.sort({3, 1, 2}, raise) end,
      function() Lib.Sys.Json.stringify({a = 1}, raise) end,
      function() Lib.Sys.EReg.new('a', 'g').map('abc', raise) end,
      function() Lib.Sys.EReg.new('a', 'g').map('abc', function() error(setmetatable({}, {__tostring = function() return 'meta' end})) end) end,
    }
    for i, call in ipairs(calls) do
      local ok, err = pcall(call)
      print(i, ok, err == e, type(err), i == 4 and tostring(err) or '')
    end
  )");
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 4u) << console.all();
  for (int i = 0; i < 3; ++i) EXPECT_NE(lines[i].find("\tfalse\ttrue\ttable\t"), std::string::npos) << lines[i];
  EXPECT_NE(lines[3].find("\tfalse\tfalse\ttable\tmeta"), std::string::npos) << lines[3];
}

// What only the main thread may use, inside a List (or a List in a List)
// that a worker hands to Json.stringify: refused there as in a table.
TEST_F(HandOver, AWorkersCallIsRefusedWhatOnlyTheMainThreadMayUseInsideAList) {
  run(R"(
    local Thread = Lib.Sys.VM.Thread
    local D = Lib.Media.Display
    local function listOf(v)
      local l = Lib.Sys.List.new()
      l.add(1) l.add(v)
      return l
    end
    local made = {
      D.stage, D.Sprite.new(), Lib.Media.Text.TextField.new(), D.Bitmap.new(D.BitmapData.new(2, 2)),
    }
    local lists = {}
    for i, o in ipairs(made) do lists[#lists + 1] = listOf(o) lists[#lists + 1] = listOf(listOf(o)) end
    lists[#lists + 1] = listOf({inner = listOf(made[2])})
    Thread.create([==[
      local m = Lib.Sys.VM.Thread._.readMessage(true)
      for _, l in ipairs(m.lists) do print(pcall(Lib.Sys.Json.stringify, l)) end
      print(pcall(Lib.Sys.Json.stringify, m.plain))
      m.parent.sendMessage('done')
    ]==]).sendMessage({parent = Thread._.current(), lists = lists, plain = listOf(listOf('x'))})
    print(Thread._.readMessage(true))
  )");
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 11u) << console.all();
  const char* names[] = {"hlua.LuaStage", "nme.display.Sprite", "nme.text.TextField", "nme.display.Bitmap"};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(lines[i].find(": false\t"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(std::string(i < 8 ? names[i / 2] : "nme.display.Sprite") +
                            " is available on the main thread only"),
              std::string::npos)
        << lines[i];
  }
  EXPECT_NE(lines[9].find(": true\t[1,[1,\"x\"]]"), std::string::npos) << lines[9];
}
