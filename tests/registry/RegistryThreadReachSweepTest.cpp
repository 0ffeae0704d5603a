// The two-thread sweep, carried to what a call reaches beyond what it is
// given. For each class scripts reach that a second thread may use, two Lua
// engines on two threads (the child's main thread and one other) meet on a
// fresh object of the class and on objects of it made with other live
// objects (an output, bytes, an input over them, XML and SVG nodes, a list
// of objects), which they then keep. Both touch every member and call every
// method with each of those inner objects, with a table of 300 of them, with
// a list twelve tables down and with a function of the other thread's
// script, while each also uses the inner objects directly: writes the
// output, resizes the bytes, reads the input, moves a child from one parent
// to another, changes the list of objects. Each class runs in a child
// process of its own (see ChildSweep.h), so that a crash fails the test and
// names the call. A function of the other script never runs on this thread:
// where a call tries it, the call raises that it belongs to the other
// thread, or the dispatcher that called it reports so; it is never dropped
// without a word.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChildSweep.h"
#include "SilentPeer.h"
#include "format/svg/dom/DOMElement.h"
#include "native/lua/LuaEngine.h"
#include "nme/Assets.h"
#include "nme/events/EventDispatcher.h"
#include "nme/utils/ByteArray.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Object.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Xml.h"
#include "support/TlsServer.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"
#if __has_include("rt/Turn.h")
#include "rt/Turn.h"
#else
#include "rt/ObjectUse.h"
#endif

namespace {

using rt::ClassInfo;
using rt::Dynamic;

const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

// What a call raises where it tries a function of another thread's script.
constexpr const char* FOREIGN = "belongs to the script of another thread";

// Classes whose objects keep what they are made with, though scripts reach
// them through streams of any kind, and classes made otherwise than by a
// constructor.
const char* const KEEPERS[] = {"sys.zip.Writer", "sys.zip.Reader", "Xml"};

Dynamic make(const char* cls, std::vector<Dynamic> args = {}) {
  return Dynamic::fromObject(ClassInfo::byName(cls)->createInstance(args));
}

Dynamic xmlTree(const std::string& name, int children) {
  rt::Xml::Ptr e = rt::Xml::createElement(name);
  for (int k = 0; k < children; ++k) e->addChild(rt::Xml::createElement(name + std::to_string(k)));
  return Dynamic::fromObject(e);
}

// The live objects that the subjects are made with and called with, and
// that each thread also uses directly.
struct Inner {
  const char* name;
  Dynamic value;
  bool makes;  // given to constructors
};

std::vector<Inner> innerObjects() {
  Dynamic ba = Dynamic::fromObject(std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>(4096, 7)));
  Dynamic p1 = xmlTree("p", 6), c = xmlTree("c", 4);
  p1.as<rt::Xml>()->insertChild(c.as<rt::Xml>(), 0);
  using format::svg::dom::DOMElement;
  auto d1 = DOMElement::create(nullptr, rt::Xml::createElement("g"));
  auto dc = DOMElement::create(d1, rt::Xml::createElement("rect"));
  DOMElement::create(d1, rt::Xml::createElement("circle"));
  Dynamic out = make("sys.io.BytesOutput");
  Dynamic input = make("sys.io.BytesInput", {ba});
  auto objs = std::make_shared<rt::List>();
  for (const Dynamic& v : {out, ba, c, Dynamic::fromObject(d1), input}) objs->add(v);
  auto list = std::make_shared<rt::List>();
  for (int k = 0; k < 4; ++k) list->add(Dynamic(k));
  return {
      {"out", out, true},
      {"bytes", Dynamic::fromObject(rt::Bytes::alloc(256)), true},
      {"ba", ba, true},
      {"input", input, true},
      {"p1", p1, true},
      {"p2", xmlTree("q", 0), false},
      {"c", c, true},
      {"d1", Dynamic::fromObject(d1), true},
      {"d2", Dynamic::fromObject(DOMElement::create(nullptr, rt::Xml::createElement("g"))), false},
      {"dc", Dynamic::fromObject(dc), false},
      {"objs", Dynamic::fromObject(objs), true},
      {"list", Dynamic::fromObject(list), true},
  };
}

// The objects of the class swept: a fresh one, and one made with each
// inner object in each of its constructor's first three places, where the
// constructor takes it.
std::vector<Dynamic> subjectsOf(const ClassInfo& c, const std::vector<Inner>& inner) {
  std::vector<Dynamic> out;
  if (c.name() == "Xml") {
    out.push_back(xmlTree("s", 3));
    return out;
  }
  if (auto o = childsweep::fresh(c)) out.push_back(Dynamic::fromObject(o));
  const int arity = c.constructorArity();
  for (const Inner& in : inner) {
    if (!in.makes) continue;
    for (int at = 0; at < std::min(arity, 3); ++at) {
      std::vector<Dynamic> args(static_cast<std::size_t>(arity));
      args[static_cast<std::size_t>(at)] = in.value;
      try {
        out.push_back(Dynamic::fromObject(c.createInstance(args)));
        break;
      } catch (...) {
      }
    }
  }
  return out;
}

// Made once by each engine: every value the calls are given, by name.
const char* const PRELUDE = R"(
  wide = {}
  local many = {out, bytes, ba, input, p1, c, d1, objs}
  for k = 1, 300 do wide[k] = many[k % #many + 1] end
  deep = objs
  for k = 1, 12 do deep = {deep} end
  args = {out, bytes, ba, input, p1, c, d1, dc, objs, list, wide, deep, theirs}
  argNames = {'out', 'bytes', 'ba', 'input', 'p1', 'c', 'd1', 'dc', 'objs', 'list', 'wide', 'deep', 'theirs'}
)";

// Every touch of `o` (its text, each member read and written back, each
// method called bare and with each value), each announced before it is made;
// between the members, uses of the inner objects directly. The count of
// touches, of those refused for a function of the other thread, and the
// first touch that tried such a function and neither raised nor reported it.
const char* const TOUCH_ALL = R"(
  local calls, foreign, dropped = 0, 0, ''
  local function touch(what, f)
    calls = calls + 1
    say(side .. ': ' .. what)
    local tried, told = attempts(), reported()
    local ok, err = pcall(f)
    local raised = not ok and tostring(err):find(FOREIGN, 1, true) ~= nil
    if raised then foreign = foreign + 1 end
    if attempts() > tried and not raised and reported() == told and dropped == '' then
      dropped = what .. (ok and ', which returned' or ', which raised ' .. tostring(err))
    end
  end
  local uses = {
    function(k) p2.addChild(c) p1.insertChild(c, 0) end,
    function(k) d2.appendChild(dc) d1.appendChild(dc) end,
    function(k) objs.add(o) objs.add(ba) objs.pop() objs.pop() end,
    function(k) ba.length = (k % 2) * 4096 end,
    function(k) out.writeBytes(bytes, 0, 64) end,
    function(k) input.position = k % 64 local _ = input.readByte() end,
    function(k) list.clear() list.add(k) list.add(o) end,
    function(k) local _ = tostring(p1) .. objs.join(',') .. tostring(d1.children) end,
  }
  local function use(k)
    for j = 0, 2 do pcall(uses[(k + j * 3) % #uses + 1], k) end
  end
  touch('tostring', function() return tostring(o) end)
  -- a dispatcher calls the other thread's listener beside this one's
  touch('dispatch', function() disp.addEventListener('e', theirs) disp.addEventListener('e', mine) disp.dispatchEvent(ev) end)
  for i, name in ipairs(names) do
    use(i)
    if methods[i] then
      local two = arities[i] >= 2
      touch(name .. '()', function() return o[name]() end)
      for a, v in ipairs(args) do
        touch(name .. '(' .. argNames[a] .. ')', function() if two then return o[name](v, v) end return o[name](v) end)
      end
    else
      touch(name .. ' written back', function() local v = o[name] o[name] = v end)
      for a, v in ipairs(args) do
        touch(name .. ' = ' .. argNames[a], function() o[name] = v end)
      end
    end
  end
  return calls .. '|' .. foreign .. '|' .. dropped
)";

// Off-thread tries of a script's function by this thread, and the reports
// of a dispatcher that such a try raised.
thread_local int t_attempts = 0;
thread_local int t_reported = 0;

struct Side {
  int calls = 0, foreign = 0, reported = 0;
  std::string dropped, failure;
  std::atomic<int> wrongThread{0};  // this side's function ran on the other thread
};

// Each instance member by name, whether it is a method, and its arity.
void membersOf(const ClassInfo& c, std::vector<Dynamic>& names, std::vector<Dynamic>& methods,
               std::vector<Dynamic>& arities) {
  for (const rt::Member* m : childsweep::instanceMembers(c)) {
    names.emplace_back(m->name);
    methods.emplace_back(m->kind == rt::MemberKind::Method);
    arities.emplace_back(childsweep::arityOf(*m));
  }
}

void sweepReach(const ClassInfo& c) {
  rt::shareObjects();  // as the first Lua thread's start does
  nme::events::EventDispatcher::setDefaultErrorHandler([](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      if (std::string(x.what()).find(FOREIGN) != std::string::npos) ++t_reported;
    } catch (...) {
    }
  });
  const std::vector<Inner> inner = innerObjects();
  const std::vector<Dynamic> subjects = subjectsOf(c, inner);
  std::vector<Dynamic> names, methods, arities;
  membersOf(c, names, methods, arities);
  const Dynamic namesValue = rt::makeArray(names), methodsValue = rt::makeArray(methods),
                aritiesValue = rt::makeArray(arities);

  Side sides[2];
  Dynamic functions[2];
  std::barrier meet(2);
  auto run = [&](int which) {
    Side& me = sides[which];
    const std::thread::id home = std::this_thread::get_id();
    // The program function standing for a Lua function of this engine
    // counts the tries of other threads before it calls it.
    auto self = std::make_shared<std::weak_ptr<native::lua::Engine>>();
    native::lua::Engine::Callbacks callbacks;
    callbacks.hostCallback = rt::makeFunction(
        [self, home](rt::DynamicArgs a) {
          Dynamic reference = rt::arg(a, 0);
          return rt::makeFunction([self, home, reference](rt::DynamicArgs args) {
            if (std::this_thread::get_id() != home) ++t_attempts;
            auto engine = self->lock();
            if (!engine) return Dynamic();
            return engine->callReference(reference, rt::makeArray(std::vector<Dynamic>(args.begin(), args.end())));
          });
        },
        1);
    std::shared_ptr<native::lua::Engine> engine;
    try {
      engine = native::lua::Engine::create(callbacks);
      *self = engine;
      engine->openLibraries({"base", "string", "table"});
      engine->loadContext(rt::makeRecord({{"ran", rt::makeFunction([&me, home](rt::DynamicArgs) {
                                             if (std::this_thread::get_id() != home) ++me.wrongThread;
                                             return Dynamic();
                                           })}}));
      functions[which] = engine->execute("return function(...) ran() return ... end", Dynamic("mine"));
    } catch (const std::exception& e) {
      me.failure = std::string("engine: ") + e.what();
    }
    meet.arrive_and_wait();
    if (me.failure.empty()) {
      try {
        auto globals = std::make_shared<rt::Record>();
        for (const Inner& in : inner) globals->set(in.name, in.value);
        globals->set("theirs", functions[1 - which]);
        globals->set("mine", functions[which]);
        globals->set("side", Dynamic(which == 0 ? "main" : "other"));
        globals->set("FOREIGN", Dynamic(FOREIGN));
        globals->set("disp", make("nme.events.EventDispatcher"));
        globals->set("ev", make("nme.events.Event", {Dynamic("e")}));
        globals->set("say", rt::makeFunction([](rt::DynamicArgs a) {
                       childsweep::announce(rt::arg(a, 0).toString());
                       return Dynamic();
                     }));
        globals->set("attempts", rt::makeFunction([](rt::DynamicArgs) { return Dynamic(t_attempts); }));
        globals->set("reported", rt::makeFunction([](rt::DynamicArgs) { return Dynamic(t_reported); }));
        globals->set("names", namesValue);
        globals->set("methods", methodsValue);
        globals->set("arities", aritiesValue);
        engine->loadContext(Dynamic::fromObject(globals));
        engine->execute(PRELUDE, Dynamic("prelude"));
      } catch (const std::exception& e) {
        me.failure = std::string("prelude: ") + e.what();
      }
    }
    for (const Dynamic& o : subjects) {
      meet.arrive_and_wait();  // both on this object at once
      if (!me.failure.empty()) continue;
      try {
        engine->loadContext(rt::makeRecord({{"o", o}}));
        const std::string r = engine->execute(TOUCH_ALL, Dynamic("sweep")).toString();
        const std::size_t a = r.find('|'), b = r.find('|', a + 1);
        me.calls += std::atoi(r.substr(0, a).c_str());
        me.foreign += std::atoi(r.substr(a + 1, b - a - 1).c_str());
        if (me.dropped.empty()) me.dropped = r.substr(b + 1);
      } catch (const std::exception& e) {
        me.failure = std::string("sweep: ") + e.what();
      }
    }
    meet.arrive_and_wait();  // neither engine ends while the other may try its function
    me.reported = t_reported;
  };
  std::thread other(run, 1);
  run(0);
  other.join();

  for (const Side& s : sides) {
    std::string wrong;
    if (!s.failure.empty()) wrong = "the engine failed: " + s.failure;
    else if (s.wrongThread) wrong = "a script's function ran on another thread " + std::to_string(s.wrongThread) + " times";
    else if (!s.dropped.empty()) wrong = "a function of the other thread was tried and dropped without a word in " + s.dropped;
    else if (s.reported < static_cast<int>(subjects.size()))
      wrong = "a dispatch left out the other thread's listener without a word";
    if (!wrong.empty()) {
      childsweep::announce("#wrong: " + wrong);
      std::_Exit(1);
    }
  }
  if (std::getenv("QN_THREAD_REACH_CLASS"))
    std::fprintf(stderr,
                 "%s: %zu objects, %d + %d calls, %d + %d refused the other thread's function, %d + %d reported it\n",
                 c.name().c_str(), subjects.size(), sides[0].calls, sides[1].calls, sides[0].foreign,
                 sides[1].foreign, sides[0].reported, sides[1].reported);
}

constexpr int SECONDS_PER_CLASS = 30;

// QN_THREAD_REACH_CLASS=name runs that class's sweep alone, in this process.
TEST(RegistryThreadSweep, TwoThreadsMeetingOnWhatObjectsOfEachClassKeepGetErrorsOrSoundResults) {
  std::vector<const ClassInfo*> classes;
  std::set<std::string> keepers(std::begin(KEEPERS), std::end(KEEPERS));
  for (const ClassInfo* c : ClassInfo::all()) {
    if (c->threadRule() == rt::ThreadRule::MainOnly) continue;
    if (keepers.count(c->name()) || (qntest::reached(c->name()) && c->canCreate())) classes.push_back(c);
  }
  ASSERT_GT(classes.size(), 60u);
  if (const char* only = std::getenv("QN_THREAD_REACH_CLASS")) {
    childsweep::g_progress = 2;
    const ClassInfo* c = ClassInfo::byName(only);
    ASSERT_NE(c, nullptr) << only;
    sweepReach(*c);
    return;
  }
  const childsweep::Count count = childsweep::runEach(classes, sweepReach, SECONDS_PER_CLASS);
  std::printf("two-thread reach sweep: %zu calls over %zu classes\n", count.calls, classes.size());
}

using qntest::SilentPeer;

// A socket's wait in one thread's script (an accept, a read, a TLS
// handshake with a peer that says nothing), and the socket closed from the
// other thread's script meanwhile: the close does not wait for the blocked
// call, which ends at once with an error. The socket would wait 20 s.
struct Wait {
  const char* name;
  const char* cls;
  const char* setUp;  // $PORT and $CA replaced
  const char* wait;
  bool tlsPeer;       // a TLS server that waits for a line (else a silent peer)
  bool raises = true;  // else the wait may end as the end of the stream
};

const Wait WAITS[] = {
    {"AnAccept", "hlua.LuaSocket", "s.bind('127.0.0.1', 0) s.listen(1)", "s.accept()", false},
    // read() reads to the end: a close ends it there
    {"AReadOfAConnection", "hlua.LuaSocket", "s.connect('127.0.0.1', $PORT)", "s.read()", false, false},
    {"AReadOfAConnectionsInput", "hlua.LuaSocket", "s.connect('127.0.0.1', $PORT)", "s.input.readByte()", false},
    {"ATlsHandshakeWithASilentPeer", "hlua.LuaSSLSocket", "", "s.connect('127.0.0.1', $PORT)", false},
    {"ATlsRead", "hlua.LuaSSLSocket", "s.setCA($CA) s.connect('localhost', $PORT)", "s.input.readLine()", true},
};

// In the child: 0 when the wait ended with an error soon after the close
// and the close did not wait; else what went wrong, on stderr.
int closeWhileWaiting(const Wait& w) {
  ::alarm(20);
  rt::shareObjects();
  std::unique_ptr<SilentPeer> silent;
  std::unique_ptr<qntest::TlsServer> tls;
  int port = 0;
  if (w.tlsPeer) {
    tls = std::make_unique<qntest::TlsServer>();
    port = tls->port;
  } else {
    silent = std::make_unique<SilentPeer>();
    port = silent->port;
  }
  auto replace = [&](std::string text) {
    for (auto [name, value] : {std::pair<std::string, std::string>{"$PORT", std::to_string(port)},
                               {"$CA", "[==[" + qntest::pki().caPem + "]==]"}})
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
  };
  std::atomic<bool> waiting{false};
  const Dynamic globals = rt::makeRecord({{"s", make(w.cls)},
                                          {"waiting", rt::makeFunction([&](rt::DynamicArgs) {
                                             waiting = true;
                                             return Dynamic();
                                           })}});
  auto script = [&](const std::string& text) {
    try {
      auto engine = native::lua::Engine::create({});
      engine->openLibraries({"base", "string"});
      engine->loadContext(globals);
      return engine->execute(text, Dynamic("script")).toString();
    } catch (const std::exception& e) {
      return std::string("engine: ") + e.what();
    }
  };
  std::future<std::string> waiter = std::async(std::launch::async, [&] {
    return script(replace(std::string("s.setTimeout(20) ") + w.setUp +
                          " waiting() local ok, err = pcall(function() " + w.wait +
                          " end) return tostring(ok) .. ': ' .. tostring(err)"));
  });
  using Clock = std::chrono::steady_clock;
  while (!waiting)
    if (waiter.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
      std::fprintf(stderr, "the set-up failed: %s\n", waiter.get().c_str());
      std::fflush(stderr);
      return 1;
    }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the wait
  const auto closing = Clock::now();
  const std::string closed = script("local ok, err = pcall(s.close) return tostring(ok) .. ': ' .. tostring(err)");
  const auto closeTook = Clock::now() - closing;
  const bool ended = waiter.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  const auto endTook = Clock::now() - closing;
  std::string problem;
  const std::string result = ended ? waiter.get() : std::string();
  if (closed != "true: nil") problem = "the close raised: " + closed;
  else if (closeTook > std::chrono::seconds(2)) problem = "the close waited for the blocked call";
  else if (!ended) problem = "the wait went on after the close";
  else if (w.raises && result.rfind("false: ", 0) != 0) problem = "the wait ended without an error: " + result;
  if (!problem.empty()) {
    std::fprintf(stderr, "%s (the close took %lld ms, the wait ended %lld ms after it)\n", problem.c_str(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(closeTook).count()),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(endTook).count()));
    std::fflush(stderr);
    std::_Exit(1);  // the blocked thread may be blocked still
  }
  return 0;
}

class RegistryThreadWait : public ::testing::TestWithParam<Wait> {};

TEST_P(RegistryThreadWait, AWaitClosedFromTheOtherThreadEndsAtOnceWithAnError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(closeWhileWaiting(GetParam())), ::testing::ExitedWithCode(0), "");
}

void PrintTo(const Wait& w, std::ostream* os) { *os << w.name; }

INSTANTIATE_TEST_SUITE_P(RegistryThreadSweep, RegistryThreadWait, ::testing::ValuesIn(WAITS),
                         [](const ::testing::TestParamInfo<Wait>& info) { return std::string(info.param.name); });

}  // namespace
