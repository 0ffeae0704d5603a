#pragma once

#include <functional>
#include <memory>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {

struct Member;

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

 private:
  Fn fn_;
  int arity_ = -1;
  ObjectPtr receiver_;
  const Member* method_ = nullptr;
  const ClassInfo* makes_ = nullptr;

 protected:
  void references(References& out) const override;
};

// A function value over raw arguments.
Dynamic makeFunction(Function::Fn fn, int arity = -1);

}  // namespace rt
