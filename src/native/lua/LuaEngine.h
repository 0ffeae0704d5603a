#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Object.h"

struct lua_State;

namespace rt {
struct Member;
}

namespace sys::thread {
class Thread;
}

namespace native::lua {

struct Bridge;
class CppFrames;
class FunctionRef;
class SmallBlocks;

// A table of the context whose fields are made the first time a script
// reads one: a session mostly reads a few of the tables its context offers,
// and pushing them all costs more than many a script. Iterating the table,
// reading it raw, reading or replacing its metatable, or handing it to the
// program makes every field first, so what a script can see is the whole
// table. Once all are made the table is a plain one.
class LazyFields : public rt::Object {
 public:
  struct Field {
    std::string name;
    std::function<rt::Dynamic()> make;  // runs on the engine's thread, at most once
  };
  explicit LazyFields(std::vector<Field> fields) : fields(std::move(fields)), made(this->fields.size(), false) {}
  std::vector<Field> fields;
  std::vector<bool> made;
};

// The error of a Lua function the program called from inside a call of the
// same engine: it belongs to that call's caller, not to the session.
// A value raised there that is no text (a table, say) goes on as itself:
// the engine keeps it until the caller's call raises it again.
class CallbackError : public rt::Error {
 public:
  using rt::Error::Error;
  CallbackError(const std::string& text, std::shared_ptr<FunctionRef> raised)
      : rt::Error(text), raised(std::move(raised)) {}
  std::shared_ptr<FunctionRef> raised;  // where the value is kept, or null for a text
};

// An engine is entered only by the thread that made it: a script's
// function called on another thread (a worker calling a main script's
// listener it was sent, a callback run on a server's thread) raises this,
// to the code that called it.
class OtherThread : public rt::Error {
 public:
  OtherThread();

 protected:
  explicit OtherThread(const char* text) : rt::Error(text) {}
};

// The same once the function's script has ended (its engine stopped or
// gone): the call cannot run anywhere any more.
class ThreadEnded : public OtherThread {
 public:
  ThreadEnded();
};

// One Lua 5.2 engine, the opaque handle of the "luaLib" primitives.
//
// The program enters Lua only through protected calls, and Lua reaches the
// program only through C functions that finish all C++ work (destructors
// included) before they raise a Lua error, so neither a Lua error nor a C++
// exception ever unwinds through the other side's frames.
//
// Only the thread that made an engine may use it; a call from another
// thread raises OtherThread. block() may be called from any thread at any
// time.
class Engine : public rt::Object {
  struct Private {};

 public:
  struct Callbacks {
    rt::Dynamic hostCallback;  // (reference) -> the program function standing for a Lua function
    rt::Dynamic relay;         // (failure) -> told when a program function called from Lua failed
    rt::Dynamic errorHandler;  // (text) -> told of a Lua error that ended a chunk or a call
    rt::Dynamic equals;        // (a, b) -> Bool: equality of program values seen from Lua
  };

  Engine(Private, Callbacks callbacks);
  ~Engine() override;
  static std::shared_ptr<Engine> create(Callbacks callbacks);
  // The engine a handle holds; anything else raises "Invalid Lua engine".
  static std::shared_ptr<Engine> of(const rt::Dynamic& handle);

  // A Lua error ends the chunk or call: its text goes to the error handler
  // and the result is null (without an error handler the text is raised).
  // A call made while a call of this engine runs (a script's function that
  // the program calls while the script waits for it) raises a CallbackError
  // with the text instead: the program hands it back to the waiting script.
  // On a blocked engine every one of these raises "terminated" at once.
  void openLibraries(const std::vector<std::string>& names);
  // A value that is a LazyFields becomes a table whose fields are made on
  // first use.
  void loadContext(const rt::Dynamic& vars);
  rt::Dynamic execute(std::string_view text, const rt::Dynamic& chunkName);
  rt::Dynamic callGlobal(std::string_view name, const rt::Dynamic& args);
  rt::Dynamic callReference(const rt::Dynamic& reference, const rt::Dynamic& args);
  void compile(const std::vector<std::string>& argv);

  // Stops Lua code of this engine soon, for good; a blocking wait of the
  // thread running it is interrupted.
  void block();
  bool isBlocked() const { return blocked_.load(); }

  // Lua code that keeps running without returning to the program: once one
  // entry from the program (a chunk or a call) has run for `after`, `stop`
  // is asked every few milliseconds, on the thread running the code,
  // whether to end it. When it answers true the engine is blocked (see
  // block()) and the code ends with the error "terminated". `stop` must not
  // enter this engine; an exception from it counts as false. Set it before
  // any Lua code runs; null removes it.
  void setWatchdog(std::chrono::milliseconds after, std::function<bool()> stop);

  // Bounds the memory the engine's Lua values hold (0: no bound). Once an
  // allocation takes it past bytes the engine is blocked, so the code ends
  // with "terminated" at its next instruction; a single request far beyond
  // the bound is refused outright (Lua's "not enough memory").
  void setMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }
  // Marks every live engine once objects become shared between threads.
  static void objectsNowShared();
  // Engines alive (made and not yet closed), on every thread.
  static std::size_t liveCount();
  bool memoryLimitReached() const { return memoryLimitReached_.load(); }

  // The Lua code that called the failing program function sees this error
  // once the program's frames are gone. Outside such a call it is reported
  // like any other Lua error.
  void raiseError(std::string message);

  static std::string version();

 private:
  friend struct Bridge;
  friend class CppFrames;
  friend class FunctionRef;
  class Entry;

  // Runs work in protected mode; returns the text of a Lua error, if any.
  template <class F>
  std::optional<std::string> protect(F&& work);
  template <class F>
  rt::Dynamic callLua(F&& pushFunction, const rt::Dynamic& args);
  void failWithLuaError(const std::string& text);
  void reportError(const std::optional<std::string>& text);
  void drainReleasedFunctions();
  void releaseFunction(int id);

  lua_State* L_ = nullptr;
  Callbacks callbacks_;
  std::atomic<bool> blocked_{false};
  bool closing_ = false;
  // Set, for good, once the engine is blocked or closing or objects are
  // shared between threads: a call from Lua then takes the way that looks
  // at each, else the short one.
  std::atomic<bool> attention_{false};
  void needAttention() { attention_.store(true, std::memory_order_relaxed); }

  const std::thread::id home_ = std::this_thread::get_id();  // the thread that made it
  std::recursive_mutex useMutex_;  // held while the program is in Lua
  int depth_ = 0;                  // nested entries of the using thread
  bool offMain_ = false;           // the using thread is not the main one
  std::mutex runMutex_;            // guards runner_ against block() from other threads
  std::shared_ptr<sys::thread::Thread> runner_;
  bool interruptedRunner_ = false;

  // See setWatchdog; only the thread using the engine reads these.
  using Clock = std::chrono::steady_clock;
  std::function<bool()> watchdog_;
  Clock::duration watchAfter_{};
  Clock::time_point nextWatch_{};  // no question before this
  unsigned watchTicks_ = 0;        // hook calls, the clock is read on some
  bool watchdogSaysStop();

  // A failed program function: the message that the C side raises in Lua,
  // or the value, where it failed with a CallbackError that kept one; and
  // whether the calling line's position goes before a message (the
  // program's own words do; an error of Lua code passing back does not).
  std::string hostError_;
  bool hostErrorAtCaller_ = false;
  std::shared_ptr<FunctionRef> hostRaised_;
  // The value a Lua error raised, where it was no text: kept by the message
  // handler under a reference id, for the failed call to take.
  int raisedId_ = 0;
  std::shared_ptr<FunctionRef> lastRaised_;
  int relayDepth_ = 0;
  std::optional<std::string> pendingError_;  // set by raiseError while the relay runs

  // The collector's hold (see CollectorPause) and the memory Lua holds,
  // counted by the allocator.
  std::size_t allocated_ = 0;
  std::unique_ptr<SmallBlocks> blocks_;  // Lua's small blocks; outlives lua_close
  // The collector waits while the engine is set up (libraries, context):
  // nothing made then is garbage yet. It starts with the first Lua code.
  bool collectorStarted_ = false;
  std::size_t memoryLimit_ = 0;
  std::atomic<bool> memoryLimitReached_{false};
  int collectorHolds_ = 0;         // nested holds
  bool collectorStopped_ = false;  // the outer hold stopped the running collector
  std::size_t heldFrom_ = 0;       // allocated_ when it did
  std::size_t owedCollector_ = 0;  // bytes taken while held, not paid yet
  int cppFrames_ = 0;              // see CppFrames
  // The box behind the closure Lua called last, found sound then (a full
  // userdata of ours): a call through the same closure again needs only its
  // address. The allocator clears it when the box's block is given back, so
  // it always names a live box.
  const void* checkedBox_ = nullptr;
  rt::Dynamic deferred_;  // see Bridge::deferred
  bool foreignInTables_ = false;  // see Bridge::foreignInTables

  // Program values of short texts read from Lua lately: a script passing the
  // same names and keys again and again gets one value each time, not a new
  // block. A slot is hit only by the same text.
  struct RecentText {
    const char* data = nullptr;  // where Lua held the text: a hint, checked by content
    const std::string* text = nullptr;  // value's own text
    rt::Dynamic value;
  };
  std::array<RecentText, 32> recentTexts_;

  // Instance members found by name lately, by the class and where Lua holds
  // the name (it keeps one copy of each short text): a script reaching the
  // same members again and again finds them without hashing their names. A
  // slot is hit only by the same class and text. Class records live as long
  // as the program.
  struct RecentMember {
    const rt::ClassInfo* owner = nullptr;
    const char* name = nullptr;  // a hint, checked by content
    const rt::Member* member = nullptr;
  };
  std::array<RecentMember, 64> recentMembers_;

  // Lua functions handed to the program, by reference id.
  int nextFunctionId_ = 0;
  std::unordered_map<int, std::weak_ptr<rt::Object>> liveFunctions_;
  std::mutex releasedMutex_;
  std::vector<int> releasedFunctions_;
};

}  // namespace native::lua
