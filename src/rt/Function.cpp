#include "rt/Function.h"

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/MainThread.h"

namespace rt {

Function::Function(ObjectPtr receiver, const Member* method)
    : arity_(method->arity), receiver_(std::move(receiver)), method_(method) {}

Dynamic Function::call(DynamicArgs args) const {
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
