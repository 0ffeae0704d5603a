#include "rt/Function.h"

#include "rt/Turn.h"

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/MainThread.h"

namespace rt {

// A bound method is its receiver's: it changes nothing of its own, and
// reaches no more than its receiver does.
Function::Function(ObjectPtr receiver, const Member* method)
    : arity_(method->arity), receiver_(std::move(receiver)), method_(method) {
  if (!receiver_ || receiver_->owner() != SHARED) ownedByMaker();
}

void Function::references(References& out) const {
  if (receiver_) out.push_back(receiver_.get());
}

Dynamic Function::call(DynamicArgs args) const {
  // A call that runs alone goes on in the turn from a function it is
  // handed: the function may reach anything (a script's function is called
  // without the turn all the same, and its call returns to the turn).
  goOnInTurn();
  return invoke(args);
}

Dynamic Function::invoke(DynamicArgs args) const {
  if (method_) return method_->invoke(receiver_.get(), args);
  if (!fn_) throwNullReference();
  return fn_(args);
}

bool Function::sameAs(const Function& other) const {
  if (this == &other) return true;
  return method_ && method_ == other.method_ && receiver_ == other.receiver_;
}

Dynamic makeFunction(Function::Fn fn, int arity) {
  return Dynamic::fromObject(std::make_shared<Function>(std::move(fn), arity));
}

const ScriptHome* scriptHomeOf(const Dynamic& fn) {
  const Function* f = fn.asFunction();
  return f ? f->scriptHome() : nullptr;
}

void refuseOffMainCallback(const Dynamic& fn, std::string_view caller) {
  const ScriptHome* home = scriptHomeOf(fn);
  if (!home) return;
  if (home->ended()) throw Error(SCRIPT_FUNCTION_ENDED);
  if (home->thread() != mainThreadId())
    throw Error("This Lua function belongs to the script of another thread: " + std::string(caller) +
                " run on the main thread, where it cannot be called");
}

QN_REGISTER_CLASS(Function, "Function", Object) {}

}  // namespace rt
