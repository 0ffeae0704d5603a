#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "nme/events/Event.h"
#include "nme/events/EventDispatcher.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TextEvent.h"
#include "nme/events/TouchEvent.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Turn.h"
#include "rt/Reflect.h"

using nme::events::Event;
using nme::events::EventDispatcher;
using nme::events::EventPtr;
using rt::Dynamic;

namespace qntest {

// A reflected receiver, so that its bound methods serve as listeners.
class Receiver : public rt::Object {
  QN_OBJECT(Receiver)
 public:
  int calls = 0;
  void onEvent(const Dynamic&) { ++calls; }
};

QN_REGISTER_CLASS(Receiver, "qntest.events.Receiver", rt::Object) { c.method("onEvent", &Receiver::onEvent); }

}  // namespace qntest

namespace {

struct Session {
  std::vector<std::string> log;
  Dynamic record;
  std::function<Dynamic(Dynamic)> before = [](Dynamic e) { return e; };

  Session() {
    auto r = std::make_shared<rt::Record>();
    auto note = [this](const char* what) {
      return rt::makeFunction([this, what](rt::DynamicArgs a) {
        log.push_back(what);
        // Mark like a session does.
        if (std::string(what) != "removed") a[1].set("marked", record);
        return Dynamic();
      });
    };
    r->set("onEventAdded", note("added"));
    r->set("onEventReplaced", note("replaced"));
    r->set("onEventRemoved", note("removed"));
    r->set("onBeforeEventDispatch", rt::makeFunction([this](rt::DynamicArgs a) {
             log.push_back("before");
             return before(a[0]);
           }));
    record = Dynamic::fromObject(r);
    EventDispatcher::addInstance(record);
  }
  ~Session() { EventDispatcher::removeInstance(record); }
};

}  // namespace

TEST(Events, PriorityThenInsertionOrder) {
  auto d = std::make_shared<EventDispatcher>();
  std::string order;
  d->addEventListener("x", [&](Event&) { order += "a"; });
  d->addEventListener(
      "x", [&](Event&) { order += "b"; }, false, 5);
  d->addEventListener("x", [&](Event&) { order += "c"; });
  d->addEventListener(
      "x", [&](Event&) { order += "d"; }, false, 5);
  EXPECT_TRUE(d->dispatchEvent(std::make_shared<Event>("x")));
  EXPECT_EQ(order, "bdac");
  EXPECT_TRUE(d->hasEventListener("x"));
  EXPECT_FALSE(d->hasEventListener("y"));
}

TEST(Events, ChangesDuringDispatch) {
  auto d = std::make_shared<EventDispatcher>();
  std::string order;
  Dynamic b, added;
  Dynamic a = d->addEventListener("x", [&](Event&) {
    order += "a";
    d->removeEventListener("x", b);  // b, still to come, is skipped
    if (added.isNull()) added = d->addEventListener("x", [&](Event&) { order += "n"; });
  });
  b = d->addEventListener("x", [&](Event&) { order += "b"; });
  d->addEventListener("x", [&](Event&) {
    order += "c";
    d->removeEventListener("x", a);  // one that already ran
  });
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(order, "ac");  // the new listener waits for the next dispatch
  order.clear();
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(order, "cn");
}

TEST(Events, StopImmediateEndsTheListAndStopEndsOnlyPropagation) {
  auto d = std::make_shared<EventDispatcher>();
  std::string order;
  d->addEventListener("x", [&](Event& e) {
    order += "1";
    e.stopPropagation();
  });
  d->addEventListener("x", [&](Event& e) {
    order += "2";
    e.stopImmediatePropagation();
  });
  d->addEventListener("x", [&](Event&) { order += "3"; });
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(order, "12");
  // A used event is dispatched again as a fresh copy.
  auto e = std::make_shared<Event>("x", false, true);
  d->dispatchEvent(e);
  EXPECT_EQ(order, "1212");
}

TEST(Events, BoundMethodsAreEqualListeners) {
  auto d = std::make_shared<EventDispatcher>();
  auto r = std::make_shared<qntest::Receiver>();
  Dynamic recv(r);
  d->addEventListener("x", recv.get("onEvent"));
  d->addEventListener("x", recv.get("onEvent"));  // the same listener: replaced, not added
  EXPECT_EQ(d->nmeEventMap["x"].size(), 1u);
  d->addEventListener("x", recv.get("onEvent"), true);  // another phase is another listener
  EXPECT_EQ(d->nmeEventMap["x"].size(), 2u);
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(r->calls, 1);
  d->removeEventListener("x", recv.get("onEvent"));
  d->removeEventListener("x", recv.get("onEvent"), true);
  EXPECT_FALSE(d->hasEventListener("x"));
}

TEST(Events, WeakBoundMethodIsDroppedWhenItsReceiverDies) {
  auto d = std::make_shared<EventDispatcher>();
  auto r = std::make_shared<qntest::Receiver>();
  d->addEventListener("x", Dynamic(r).get("onEvent"), false, 0, true);
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(r->calls, 1);
  std::weak_ptr<qntest::Receiver> gone = r;
  r.reset();
  EXPECT_TRUE(gone.expired());  // the listener did not keep it alive
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_TRUE(d->nmeEventMap["x"].empty());
}

namespace {

// Listener errors reported from here on go into the list, as their texts.
void reportInto(std::vector<std::string>& errors) {
  EventDispatcher::setDefaultErrorHandler([&errors](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
}

}  // namespace

TEST(Events, ThrowingListenerIsReportedAndDispatchGoesOn) {
  auto d = std::make_shared<EventDispatcher>();
  std::vector<std::string> errors;
  reportInto(errors);
  bool second = false;
  d->addEventListener("x", [](Event&) { throw rt::Error("boom"); });
  d->addEventListener("x", [&](Event&) { second = true; });
  d->dispatchEvent(std::make_shared<Event>("x"));
  EventDispatcher::setDefaultErrorHandler(nullptr);
  EXPECT_TRUE(second);
  EXPECT_EQ(errors, std::vector<std::string>{"boom"});
}

TEST(Events, SessionHooksMarkReplaceRemoveAndRetarget) {
  Session s;
  auto d = std::make_shared<EventDispatcher>();
  auto fn = rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); });
  d->addEventListener("x", fn);
  d->addEventListener("x", fn);
  EXPECT_EQ(s.log, (std::vector<std::string>{"added", "replaced"}));
  ASSERT_EQ(d->nmeEventMap["x"].size(), 1u);
  EXPECT_TRUE(d->nmeEventMap["x"][0]->marked.same(s.record));

  // The hook's event is what the listener and those after it receive.
  auto replacement = std::make_shared<Event>("x");
  s.before = [&](Dynamic) { return Dynamic(replacement); };
  std::vector<Event*> seen;
  auto unmarkedAfter = rt::makeFunction([&](rt::DynamicArgs a) {
    seen.push_back(a[0].as<Event>().get());
    return Dynamic();
  });
  d->addEventListener("x", unmarkedAfter, false, -1);
  d->nmeEventMap["x"][1]->marked = Dynamic();
  d->dispatchEvent(std::make_shared<Event>("x"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], replacement.get());

  // A null answer skips the marked listener only.
  s.before = [](Dynamic) { return Dynamic(); };
  seen.clear();
  d->dispatchEvent(std::make_shared<Event>("x"));
  EXPECT_EQ(seen.size(), 1u);

  s.log.clear();
  d->removeAllEvents(true, s.record);
  EXPECT_EQ(s.log, std::vector<std::string>{"removed"});
  EXPECT_EQ(d->nmeEventMap["x"].size(), 1u);  // the unmarked one stays
  d->addEventListener("y", fn);
  s.log.clear();
  d->removeAllEvents(true, Dynamic());  // silent
  EXPECT_TRUE(s.log.empty());
  EXPECT_FALSE(d->hasEventListener("x"));
  EXPECT_FALSE(d->hasEventListener("y"));
}

TEST(Events, ConstructorDefaultsThroughReflection) {
  struct Case {
    const char* cls;
    bool bubbles;
  };
  for (Case c : {Case{"nme.events.Event", false}, Case{"nme.events.MouseEvent", true},
                 Case{"nme.events.IOErrorEvent", true}, Case{"nme.events.FocusEvent", true},
                 Case{"nme.events.TouchEvent", true}, Case{"nme.events.KeyboardEvent", false},
                 Case{"nme.events.TextEvent", false}, Case{"nme.events.ProgressEvent", false}}) {
    const rt::ClassInfo* info = rt::ClassInfo::byName(c.cls);
    ASSERT_NE(info, nullptr) << c.cls;
    Dynamic args[] = {Dynamic("t")};
    Dynamic e = rt::Type::createInstance(*info, args);
    EXPECT_EQ(e.get("bubbles").asBool(), c.bubbles) << c.cls;
    EXPECT_FALSE(e.get("cancelable").asBool()) << c.cls;
    EXPECT_EQ(e.get("type").asString(), "t");
  }
  Dynamic args[] = {Dynamic("t")};
  EXPECT_EQ(rt::Type::createInstance(*rt::ClassInfo::byName("nme.events.FocusEvent"), args).get("direction").asString(),
            "none");
  EXPECT_EQ(rt::Type::createInstance(*rt::ClassInfo::byName("nme.events.TouchEvent"), args).get("sizeX").asFloat(), 1);
  Dynamic cls = rt::ClassInfo::byName("nme.events.MouseEvent")->value();
  EXPECT_EQ(cls.get("CLICK").asString(), "click");
  EXPECT_EQ(rt::ClassInfo::byName("nme.events.Event")->value().get("ENTER_FRAME").asString(), "enterFrame");
  // clone keeps the data and drops the target.
  auto m = std::make_shared<nme::events::MouseEvent>("click", true, false, 3, 4);
  m->target = m;
  auto copy = std::dynamic_pointer_cast<nme::events::MouseEvent>(m->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->localX, 3);
  EXPECT_EQ(copy->target, nullptr);
  m->target = nullptr;
}

namespace {

// A dispatcher that scripts of two threads share: one adds and removes
// listeners of many kinds (its table of lists grows and shrinks) while the
// other dispatches; every dispatch reaches its own listener, and nothing
// reads a list as it changes.
TEST(EventDispatcherThreads, ListenersChangedOnAnotherThreadWhileThisOneDispatches) {
  rt::shareObjects();  // as the first Lua thread's start does
  auto d = std::make_shared<EventDispatcher>();
  int heard = 0;
  d->addEventListener("tick", [&](Event&) { ++heard; });
  constexpr int N = 20000;
  std::thread other([&] {
    Dynamic f = rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); }, 1);
    for (int i = 0; i < N; ++i) {
      std::string kind = "k" + std::to_string(i % 97);
      d->addEventListener(kind, f);
      d->removeEventListener(kind, f);
    }
  });
  for (int i = 0; i < N; ++i) d->dispatchEvent(std::make_shared<Event>("tick"));
  other.join();
  EXPECT_EQ(heard, N);
  EXPECT_FALSE(d->hasEventListener("k5"));
}

}  // namespace

namespace {

// The home a script engine gives its functions, here of a script on a
// thread that has come and gone (or, ended, of one whose script is over).
struct OtherHome : rt::ScriptHome {
  std::thread::id id;
  bool over = false;
  OtherHome() { std::thread([this] { id = std::this_thread::get_id(); }).join(); }
  std::thread::id thread() const override { return id; }
  bool ended() const override { return over; }
};

}  // namespace

// What the main loop dispatches (a timer's ticks, a loader's outcome, a
// chosen file) cannot call a function of another thread's script: such a
// listener is refused when it is added, naming the events. Events the loop
// never sends (a script's own) take it; a dispatch on the wrong thread then
// leaves it out and reports that once, and the other listeners run.
TEST(EventDispatcherThreads, AListenerOfAnotherThreadsScriptIsRefusedForWhatTheLoopDispatches) {
  auto home = std::make_shared<OtherHome>();
  int ran = 0;
  auto theirs = rt::makeFunction([&](rt::DynamicArgs) {
    ++ran;
    return Dynamic();
  });
  theirs.asFunction()->setScriptHome(home);
  struct Case {
    const char* cls;
    const char* type;
    bool refused;
  };
  const Case cases[] = {
      {"nme.utils.Timer", "timer", true},           {"nme.utils.Timer", "timerComplete", true},
      {"nme.net.URLLoader", "complete", true},       {"nme.net.URLLoader", "ioError", true},
      {"nme.net.URLLoader", "progress", true},       {"nme.net.URLLoader", "httpStatus", true},
      {"nme.filesystem.File", "select", true},       {"nme.utils.Timer", "mine", false},
      {"nme.events.EventDispatcher", "timer", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.type);
    Dynamic d = Dynamic::fromObject(rt::ClassInfo::byName(c.cls)->createInstance({}));
    std::string error;
    try {
      rt::Reflect::field(d, "addEventListener")(c.type, theirs);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (c.refused) {
      EXPECT_NE(error.find("belongs to the script of another thread"), std::string::npos) << error;
      EXPECT_NE(error.find(std::string("\"") + c.type + "\" listeners of " + c.cls), std::string::npos) << error;
      EXPECT_FALSE(d.as<EventDispatcher>()->hasEventListener(c.type));
    } else {
      EXPECT_EQ(error, "");
    }
  }
  home->over = true;
  auto timer = rt::ClassInfo::byName("nme.utils.Timer")->createInstance({});
  try {
    rt::Reflect::field(Dynamic::fromObject(timer), "addEventListener")("timer", theirs);
    ADD_FAILURE() << "an ended script's function was taken";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("the thread of this function has ended"), std::string::npos) << e.what();
  }
  home->over = false;

  std::vector<std::string> errors;
  reportInto(errors);
  auto d = std::make_shared<EventDispatcher>();
  int mine = 0;
  d->addEventListener("x", theirs);
  d->addEventListener("x", [&](Event&) { ++mine; });
  for (int i = 0; i < 3; ++i) d->dispatchEvent(std::make_shared<Event>("x"));
  EventDispatcher::setDefaultErrorHandler(nullptr);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(mine, 3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "The \"x\" listener of nme.events.EventDispatcher was not run: This Lua function belongs to the script of "
            "another thread: it can only be called on that thread");
}
