/*
 * Keeps the shading methods of a pass together with their records and reports when the program has
 * to be rebuilt. One shared listener is attached to a method on entry and detached when the method
 * is replaced or removed or the set-up goes; it answers a method's event by dispatching the
 * set-up's own. Slot setters detach the old method, may copy its settings into the new one, and
 * give the new one a fresh record. Effects live in an ordered list instead, which exists from
 * construction until dispose.
 */
#include "q3d/materials/methods/ShaderMethodSetup.h"

#include <algorithm>

#include "q3d/events/ShadingMethodEvent.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

using events::ShadingMethodEvent;

// The listener has to exist before the first listen call, which attaches it. The shadow and colour
// transform slots start empty, so a new set-up holds four methods and no effects.
ShaderMethodSetup::ShaderMethodSetup() {
  _methods = std::make_unique<std::vector<MethodVOSetPtr>>();
  _onShaderInvalidated = makeListener([this](ShadingMethodEvent&) { invalidateShaderProgram(); });
  _normalMethod = std::make_shared<BasicNormalMethod>();
  _ambientMethod = std::make_shared<BasicAmbientMethod>();
  _diffuseMethod = std::make_shared<BasicDiffuseMethod>();
  _specularMethod = std::make_shared<BasicSpecularMethod>();
  listen(_normalMethod);
  listen(_diffuseMethod);
  listen(_specularMethod);
  listen(_ambientMethod);
  _normalMethodVO = _normalMethod->createMethodVO();
  _ambientMethodVO = _ambientMethod->createMethodVO();
  _diffuseMethodVO = _diffuseMethod->createMethodVO();
  _specularMethodVO = _specularMethod->createMethodVO();
}

ShaderMethodSetup::~ShaderMethodSetup() {
  // The listener points back here: no method may keep it beyond this set-up.
  for (const ShadingMethodBasePtr& m : std::initializer_list<ShadingMethodBasePtr>{
           _normalMethod, _diffuseMethod, _shadowMethod, _ambientMethod, _specularMethod, _colorTransformMethod})
    unlisten(m);
  // Null after dispose, which may have run before this.
  if (_methods)
    for (const auto& set : *_methods)
      if (set) unlisten(set->method);
}

// A null method is the null-reference error here, so the slot setters test for null first;
// unlisten accepts null and can be given an empty slot.
void ShaderMethodSetup::listen(const ShadingMethodBasePtr& method) {
  rt::deref(method).addEventListener(ShadingMethodEvent::SHADER_INVALIDATED, _onShaderInvalidated);
}

void ShaderMethodSetup::unlisten(const ShadingMethodBasePtr& method) {
  if (method) method->removeEventListener(ShadingMethodEvent::SHADER_INVALIDATED, _onShaderInvalidated);
}

void ShaderMethodSetup::invalidateShaderProgram() {
  dispatchEvent(std::make_shared<ShadingMethodEvent>(ShadingMethodEvent::SHADER_INVALIDATED));
}

// The old method must still be in the slot when copyFrom runs, so the slot is overwritten
// afterwards. A null value empties the slot without dispatching an event. Setting the method
// already held still gives it a new record and dispatches.
BasicNormalMethodPtr ShaderMethodSetup::set_normalMethod(const BasicNormalMethodPtr& value) {
  if (_normalMethod) unlisten(_normalMethod);
  if (value) {
    if (_normalMethod) value->copyFrom(_normalMethod);
    _normalMethodVO = value->createMethodVO();
    listen(value);
  }
  _normalMethod = value;
  if (value) invalidateShaderProgram();
  return value;
}

// Same rules as the normal slot: settings are carried over before the old method is replaced, and
// null dispatches nothing.
BasicAmbientMethodPtr ShaderMethodSetup::set_ambientMethod(const BasicAmbientMethodPtr& value) {
  if (_ambientMethod) unlisten(_ambientMethod);
  if (value) {
    if (_ambientMethod) value->copyFrom(_ambientMethod);
    listen(value);
    _ambientMethodVO = value->createMethodVO();
  }
  _ambientMethod = value;
  if (value) invalidateShaderProgram();
  return value;
}

BasicDiffuseMethodPtr ShaderMethodSetup::set_diffuseMethod(const BasicDiffuseMethodPtr& value) {
  if (_diffuseMethod) unlisten(_diffuseMethod);
  if (value) {
    if (_diffuseMethod) value->copyFrom(_diffuseMethod);
    listen(value);
    _diffuseMethodVO = value->createMethodVO();
  }
  _diffuseMethod = value;
  if (value) invalidateShaderProgram();
  return value;
}

// No settings are copied from the old shadow method. Null drops the record too and still
// dispatches, because a program without the shadow method is a different one.
ShadowMapMethodBasePtr ShaderMethodSetup::set_shadowMethod(const ShadowMapMethodBasePtr& value) {
  if (_shadowMethod) unlisten(_shadowMethod);
  _shadowMethod = value;
  if (value) {
    listen(value);
    _shadowMethodVO = value->createMethodVO();
  } else {
    _shadowMethodVO = nullptr;
  }
  invalidateShaderProgram();
  return value;
}

// Copies settings like the diffuse slot but treats null like the shadow slot: the record goes and
// the event is dispatched.
BasicSpecularMethodPtr ShaderMethodSetup::set_specularMethod(const BasicSpecularMethodPtr& value) {
  if (_specularMethod) {
    unlisten(_specularMethod);
    if (value) value->copyFrom(_specularMethod);
  }
  _specularMethod = value;
  if (value) {
    listen(value);
    _specularMethodVO = value->createMethodVO();
  } else {
    _specularMethodVO = nullptr;
  }
  invalidateShaderProgram();
  return value;
}

ColorTransformMethodPtr ShaderMethodSetup::set_colorTransformMethod(const ColorTransformMethodPtr& value) {
  // Setting the same method again keeps its record and listener.
  if (value == _colorTransformMethod) return value;
  if (_colorTransformMethod) unlisten(_colorTransformMethod);
  // Only gaining or losing a colour transform changes the program.
  if (!_colorTransformMethod || !value) invalidateShaderProgram();
  // Assigned only after the test above, which needs the previous slot value to tell gaining a
  // method from replacing one.
  _colorTransformMethod = value;
  if (value) {
    listen(value);
    _colorTransformMethodVO = value->createMethodVO();
  } else {
    _colorTransformMethodVO = nullptr;
  }
  return value;
}

// Refers to the live list: adding or removing effects can invalidate its iterators, and dispose
// destroys it.
const std::vector<MethodVOSetPtr>& ShaderMethodSetup::methods() const { return rt::deref(_methods); }

void ShaderMethodSetup::addMethod(const EffectMethodBasePtr& method) { addMethodAt(method, get_numMethods()); }

// A negative index counts from the end and the result is clamped: with three effects, −1 inserts
// before the last, −5 at the front and 9 at the end.
void ShaderMethodSetup::addMethodAt(const EffectMethodBasePtr& method, int index) {
  auto& list = rt::deref(_methods);
  auto set = std::make_shared<MethodVOSet>(method);
  int n = static_cast<int>(list.size());
  if (index < 0) index = std::max(0, index + n);
  if (index > n) index = n;
  list.insert(list.begin() + index, set);
  listen(method);
  invalidateShaderProgram();
}

// Compares pointers, not settings, and returns the first match in list order; null means not in
// the list.
MethodVOSetPtr ShaderMethodSetup::getMethodSetForMethod(const EffectMethodBasePtr& method) const {
  for (const auto& set : rt::deref(_methods))
    if (set->method == method) return set;
  return nullptr;
}

bool ShaderMethodSetup::hasMethod(const EffectMethodBasePtr& method) const { return getMethodSetForMethod(method) != nullptr; }

// Past the end answers null, but a negative index is the null-reference error; it does not count
// from the end as in addMethodAt.
EffectMethodBasePtr ShaderMethodSetup::getMethodAt(int index) const {
  const auto& list = rt::deref(_methods);
  if (index < 0) rt::throwNullReference();
  if (static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(index)]->method;
}

int ShaderMethodSetup::get_numMethods() const { return static_cast<int>(rt::deref(_methods).size()); }

// An unknown method changes nothing and dispatches nothing. The find cannot miss, since the set
// came from this same list, and the local pointer keeps the set alive through unlisten, even if
// `method` refers to the pointer inside it.
void ShaderMethodSetup::removeMethod(const EffectMethodBasePtr& method) {
  auto& list = rt::deref(_methods);
  auto set = getMethodSetForMethod(method);
  if (!set) return;
  list.erase(std::find(list.begin(), list.end(), set));
  unlisten(method);
  invalidateShaderProgram();
}

void ShaderMethodSetup::clearListeners(const ShadingMethodBasePtr& method) { unlisten(method); }

// Detaches from the slots and the effects but destroys only the list; the slots keep their
// methods.
void ShaderMethodSetup::dispose() {
  clearListeners(_normalMethod);
  clearListeners(_diffuseMethod);
  clearListeners(_shadowMethod);
  clearListeners(_ambientMethod);
  clearListeners(_specularMethod);
  // The colour transform is listened to like the others: let it go too.
  clearListeners(_colorTransformMethod);
  for (const auto& set : rt::deref(_methods)) clearListeners(set->method);
  _methods.reset();
}

QN_REGISTER_CLASS(ShaderMethodSetup, "q3d.materials.methods.ShaderMethodSetup", nme::events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using S = ShaderMethodSetup;
  c.ctor<>();
  c.prop("normalMethod", &S::get_normalMethod, &S::set_normalMethod);
  c.prop("ambientMethod", &S::get_ambientMethod, &S::set_ambientMethod);
  c.prop("shadowMethod", &S::get_shadowMethod, &S::set_shadowMethod);
  c.prop("diffuseMethod", &S::get_diffuseMethod, &S::set_diffuseMethod);
  c.prop("specularMethod", &S::get_specularMethod, &S::set_specularMethod);
  c.prop("colorTransformMethod", &S::get_colorTransformMethod, &S::set_colorTransformMethod);
  c.prop("numMethods", &S::get_numMethods);
  c.method("invalidateShaderProgram", &S::invalidateShaderProgram);
  c.method("addMethod", &S::addMethod);
  c.method("addMethodAt", &S::addMethodAt);
  c.method("hasMethod", &S::hasMethod);
  c.method("getMethodSetForMethod", &S::getMethodSetForMethod);
  c.method("getMethodAt", &S::getMethodAt);
  c.method("removeMethod", &S::removeMethod);
  c.method("clearListeners", &S::clearListeners);
  c.method("dispose", &S::dispose);
  c.field("_normalMethodVO", &S::_normalMethodVO);
  c.field("_ambientMethodVO", &S::_ambientMethodVO);
  c.field("_shadowMethodVO", &S::_shadowMethodVO);
  c.field("_diffuseMethodVO", &S::_diffuseMethodVO);
  c.field("_specularMethodVO", &S::_specularMethodVO);
  c.field("_colorTransformMethodVO", &S::_colorTransformMethodVO);
  // Bound with a getter alone, so replacing a method by name goes through the setters above, with
  // their listener and record steps.
  c.prop("_ambientMethod", [](const ShaderMethodSetup* o) -> const auto& { return o->_ambientMethod; });
  c.prop("_colorTransformMethod", [](const ShaderMethodSetup* o) -> const auto& { return o->_colorTransformMethod; });
  c.prop("_diffuseMethod", [](const ShaderMethodSetup* o) -> const auto& { return o->_diffuseMethod; });
  c.prop("_normalMethod", [](const ShaderMethodSetup* o) -> const auto& { return o->_normalMethod; });
  c.prop("_shadowMethod", [](const ShaderMethodSetup* o) -> const auto& { return o->_shadowMethod; });
  c.prop("_specularMethod", [](const ShaderMethodSetup* o) -> const auto& { return o->_specularMethod; });
  // Answers null after dispose, where methods() would raise the null-reference error.
  c.propFn("_methods", [](rt::Object* o) -> rt::Dynamic {
    const auto& methods = static_cast<ShaderMethodSetup*>(o)->_methods;
    return methods ? rt::Conv<std::vector<MethodVOSetPtr>>::to(*methods) : rt::Dynamic();
  });
}

}  // namespace q3d::materials::methods
