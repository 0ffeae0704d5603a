#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/SessionTestSupport.h"
#include "httpd/WebServer.h"
#include "support/TestUtil.h"
#include "support/TlsServer.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/MainThread.h"
#include "rt/Record.h"
#include "rt/Turn.h"
#include "rt/Function.h"
#include "sys/net/RawHttp.h"
#include "sys/net/Socket.h"

using hlua::LuaManager;
using qntest::SessionTest;

namespace {

// Waits for the manager's count of running Lua threads to reach n.
bool threadsRunning(const LuaManager& m, int n) {
  return qntest::waitUntil([&] { return m.totalThreads == n; });
}

}  // namespace

// A thread started from a running chunk runs in an engine and child session
// of its own while its parent waits for its answer: the parent's engine is
// busy all that time.
TEST_F(SessionTest, AThreadAnswersAParentThatWaitsForIt) {
  addFile("/worker.lua", R"(
    local Thread = Lib.Sys.VM.Thread._
    local parent = Thread.readMessage(true)
    parent.sendMessage("pong from the file")
  )");
  auto record = run(R"(
    local Thread = Lib.Sys.VM.Thread
    local child = Thread.create([[
      local Thread = Lib.Sys.VM.Thread._
      local parent = Thread.readMessage(true)
      print("got the parent", parent.equals(Thread.current()))
      parent.sendMessage("pong")
    ]])
    print(child.equals(Thread._.current()))
    child.sendMessage(Thread._.current())
    print(Thread._.readMessage(true))
    local second = Thread.create("/worker.lua")
    second.sendMessage(Thread._.current())
    print(Thread._.readMessage(true))
    print(pcall(Thread.create, nil))
  )");
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"0|[print main]:9: false", "0|[print thread]:3: got the parent\tfalse",
                                      "0|[print main]:11: pong", "0|[print main]:14: pong from the file",
                                      "0|[print main]:15: false\tNil path or script"}));
  EXPECT_TRUE(threadsRunning(*manager, 0));
  EXPECT_EQ(record->get_threads().asArray()->items.size(), 0u);
}

TEST_F(SessionTest, AThreadsErrorsGoToTheConsole) {
  run("Lib.Sys.VM.Thread.create('local x = nil; x.y = 1')");
  EXPECT_TRUE(console.waitFor("1|[string \"thread\"]:1: attempt to index local 'x'")) << console.all();
  EXPECT_TRUE(threadsRunning(*manager, 0));
}

// Threads that wait for a message, loop for ever or block in a socket read
// all end with their session, within the grace period.
TEST_F(SessionTest, DisposalStopsThreadsThatWaitLoopOrBlock) {
  sys::net::Socket server;
  server.bind(sys::net::Host("127.0.0.1"), 0);
  server.listen(1);
  std::string port = std::to_string(server.host().port);
  manager->threadGraceSeconds = 60;
  run("Lib.Sys.VM.Thread.create('print(\"waiting\") Lib.Sys.VM.Thread._.readMessage(true)')");
  run("Lib.Sys.VM.Thread.create('print(\"looping\") while true do end')");
  run("Lib.Sys.VM.Thread.create([[ local s = Lib.Sys.Net.Socket.new() s.connect('127.0.0.1', " + port +
      ") print('reading') s.readLine() ]])");
  auto accepted = server.accept();
  ASSERT_TRUE(console.waitFor("waiting") && console.waitFor("looping") && console.waitFor("reading"));
  EXPECT_EQ(manager->totalThreads, 3);
  int frames = disposeRun();
  EXPECT_GE(frames, 2);
  EXPECT_FALSE(console.has("did not end")) << console.all();
  EXPECT_EQ(manager->totalThreads, 0);
}

// A thread stuck where no stop reaches it (here in a program function that
// waits, as every wait does, without the turn, and does not return) is left
// behind after the grace period: the run ends all the same and the console
// says so.
TEST_F(SessionTest, AThreadThatDoesNotEndIsLeftBehindAfterTheGracePeriod) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> entered{false};
  project = rt::makeRecord({{"getText", rt::makeFunction([&](rt::DynamicArgs) {
                               entered = true;
                               rt::TurnReleased waiting;
                               std::unique_lock lock(m);
                               cv.wait(lock, [&] { return release; });
                               return rt::Dynamic("");
                             })}});
  manager->threadGraceSeconds = 0.2;
  run("Lib.Sys.VM.Thread.create('Lib.Project.getText(\"/stuck\")')");
  ASSERT_TRUE(threadsRunning(*manager, 1));
  ASSERT_TRUE(qntest::waitUntil([&] { return entered.load(); }));
  EXPECT_GT(disposeRun(), 2);
  EXPECT_TRUE(console.has("1|Lua thread \"thread\" did not end in time and was left behind")) << console.all();
  EXPECT_EQ(manager->totalThreads, 0);
  EXPECT_EQ(manager->threadsLeftBehind(), 1);
  // A new run may start at once; the straggler's end later counts nothing.
  auto next = make();
  ASSERT_NE(next, nullptr);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(qntest::waitUntil([&] { return manager->threadsLeftBehind() == 0; }));
  EXPECT_EQ(manager->totalThreads, 0);
}

// A Lua function handed to the thread class itself would have to run in the
// engine that is busy with the script waiting for it: it is refused.
TEST_F(SessionTest, AThreadOfALuaFunctionIsRefusedInsteadOfHanging) {
  run(R"(
    local Thread = Lib.Sys.VM.Thread._
    local parent = Thread.current()
    Thread.create(function() parent.sendMessage("never") end)
    print(Thread.readMessage(true))
  )");
  EXPECT_TRUE(console.has("1|[string \"main\"]:4: A Lua function cannot run on another thread")) << console.all();
  EXPECT_FALSE(console.has("never"));
}

// A thread counts from its creation, before its own thread has run, so a
// disposal that begins at once waits for it; ending the parent ends every
// child session with it.
TEST_F(SessionTest, AThreadCountsFromItsCreationAndEndsWithItsParent) {
  auto parent = run("for i = 1, 4 do Lib.Sys.VM.Thread.create('Lib.Sys.VM.Thread._.readMessage(true)') end");
  EXPECT_EQ(manager->totalThreads, 4);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (parent->get_threads().asArray()->items.size() < 4 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(parent->get_threads().asArray()->items.size(), 4u);
  manager->terminateLuaInstance(parent);
  EXPECT_TRUE(threadsRunning(*manager, 0));
  EXPECT_TRUE(parent->get_threads().asArray()->items.empty());
  // Threads made and disposed of at once never outlive the disposal.
  run("for i = 1, 8 do Lib.Sys.VM.Thread.create('local x = 1') end");
  EXPECT_GE(disposeRun(), 1);
  EXPECT_EQ(manager->totalThreads, 0);
}

// A message carries the object itself, so a thread and its parent may both
// change one object. Shared data stays sound under both (each use is whole);
// what only the main thread may use raises on the other thread, naming the
// rule, while the main thread goes on using it.
TEST_F(SessionTest, TwoThreadsChangingOneObjectEndWithAnErrorOrASoundResult) {
  constexpr int kOps = 5000;
  struct Case {
    const char* make;   // on the main thread, as `o`
    const char* use;    // by both threads, `i` counting
    const char* check;  // on the main thread once both are done
    const char* threadError;  // what the thread hears, or "" for none
  };
  const Case cases[] = {
      {"Lib.Sys.List.new()", "o.add(i) if i % 2 == 0 then o.pop() end", "o.length == N", ""},
      {"Lib.Media.Utils.ByteArray.new()", "o.writeInt(i) o.writeUTFBytes('ab')", "o.length == 2 * N * 6", ""},
      {"Lib.Sys.IO.Bytes._.alloc(64)", "o.set(i % 64, i % 256) o.get((i * 7) % 64)", "o.length == 64", ""},
      {"(function() local c = Lib.SQLight.Connection.new(':memory:') c:request('CREATE TABLE t (v)') return c end)()",
       "o:request('INSERT INTO t VALUES (?)', {i})", "o:request('SELECT COUNT(*) AS n FROM t'):next().n == 2 * N", ""},
      {"Lib.Media.Display.BitmapData.new(8, 8, true, 0)", "o.setPixel32(i % 8, 0, i) o.fillRect(o.rect, i)",
       "o.width == 8", ""},
      {"Lib.Media.Display.Sprite.new()", "o.x = i % 100 o.graphics.drawRect(0, 0, 1, 1)", "o.x == (N - 1) % 100",
       "nme.display.Sprite is available on the main thread only"},
      {"Lib.Media.Text.TextField.new()", "o.text = 'v' .. i", "o.text == 'v' .. (N - 1)",
       "nme.text.TextField is available on the main thread only"},
      {"Lib.Q3D.Entities.Mesh.new()", "o.x = i o.name = 'm' .. i", "o.name == 'm' .. (N - 1)",
       "q3d.entities.Mesh is available on the main thread only"},
      {"Lib.Media.Audio.Sound.new()", "local _ = o.bytesTotal o.close()", "true",
       "nme.media.Sound is available on the main thread only"},
      // handed to shared data on the other thread: refused there as well
      {"(function() local s = Lib.Media.Display.Sprite.new() s.graphics.beginFill(255) s.graphics.drawRect(0, 0, 4, 4)"
       " return {b = Lib.Media.Display.BitmapData.new(8, 8, true, 0), s = s} end)()",
       "o.b.draw(o.s)", "o.b.getPixel32(1, 1) ~= 0", "nme.display.Sprite is available on the main thread only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    console.clear();
    std::string script = qntest::withValues(R"(
      local Thread, N = Lib.Sys.VM.Thread, NOPS
      local o = MAKE
      local child = Thread.create([[
        local Thread = Lib.Sys.VM.Thread._
        local m = Thread.readMessage(true)
        local o, errors, first = m.o, 0, ''
        m.parent.sendMessage('ready')
        for i = 0, m.n - 1 do
          local ok, err = pcall(function() USE end)
          if not ok then errors = errors + 1 if first == '' then first = tostring(err) end end
        end
        m.parent.sendMessage({errors = errors, first = first})
      ]])
      child.sendMessage({parent = Thread._.current(), o = o, n = N})
      Thread._.readMessage(true)
      local errors = 0
      for i = 0, N - 1 do
        if not pcall(function() USE end) then errors = errors + 1 end
      end
      local reply = Thread._.readMessage(true)
      print(errors, reply.errors, reply.first, CHECK)
    )",
                                            {{"NOPS", std::to_string(kOps)},
                                             {"MAKE", c.make},
                                             {"USE", c.use},
                                             {"CHECK", c.check}});
    run(script);
    std::string want = *c.threadError ? "0\t" + std::to_string(kOps) + "\t" : "0\t0\t\t";
    ASSERT_EQ(console.lines().size(), 1u) << console.all();
    const std::string got = console.lines()[0];
    const std::string printed = "0|[print main]:22: ";
    ASSERT_EQ(got.substr(0, printed.size()), printed) << got;
    std::string values = got.substr(printed.size());
    if (*c.threadError) {
      EXPECT_EQ(values.substr(0, want.size()), want) << got;
      EXPECT_NE(values.find(c.threadError), std::string::npos) << got;
      EXPECT_EQ(values.substr(values.size() - 5), "\ttrue") << got;
    } else {
      EXPECT_EQ(values, want + "true") << got;
    }
  }
  EXPECT_TRUE(threadsRunning(*manager, 0));
}

// Objects of every kind a script reaches, used by a thread and its parent
// at once: each use is whole, so the object stays sound and every call
// answers as it would on one thread. Some take turns with an object they
// are given (a list written, bytes copied), which the other thread changes.
TEST_F(SessionTest, TwoThreadsUsingOneObjectOfAnyClassEachUseItWhole) {
  constexpr int kOps = 2000;
  struct Case {
    const char* name;
    const char* make;    // on the main thread, as `o`
    const char* parent;  // `i` counting; may count a wrong answer in `bad`
    const char* child;
    const char* check;   // on the main thread once both are done
    bool errorsAllowed = false;  // the calls may refuse (never crash)
  };
  const std::string ca = qntest::pki().caPem;
  const Case cases[] = {
      {"an XML element", "Lib.Sys.Xml._.createElement('r')",
       "o.addChild(Lib.Sys.Xml._.createElement('e')) o.set('k', 'p' .. i) local _ = o.toString()",
       "local f = o.firstChild() if f then o.removeChild(f) end o.set('k', 'c' .. i) local _ = o.toString()",
       "o.toString():sub(1, 2) == '<r'"},
      {"a 3D matrix", "Lib.Media.Geom.Matrix3D.new()",
       "o.appendRotation(1, Lib.Media.Geom.Vector3D._.Z_AXIS) if #o.rawData ~= 16 then bad = bad + 1 end",
       "o.invert() o.rawData = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}", "#o.rawData == 16"},
      // listeners of many types added and removed while the other thread dispatches
      {"a timer's listeners",
       "(function() local t = Lib.Media.Utils.Timer.new(1000) heard = 0"
       " t.addEventListener('timer', function() heard = heard + 1 end) return t end)()",
       "o.dispatchEvent(Lib.Media.Events.TimerEvent.new('timer'))",
       "local f = function() end local kind = 't' .. (i % 97) o.addEventListener(kind, f) o.removeEventListener(kind, f)",
       "heard == N"},
      {"an HTTP client", "Lib.Sys.Net.Http.new('http://127.0.0.1:9/')", "o.addHeader('P' .. (i % 7), 'v')",
       "o.addHeader('C' .. (i % 5), 'v') o.setParameter('k', 'c' .. i)", "true"},
      {"a TLS socket", "Lib.Sys.SSL.Socket.new()", "o.setCA(CA)", "o.setCA(CA)", "true"},
      {"a byte output", "Lib.Sys.IO.BytesOutput.new()", "o.writeByte(i % 256) o.writeString('ab')",
       "o.writeString('xyz')", "o.length == N * 3 + N * 3"},
      // one thread's match read against the other's text
      {"a regular expression", "Lib.Sys.EReg.new('[a-z]([0-9]+)', '')",
       "if o.match('p' .. i) and not o.matched(0):match('^[pc]%d+$') then bad = bad + 1 end",
       "if o.match('c' .. (i * 7919)) and not o.matched(0):match('^[pc]%d+$') then bad = bad + 1 end", "true"},
      // a list written whole while the other thread adds to it and takes from it
      {"a list a zip writer reads",
       "(function() local l = Lib.Sys.List.new() l.add({fileName = 'a', data = Lib.Sys.IO.Bytes._.ofString('x'),"
       " compressed = false}) return l end)()",
       "Lib.Sys.Zip.Writer.new(Lib.Sys.IO.BytesOutput.new()).write(o)",
       "o.add({fileName = 'b' .. i, data = Lib.Sys.IO.Bytes._.ofString('yy'), compressed = false}) o.pop()",
       "o.length == 1"},
      {"a list a database binds",
       "(function() local l = Lib.Sys.List.new() l.add(1) return {l = l, c = Lib.SQLight.Connection.new(':memory:')} end)()",
       "o.c:request('SELECT ?1 AS v', o.l)", "o.l.add(i) o.l.pop()", "o.l.length == 1", true},
      // bitmaps disposed on the other thread while this one draws them and copies from them
      {"bitmaps disposed while drawn",
       "(function() local bs, ms = {}, {} for k = 1, 64 do bs[k] = Lib.Media.Display.BitmapData.new(48, 48, true, -1)"
       " ms[k] = Lib.Media.Display.Bitmap.new(bs[k]) end"
       " return {bs = bs, ms = ms, t = Lib.Media.Display.BitmapData.new(48, 48, true, 0)} end)()",
       "local k = i % 64 + 1 o.t.draw(o.ms[k]) o.t.copyPixels(o.bs[k], o.t.rect, Lib.Media.Geom.Point.new(0, 0))",
       "if i % 29 == 0 then o.bs[math.floor(i / 29) % 64 + 1].dispose() end", "o.t.width == 48"},
      // bytes cut short while the other thread copies from them
      {"bytes another call reads", "Lib.Media.Utils.ByteArray.new()",
       "local out = Lib.Media.Utils.ByteArray.new() out.writeBytes(o) if out.length ~= 0 and out.length ~= 4096 then"
       " bad = bad + 1 end",
       "o.length = 4096 o.length = 0", "o.length == 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.clear();
    std::string script = qntest::withValues(R"(
      local Thread, N, CA = Lib.Sys.VM.Thread, NOPS, [==[CERT]==]
      local o = MAKE
      local child = Thread.create([==[
        local Thread = Lib.Sys.VM.Thread._
        local m = Thread.readMessage(true)
        local o, CA, errors, first, bad = m.o, m.ca, 0, '', 0
        m.parent.sendMessage('ready')
        for i = 0, m.n - 1 do
          local ok, err = pcall(function() CHILD end)
          if not ok then errors = errors + 1 if first == '' then first = tostring(err) end end
        end
        m.parent.sendMessage({errors = errors, first = first, bad = bad})
      ]==])
      child.sendMessage({parent = Thread._.current(), o = o, n = N, ca = CA})
      Thread._.readMessage(true)
      local errors, first, bad = 0, '', 0
      for i = 0, N - 1 do
        local ok, err = pcall(function() PARENT end)
        if not ok then errors = errors + 1 if first == '' then first = tostring(err) end end
      end
      local reply = Thread._.readMessage(true)
      print(errors, bad, reply.errors, reply.bad, tostring(CHECK), first .. ' / ' .. reply.first)
    )",
                                            {{"NOPS", std::to_string(kOps)},
                                             {"CERT", ca},
                                             {"MAKE", c.make},
                                             {"PARENT", c.parent},
                                             {"CHILD", c.child},
                                             {"CHECK", c.check}});
    run(script);
    ASSERT_EQ(console.lines().size(), 1u) << console.all();
    const std::string got = console.lines()[0];
    std::vector<std::string> fields;
    std::size_t at = got.find(": ") + 2;
    for (std::size_t tab; (tab = got.find('\t', at)) != std::string::npos; at = tab + 1)
      fields.push_back(got.substr(at, tab - at));
    fields.push_back(got.substr(at));
    ASSERT_EQ(fields.size(), 6u) << got;
    if (!c.errorsAllowed) {
      EXPECT_EQ(fields[0], "0") << got;
      EXPECT_EQ(fields[2], "0") << got;
    }
    EXPECT_EQ(fields[1], "0") << "wrong answers on the main thread: " << got;
    EXPECT_EQ(fields[3], "0") << "wrong answers on the other thread: " << got;
    EXPECT_EQ(fields[4], "true") << got;
  }
  EXPECT_TRUE(threadsRunning(*manager, 0));
}

// Two threads reading one input take each byte once: no read goes past the
// end, and together they read every byte.
TEST_F(SessionTest, TwoThreadsReadingOneInputTakeEachByteOnce) {
  console.clear();
  run(R"(
    local Thread, N = Lib.Sys.VM.Thread, 20000
    local input = Lib.Sys.IO.BytesInput.new(Lib.Sys.IO.Bytes._.alloc(N))
    local child = Thread.create([==[
      local Thread = Lib.Sys.VM.Thread._
      local m = Thread.readMessage(true)
      local read = 0
      m.parent.sendMessage('ready')
      for i = 1, m.n do if pcall(function() m.input.readByte() end) then read = read + 1 end end
      m.parent.sendMessage(read)
    ]==])
    child.sendMessage({parent = Thread._.current(), input = input, n = N})
    Thread._.readMessage(true)
    local read = 0
    for i = 1, N do if pcall(function() input.readByte() end) then read = read + 1 end end
    print(read + Thread._.readMessage(true), input.position)
  )");
  ASSERT_EQ(console.lines().size(), 1u) << console.all();
  EXPECT_NE(console.lines()[0].find(": 20000\t20000"), std::string::npos) << console.all();
}

namespace {

// Records on which thread its last holder let go of it.
class EndProbe : public rt::Object {
 public:
  explicit EndProbe(std::atomic<int>& ended) : ended_(ended) {}
  ~EndProbe() override { ended_ = rt::isMainThread() ? 1 : 2; }

 private:
  std::atomic<int>& ended_;
};

}  // namespace

// A thread that outlives its session (left behind, ending later) holds the
// session until it ends: the session and what it holds are let go of on the
// main thread all the same, at the loop's next pass.
// A script of another thread cannot make what only the main thread may use:
// every class entry of Lib whose class is the main thread's refuses at once
// there, as the 3D tables do, where the main thread still makes one.
TEST_F(SessionTest, AThreadCannotMakeWhatOnlyTheMainThreadMayUse) {
  run(R"(
    local seen = {}
    local function walk(t, path)
      if seen[t] then return end
      seen[t] = true
      if type(t._) == "userdata" and type(t.new) == "function" then print("entry", path, tostring(t._)) end
      local names = {}
      for name, v in pairs(t) do
        if type(name) == "string" and type(v) == "table" then names[#names + 1] = name end
      end
      table.sort(names)
      for _, name in ipairs(names) do walk(t[name], path == "" and name or path .. "." .. name) end
    end
    for _, name in ipairs({"Media", "Sys", "Str", "Reflect", "Project", "WebServer", "SQLight", "Web", "WebView", "OAuth", "Tool"}) do
      walk(Lib[name], name)
    end
  )");
  std::vector<std::pair<std::string, std::string>> mainOnly;  // path, class name
  for (const std::string& line : console.lines()) {
    std::istringstream in(line.substr(line.find(": ") + 2));
    std::string word, path, name;
    in >> word >> path >> name;
    const rt::ClassInfo* cls = rt::ClassInfo::byName(name);
    ASSERT_NE(cls, nullptr) << line;
    if (cls->threadRule() == rt::ThreadRule::MainOnly) mainOnly.push_back({path, name});
  }
  ASSERT_GE(mainOnly.size(), 10u) << "the walk found the display, text and sound entries";
  std::string paths;
  for (const auto& [path, name] : mainOnly) paths += "\"" + path + "\", ";
  console.clear();
  run(qntest::withValues(R"(
    local Thread = Lib.Sys.VM.Thread
    local child = Thread.create([[
      local parent = Lib.Sys.VM.Thread._.readMessage(true)
      for _, path in ipairs({PATHS}) do
        local t = Lib
        for part in path:gmatch("[^.]+") do t = t[part] end
        local ok, err = pcall(t.new)
        print(path, ok and "made" or tostring(err))
      end
      parent.sendMessage("done")
    ]])
    child.sendMessage(Thread._.current())
    Thread._.readMessage(true)
    print("main", Lib.Media.Display.Sprite.new().numChildren, Lib.Media.Text.TextField.new().text == "")
  )", {{"PATHS", paths}}));
  std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), mainOnly.size() + 1) << console.all();
  for (std::size_t i = 0; i < mainOnly.size(); ++i) {
    const auto& [path, name] = mainOnly[i];
    EXPECT_NE(lines[i].find(path + "\t"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(name + " is available on the main thread only"), std::string::npos) << lines[i];
  }
  EXPECT_TRUE(lines.back().ends_with("main\t0\ttrue")) << lines.back();
  EXPECT_TRUE(threadsRunning(*manager, 0));
}

TEST_F(SessionTest, ASessionThatAThreadOutlivedEndsOnTheMainThread) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<bool> entered{false};
  std::atomic<int> ended{0};  // 1: on the main thread, 2: on another
  project = rt::makeRecord({{"getText", rt::makeFunction([&](rt::DynamicArgs) {
                               entered = true;
                               rt::TurnReleased waiting;
                               std::unique_lock lock(m);
                               cv.wait(lock, [&] { return release; });
                               return rt::Dynamic("");
                             })},
                            {"probe", rt::Dynamic::fromObject(std::make_shared<EndProbe>(ended))}});
  manager->threadGraceSeconds = 0.2;
  run("keep = Lib.Media.Display.Sprite.new() Lib.Sys.VM.Thread.create('Lib.Project.getText(\"/stuck\")')");
  project = rt::Dynamic();  // the sessions hold it now
  ASSERT_TRUE(threadsRunning(*manager, 1));
  ASSERT_TRUE(qntest::waitUntil([&] { return entered.load(); }));
  EXPECT_GT(disposeRun(), 2);
  EXPECT_EQ(manager->threadsLeftBehind(), 1);
  EXPECT_EQ(ended.load(), 0) << "the session ended while its thread still ran";
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(qntest::waitUntil([&] { return manager->threadsLeftBehind() == 0; }));
  ASSERT_TRUE(qntest::waitUntil([&] {
    app->stepFrames(1);
    return ended.load() != 0;
  }));
  EXPECT_EQ(ended.load(), 1) << "the session was let go of on the thread that outlived it";
}

// A function of the main script that reaches a worker inside an object (a
// message's table, a list, a socket's own field, an HTTP client's hook)
// runs only on the main script's thread: the worker's call raises a clear
// error it can catch, at once, and the main script's frames go on meanwhile.
TEST_F(SessionTest, AFunctionOfTheMainScriptCalledOnAWorkerRaisesThereAndTheFramesGoOn) {
  auto record = run(R"(
    local Thread = Lib.Sys.VM.Thread
    frames = 0
    Lib.Media.Display.stage.addEventListener("enterFrame", function() frames = frames + 1 end)
    -- were it to run on the worker, it would hold the main script's engine a while
    local function slow()
      local t = os.clock()
      while os.clock() - t < 0.3 do end
      return "ran"
    end
    local list = Lib.Sys.List.new()
    list.add(slow)
    local socket = Lib.Sys.Net.Socket.new()
    socket.custom = slow
    local http = Lib.Sys.Net.Http.new("no url")
    http.onError = slow
    local child = Thread.create([==[
      local m = Lib.Sys.VM.Thread._.readMessage(true)
      local calls = {
        function() return m.f() end,
        function() return m.list.first()() end,
        function() return m.socket.custom() end,
        function() m.http.request(false) return "returned" end,
      }
      for _, call in ipairs(calls) do print(pcall(call)) end
      print("worker done")
    ]==])
    child.sendMessage({f = slow, list = list, socket = socket, http = http})
  )");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int stepped = 0;
  while (!console.has("worker done") && std::chrono::steady_clock::now() < until) {
    app->stepFrames(1);
    ++stepped;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(console.has("worker done")) << console.all();
  const std::string refused =
      "This Lua function belongs to the script of another thread: it can only be called on that thread";
  auto lines = console.lines();
  ASSERT_EQ(lines.size(), 5u) << console.all();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].rfind("0|[print thread]:", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(": false\t"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(refused), std::string::npos) << lines[i];
  }
  int before = record->lua->execute("return frames", "check").asInt();
  EXPECT_EQ(before, stepped);
  for (int i = 0; i < 30; ++i) app->stepFrames(1);
  EXPECT_EQ(record->lua->execute("return frames", "check").asInt(), before + 30);
  EXPECT_FALSE(console.has("busy")) << console.all();
  EXPECT_TRUE(threadsRunning(*manager, 0));
}

// A web server that a worker started with a request callback serves on
// threads of its own, where the worker's function cannot run: the worker's
// console says so once, and the server goes on serving.
TEST_F(SessionTest, AWebServerStartedOnAWorkerSaysOnceThatItsCallbackCannotRun) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qn-workerweb-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  std::ofstream(root / "plain.txt") << "static";
  run(qntest::withValues(R"(
    Lib.Sys.VM.Thread.create([==[
      Lib.WebServer.start('127.0.0.1', 0, 'ROOT', function(path, code, text) print('callback ran', path) end)
      print('serving')
      Lib.Sys.VM.Thread._.readMessage(true)
    ]==])
  )",
                         {{"ROOT", root.string()}}));
  ASSERT_TRUE(console.waitFor("serving")) << console.all();
  auto server = httpd::WebServer::getServer("127.0.0.1", 0);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(qntest::waitUntil([&] { return server->boundPort() > 0; }));
  // Requests at once, so that the server's threads find the callback together.
  std::vector<std::thread> clients;
  std::atomic<int> served{0};
  for (int i = 0; i < 20; ++i)
    clients.emplace_back([&] {
      if (qntest::rawRequest(server->boundPort(), "GET /plain.txt HTTP/1.1\r\nHost: x\r\n\r\n").body == "static") ++served;
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(served.load(), 20);
  const std::string said = "1|WebServer callback not run: This Lua function belongs to the script of another thread";
  EXPECT_TRUE(console.waitFor(said, std::chrono::seconds(5))) << console.all();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last answers' callbacks
  int times = 0;
  for (const auto& line : console.lines()) times += line.rfind(said, 0) == 0;
  EXPECT_EQ(times, 1) << console.all();
  EXPECT_FALSE(console.has("callback ran")) << console.all();
  EXPECT_GE(disposeRun(), 0);
  EXPECT_FALSE(httpd::WebServer::isStarted("127.0.0.1", 0));
  fs::remove_all(root);
}

// A worker that reads a named pipe no program writes to yet waits for the
// writer without the turn: the main script's calls go on meanwhile, and the
// worker reads what the writer writes once it comes.
TEST_F(SessionTest, AWorkerReadingAPipeWithNoWriterHoldsUpNoCallOfTheMainScript) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qn-workerpipe-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto record = run(qntest::withValues(R"(
    Lib.Sys.VM.Thread.create([==[
      print("reading")
      print("read " .. Lib.Sys.IO.File.getContent("$FIFO"))
    ]==])
  )",
                                       {{"$FIFO", fifo}}));
  ASSERT_TRUE(console.waitFor("reading"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker waits in the read now
  // The writer comes when told, or after 20 s: a main script frozen until
  // a writer comes then goes on, and the test ends.
  std::mutex m;
  std::condition_variable cv;
  bool comeNow = false;
  std::atomic<bool> came{false};
  std::thread writer([&] {
    {
      std::unique_lock lock(m);
      cv.wait_for(lock, std::chrono::seconds(20), [&] { return comeNow; });
    }
    came = true;
    std::ofstream(fifo) << "what the writer wrote";
  });
  const std::string calls = record->lua->execute(R"(
    local n = 0
    for i = 1, 100 do
      local l = Lib.Sys.List.new()
      l.add(Lib.Sys.getTime())
      n = n + l.length
    end
    return n
  )", "main").toString();
  const bool beforeTheWriter = !came;
  {
    std::lock_guard lock(m);
    comeNow = true;
  }
  cv.notify_all();
  writer.join();
  EXPECT_EQ(calls, "100");
  EXPECT_TRUE(beforeTheWriter) << "the main script's calls waited for the pipe's writer";
  EXPECT_TRUE(console.waitFor("read what the writer wrote")) << console.all();
  EXPECT_TRUE(threadsRunning(*manager, 0));
  fs::remove_all(dir);
}

// A worker's long call on data of its own (compress, parse, hash) lets go of
// the turn for the work: the main script's frames, and its calls into the
// program in them, go on meanwhile, where in the turn they stood still for
// the whole call (for the parse, all but the making of the script's tables).
TEST_F(SessionTest, AWorkersLongCallHoldsUpNoOtherThreadsCalls) {
  struct Case {
    const char* setup;  // in the worker, before the main script counts
    const char* data;   // what it made
    const char* call;
  };
  const Case cases[] = {
      {"local b = Lib.Media.Utils.ByteArray.new() while b.length < 100 * 2^20 do b.writeUTFBytes(piece) end", "b",
       "b.compress()"},
      {"local text = '[' .. string.rep('{\"id\":123456,\"name\":\"some name\",\"tags\":[1.5,true,null,\"x\"]},', "
       "250000) .. '0]'",
       "text", "Lib.Sys.Json._.parse(text)"},
      {"local b = Lib.Sys.IO.Bytes._.ofString(string.rep(piece, 100))", "b", "Lib.Sys.Crypto.Sha256._.make(b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    console.clear();
    run(qntest::withValues(R"(
      local Thread = Lib.Sys.VM.Thread
      local child = Thread.create([[
        local Thread = Lib.Sys.VM.Thread._
        local parent = Thread.readMessage(true)
        local lines = {}
        for i = 1, 12000 do lines[i] = 'line ' .. i .. ': the quick brown fox jumps over the lazy dog' end
        local piece = table.concat(lines, '\n')
        SETUP
        -- The data is sent first, so that the main script's thread may
        -- reach it too: the call takes the turn, whoever made its data.
        parent.sendMessage({shared = DATA})
        local now = function() return Lib.Sys.Date._.now().getTime() end
        parent.sendMessage('ready')
        Thread.readMessage(true)
        local t0 = now()
        CALL
        parent.sendMessage(now() - t0)
      ]])
      child.sendMessage(Thread._.current())
      -- Each frame's listener is an entry of its own, as in a running program.
      -- The wall clock: the headless window's stamps follow its own clock.
      local clock = function() return Lib.Sys.Date._.now().getTime() end
      local counting, longest, last = false, 0, 0
      Lib.Media.Display.stage.addEventListener(Lib.Media.Events.Event.ENTER_FRAME, function()
        local m = Thread._.readMessage(false)
        local now = clock()
        if counting and now - last > longest then longest = now - last end
        last = now
        if m == 'ready' then
          counting = true
          child.sendMessage('go')
        elseif counting and m ~= nil then
          counting = false
          print(string.format('%d %d', m, longest))
        end
      end)
    )",
                           {{"SETUP", c.setup}, {"DATA", c.data}, {"CALL", c.call}}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (console.lines().empty() && std::chrono::steady_clock::now() < until) {
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(console.lines().size(), 1u) << console.all();
    int took = 0, longest = 0;
    ASSERT_EQ(std::sscanf(console.lines()[0].c_str(), "0|[print main]:%*d: %d %d", &took, &longest), 2)
        << console.all();
    EXPECT_LT(longest, took / 3) << "the main script stood still " << longest << " ms of the call's " << took;
    disposeRun();
  }
}
