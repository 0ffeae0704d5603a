#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

struct Member;

// What a script's engine tells of each of its functions that it hands to
// the program: only its script's thread may call it, and no thread once
// that script has ended.
class ScriptHome {
 public:
  virtual std::thread::id thread() const = 0;
  virtual bool ended() const = 0;

 protected:
  ~ScriptHome() = default;
};

// A function value: any arity, missing arguments arrive as null, extra ones
// are ignored by the callee. A bound method keeps its receiver and member so
// that two bindings of the same method to the same object compare equal.
class Function : public Object {
  QN_OBJECT(Function)
 public:
  using Fn = std::function<Dynamic(DynamicArgs)>;
  explicit Function(Fn fn, int arity = -1) : fn_(std::move(fn)), arity_(arity) {}
  Function(ObjectPtr receiver, const Member* method);
  Kind valueKind() const override { return Kind::Function; }
  std::string toString() const override { return "<function>"; }

  Dynamic call(DynamicArgs args) const;
  // The same, for a caller that has told already what the call may reach.
  Dynamic invoke(DynamicArgs args) const;
  int arity() const { return arity_; }
  const ObjectPtr& receiver() const { return receiver_; }
  const Member* method() const { return method_; }
  bool sameAs(const Function& other) const;
  // The class a constructor function makes, for callers that tell what a
  // call may reach (see Turn); null for other functions.
  const ClassInfo* makes() const { return makes_; }
  void setMakes(const ClassInfo* c) { makes_ = c; }
  // The script whose function this is; null for the program's own.
  const ScriptHome* scriptHome() const { return home_.get(); }
  // Set by the engine that makes it, before any other thread can reach it.
  void setScriptHome(std::shared_ptr<const ScriptHome> home) { home_ = std::move(home); }

 private:
  Fn fn_;
  int arity_ = -1;
  ObjectPtr receiver_;
  const Member* method_ = nullptr;
  const ClassInfo* makes_ = nullptr;
  std::shared_ptr<const ScriptHome> home_;

 protected:
  void references(References& out) const override;
};

// A function value over raw arguments.
Dynamic makeFunction(Function::Fn fn, int arity = -1);

// What a call of a script's function raises on another thread, and once
// its script has ended.
inline constexpr const char* SCRIPT_FUNCTION_ELSEWHERE =
    "This Lua function belongs to the script of another thread: it can only be called on that thread";
inline constexpr const char* SCRIPT_FUNCTION_ENDED =
    "This Lua function belongs to the script of another thread: the thread of this function has ended";

// The script of a function value, where it is a script's function.
const ScriptHome* scriptHomeOf(const Dynamic& fn);

// Refuses, when it is handed over, a function that the main loop is to call
// (a listener of what the loop dispatches, a callback it delivers) and that
// cannot run there: a function of another thread's script, or of a script
// that has ended. `caller` names who calls it ("the timer events of
// nme.utils.Timer").
void refuseOffMainCallback(const Dynamic& fn, std::string_view caller);

}  // namespace rt
