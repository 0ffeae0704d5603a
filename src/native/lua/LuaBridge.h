#pragma once

// Internal to the Lua engine module: value conversion, object proxies and
// the C functions through which Lua reaches the program.

#include <lua.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native/lua/LuaEngine.h"
#include "native/lua/ThreadUse.h"
#include "rt/Assert.h"
#include "rt/Error.h"
#include "rt/MainThread.h"
#include "sys/thread/Thread.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/Object.h"
#include "rt/Turn.h"
#include "rt/StaticJournal.h"

namespace native::lua {

// Block of a userdata that holds a program object: a proxy of an object or
// class, or the box of a program function behind a C closure. The tag tells
// ours from foreign userdata (the debug library can hand any value to any
// metamethod). A released holder keeps an empty pointer, so a second __gc
// or a use after it finds nothing instead of freed memory.
struct Holder {
  std::uint64_t tag;
  rt::ObjectPtr object;
};
// The box of a program function: also the engine its closure calls into,
// and the block of the proxy of a bound method's receiver (the closure's
// second upvalue keeps it alive), compared with and never read. A bound
// instance method whose binder knows its C++ signature keeps that method
// and its receiver (held by the function), for the closure to call without
// looking through the function; both are cleared with the object.
struct FunctionBox : Holder {
  Engine* engine = nullptr;
  const void* receiverProxy = nullptr;
  const rt::Member* method = nullptr;
  rt::Object* receiver = nullptr;
};
inline constexpr std::uint64_t PROXY_TAG = 0x716e2d70726f7879ULL;     // "qn-proxy"
inline constexpr std::uint64_t FUNCTION_TAG = 0x716e2d66756e6378ULL;  // "qn-funcx"

// The engine's reference to a Lua function, given to the host callback. The
// program function made for it holds it; when the program drops that
// function, the reference is released on the engine's own thread.
// It is also the function's home (rt::ScriptHome): the engine's thread,
// and whether the engine has ended.
class FunctionRef : public rt::Object, public rt::ScriptHome {
 public:
  FunctionRef(std::weak_ptr<rt::Object> engine, int id) : engine(std::move(engine)), id(id) {}
  ~FunctionRef() override;
  std::string toString() const override { return "<lua function>"; }
  std::thread::id thread() const override { return home; }
  bool ended() const override;

  const std::weak_ptr<rt::Object> engine;
  const int id;
  const std::thread::id home = std::this_thread::get_id();  // made by the engine, on its thread
};

struct Bridge {
  static Engine& engineOf(lua_State* L) {  // the engine is the allocator's user data
    void* engine = nullptr;
    lua_getallocf(L, &engine);
    return *static_cast<Engine*>(engine);
  }
  static lua_Alloc allocator();
  static void* allocate(void* engine, void* block, size_t oldSize, size_t size);
  static void setUp(lua_State* L);

  // Program value -> Lua value on top of the stack. Records and arrays are
  // copied into tables (a memo keeps shared parts and cycles); objects,
  // classes and functions keep one Lua value per object.
  static void push(Engine& e, lua_State* L, const rt::Dynamic& value);
  // Refuses, as a program error, a push that would take a limited engine
  // past what its allocator grants; stops the engine as its bound does.
  static void checkRoom(Engine& e, const rt::Dynamic& value);
  static void limitReached(Engine& e);
  // Lua value -> program value. A table with exactly the keys 1..n is an
  // array, any other table a record; a table read twice is one shared
  // value, and one that contains itself is refused.
  static rt::Dynamic toDynamic(Engine& e, lua_State* L, int index);
  // After a call that filled lists (Member::fillsArgs), out of the turn:
  // the tables given as its arguments, from stack index `first`, take the
  // items of the lists the call filled (filled[i]: the list for argument i,
  // or null), grown or cut to their length.
  static void writeBackLists(Engine& e, lua_State* L, int first, const std::vector<rt::Dynamic>& filled);
  static rt::Dynamic textValue(Engine& e, const char* text, size_t length);
  // ClassInfo::find, remembered by where Lua holds the name.
  static const rt::Member* instanceMember(Engine& e, const rt::ClassInfo& c, const char* name, size_t length);
  // Pushes the elements of an argument array; returns their count.
  static int pushArguments(Engine& e, lua_State* L, const rt::Dynamic& args);
  // The table of referenced Lua functions; false, pushing nothing, when the
  // script has replaced it.
  static bool pushFunctions(lua_State* L);

  // The program function standing for the Lua function at index.
  static rt::Dynamic wrapLuaFunction(Engine& e, lua_State* L, int index);
  static bool equals(Engine& e, const rt::Dynamic& a, const rt::Dynamic& b);
  // The bytes Lua holds now, as its allocator counts them.
  static std::size_t allocated(const Engine& e) { return e.allocated_; }
  static const void*& checkedBox(Engine& e) { return e.checkedBox_; }
  // Set where a conversion met an object that is not the calling thread's
  // own, read (and cleared) by the next call: see CallUse.
  static bool& foreignInTables(Engine& e) { return e.foreignInTables_; }
  // A stack call's result kept while the turn is held, pushed after (null: none).
  static rt::Dynamic& deferred(Engine& e) { return e.deferred_; }
  // False once the engine is blocked or closing: host calls then fail at once.
  static bool usable(Engine& e) { return !e.blocked_.load(std::memory_order_relaxed) && !e.closing_; }
  static bool offMain(const Engine& e) { return e.offMain_; }
  // False until the engine is blocked or closing or objects are shared:
  // then a call takes the way that looks at each.
  static bool needsAttention(const Engine& e) { return e.attention_.load(std::memory_order_relaxed); }

  // See CollectorPause. What the collector was held back from is the debt
  // it takes on again at a point where a finalizer's error may unwind.
  static void holdCollector(Engine& e, lua_State* L);
  static void releaseCollector(Engine& e, lua_State* L);
  static void payCollector(Engine& e, lua_State* L) {
    if (e.owedCollector_ >= COLLECTOR_UNIT) payOwed(e, L);  // inline: after every call from Lua
  }
  static constexpr std::size_t COLLECTOR_UNIT = 1024;
  // A mark in the same word, so that the check after every call stays one:
  // a call of the engine's keeps a take of the turn (Entry::payTurnOwed).
  static constexpr std::size_t TURN_OWED = std::size_t(1) << 62;
  static void oweTurn(Engine& e) { e.owedCollector_ |= TURN_OWED; }
  static void payOwed(Engine& e, lua_State* L);

  // Every Lua error we raise, or see raised under our protected calls,
  // passes here first: no C++ frame marked by CppFrames may be alive.
  static void raising(Engine& e) { QN_ASSERT(e.cppFrames_ == 0 && "a Lua error would skip C++ destructors"); }

  static int messageText(lua_State* L);  // message handler: the error as text
  static void hook(lua_State* L, lua_Debug* ar);

  // Host side of a failed program call: asks the relay and leaves the text
  // to raise in hostError_. Returns -1 to raise, 0 when the relay dropped it.
  static int failed(Engine& e, std::exception_ptr error) noexcept;
  static int raise(lua_State* L, Engine& e);
};

inline constexpr const char* TERMINATED = "terminated";

// Holds the collector while C++ objects live in the frames that call into
// Lua: a step of the collector runs the script's finalizers, and a failing
// one raises its error right there, which would longjmp over their
// destructors. While held, Lua raises nothing but out-of-memory errors.
// Only what allocates needs it (nil, booleans and numbers never do); nested
// holds cost nothing. The memory taken meanwhile, counted by the engine's
// allocator, is owed to the collector, or its pace would lag behind a
// script that gets large values from the program again and again.
// Marks C++ frames, inside the innermost protected call into Lua, that hold
// objects with destructors: a Lua error raised while one is alive would
// longjmp over them. Counted where asserts are on.
class CppFrames {
 public:
#if QN_ASSERTS_ON
  explicit CppFrames(Engine& e) : e_(e) { ++e.cppFrames_; }
  ~CppFrames() { --e_.cppFrames_; }
#else
  explicit CppFrames(Engine&) {}
#endif
  CppFrames(const CppFrames&) = delete;
  CppFrames& operator=(const CppFrames&) = delete;

#if QN_ASSERTS_ON
 private:
  Engine& e_;
#endif
};

class CollectorPause {
 public:
  CollectorPause(Engine& e, lua_State* L) : e_(e), L_(L), frames_(e) { Bridge::holdCollector(e, L); }
  explicit CollectorPause(lua_State* L) : CollectorPause(Bridge::engineOf(L), L) {}
  ~CollectorPause() { Bridge::releaseCollector(e_, L_); }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  Engine& e_;
  lua_State* L_;
  CppFrames frames_;
};

// A C function of ours: Body does all the C++ work and returns its result
// count; a failure is turned into the text to raise, and the Lua error is
// raised only here, after Body's frames (and their destructors) are gone.
// A template, so that Body is compiled into it: a call from Lua pays for
// one C++ frame, not a chain of them.
template <int (*Body)(Engine&, lua_State*)>
int guarded(Engine& e, lua_State* L) noexcept {
  CppFrames frames(e);
  std::exception_ptr error;
  if (!Bridge::usable(e)) return Bridge::failed(e, nullptr);
  try {
    return Body(e, L);
  } catch (...) {
    error = std::current_exception();
  }
  return Bridge::failed(e, error);
}

template <int (*Body)(Engine&, lua_State*)>
int cFunction(lua_State* L) {
  Engine& e = Bridge::engineOf(L);
  int n = guarded<Body>(e, L);  // its frames are gone here
  if (n < 0) return Bridge::raise(L, e);
  Bridge::payCollector(e, L);
  return n;
}

// One entry of the program into the engine: it holds the engine for the
// calling thread, records that thread so that block() can interrupt its
// waits, and restores the stack on the way out. Only the engine's own
// thread enters it. The script runs without the turn the calling thread
// held (see rt::Turn), which is taken back, as deep, on the way out.
class Engine::Entry {
 public:
  explicit Entry(Engine& e) : e_(e) {
    if (e.closing_) throw rt::Error(TERMINATED);
    if (std::this_thread::get_id() != e.home_) {
      if (e.blocked_) throw ThreadEnded();
      throw OtherThread();
    }
    keep_ = e.shared_from_this();
    if (!e.useMutex_.try_lock()) throw rt::Error("Lua engine is busy on another thread");
    if (e.depth_ == 0) {
      std::lock_guard lock(e.runMutex_);
      if (e.blocked_) {
        e.useMutex_.unlock();
        throw rt::Error(TERMINATED);
      }
      e.runner_ = sys::thread::Thread::current();
      e.offMain_ = !rt::isMainThread();
      if (e.watchdog_) e.nextWatch_ = Clock::now() + e.watchAfter_;
    } else if (e.blocked_) {
      e.useMutex_.unlock();
      throw rt::Error(TERMINATED);
    }
    ++e.depth_;
    top_ = lua_gettop(e.L_);
    e.drainReleasedFunctions();
    sharedAtStart_ = rt::objectsShared.load(std::memory_order_acquire);
    if (e.offMain_) rt::shareObjects();
    if (entries < MAX_LEVELS) engineAt[entries] = &e;
    ++entries;
    turn_ = rt::Turn::releaseAll();
    // The script's own calls and what they make are its thread's business,
    // whatever the C++ code that called it was doing.
    released_ = std::exchange(rt::turn_detail::released, 0);
    alone_ = std::exchange(rt::turn_detail::alone, nullptr);
    ++rt::turn_detail::scripts;
  }
  ~Entry() {
    lua_settop(e_.L_, top_);
    if (--e_.depth_ == 0) {
      Callbacks dropped;
      {
        std::lock_guard lock(e_.runMutex_);
        e_.runner_.reset();
        if (e_.interruptedRunner_) {
          e_.interruptedRunner_ = false;
          sys::thread::Thread::clearInterrupt();
        }
        if (e_.blocked_) dropped = std::move(e_.callbacks_);
      }
    }
    e_.useMutex_.unlock();
    takeTurnBack();
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  // Entries of the calling thread under way, into any engine.
  static std::size_t entriesHere() { return entries; }
  // At the end of a call from a script (Bridge::payCollector): where the
  // call began before objects were shared and became shared in a call back
  // into a script, it went on in the turn; that ends with it.
  static void payTurnOwed();

  static constexpr std::size_t MAX_LEVELS = 64;

 private:
  // The turn as the calling code held it. Where objects became shared while
  // the script ran and this entry is a call back from the program inside a
  // call from a script (a listener, a callback), the C++ code it returns to
  // began without the turn: it goes on in the turn until that call ends
  // (payTurnOwed). Where it is a call that ran alone, it goes on in the turn
  // too: the script may have handed what the call works on to another
  // thread.
  void takeTurnBack() {
    --rt::turn_detail::scripts;
    rt::turn_detail::released = released_;
    rt::turn_detail::alone = alone_;
    unsigned want = turn_;
    const std::size_t level = --entries;
    const bool shared = rt::objectsShared.load(std::memory_order_acquire);
    if (level == 0) {
      owedLevels = 0;
    } else if (level < MAX_LEVELS) {
      const std::uint64_t bit = std::uint64_t(1) << level;
      owedLevels &= bit | (bit - 1);  // what frames inside this entry owed went with them
      if (!sharedAtStart_ && shared && !(owedLevels & bit)) {
        owedLevels |= bit;
        ++want;
        Bridge::oweTurn(*engineAt[level - 1]);
      }
    }
    if (alone_ && shared && !alone_->inTurn) {
      alone_->inTurn = true;
      ++want;
    }
    rt::Turn::setDepth(want);
  }

  static thread_local std::size_t entries;
  // Bit n: the call from a script at n entries keeps a take of the turn
  // for itself (see takeTurnBack).
  static thread_local std::uint64_t owedLevels;
  static thread_local Engine* engineAt[MAX_LEVELS];  // the engine of each entry under way

  Engine& e_;
  std::shared_ptr<rt::Object> keep_;  // the engine outlives every call into it
  int top_ = 0;
  rt::StaticJournal::Recording recording_;  // statics the script sets are put back when its session ends
  unsigned turn_ = 0;
  unsigned released_ = 0;
  rt::turn_detail::Alone* alone_ = nullptr;
  bool sharedAtStart_ = false;
};

inline constexpr std::size_t MEMORY_MARGIN = 1 << 20;  // what a limited engine may still take past its bound
inline constexpr int HOOK_INTERVAL = 1000;  // instructions between checks for a block
inline constexpr unsigned WATCH_TICKS = 4;  // hook calls between readings of the clock
inline constexpr std::chrono::milliseconds WATCH_REPEAT{20};  // between two questions to the watchdog

// Runs work(L) inside lua_pcall. work must keep no object with a destructor
// alive across a Lua call that can raise: the Lua error leaves its frame by
// longjmp. C++ exceptions from work are caught inside and rethrown here,
// after Lua has unwound; the text of a Lua error is returned.
template <class F>
std::optional<std::string> Engine::protect(F&& work) {
  struct Context {
    std::remove_reference_t<F>* work;
    std::exception_ptr error;
  };
  struct Runner {
    static void run(Context* c, lua_State* L) {
      try {
        (*c->work)(L);
      } catch (...) {
        c->error = std::current_exception();
      }
    }
    static int body(lua_State* L) {
      auto* c = static_cast<Context*>(lua_touserdata(L, 1));
      lua_remove(L, 1);
      run(c, L);
      if (!c->error) Bridge::payCollector(Bridge::engineOf(L), L);
      return 0;
    }
  };
  Context context{&work, nullptr};
  lua_State* L = L_;
  lua_pushcfunction(L, &Bridge::messageText);
  int handler = lua_gettop(L);
  lua_pushcfunction(L, &Runner::body);
  lua_pushlightuserdata(L, &context);
#if QN_ASSERTS_ON
  int outerFrames = cppFrames_;  // an error inside stops at this pcall
  cppFrames_ = 0;
  int status = lua_pcall(L, 1, 0, handler);
  cppFrames_ = outerFrames;
#else
  int status = lua_pcall(L, 1, 0, handler);
#endif
  if (int raised = std::exchange(raisedId_, 0)) lastRaised_ = std::make_shared<FunctionRef>(weak_from_this(), raised);
  if (context.error) std::rethrow_exception(context.error);
  if (status != LUA_OK) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message = text ? std::string(text, length) : std::string("(error object is not a string)");
    lua_settop(L, handler - 1);
    return message;
  }
  lua_settop(L, handler - 1);
  return std::nullopt;
}

}  // namespace native::lua
