/*
 * Builds the text of a register operand once, at construction, so that joining program text only
 * copies a finished string.
 */
#include "q3d/materials/compilation/ShaderRegisterElement.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

const std::vector<std::string> ShaderRegisterElement::COMPONENTS = {"x", "y", "z", "w"};

// ("vt", 0, -1) gives "vt0", ("vt", 0, 2) gives "vt0.z" and ("oc", -1, -1) gives "oc".
ShaderRegisterElement::ShaderRegisterElement(std::string regName, int index, int component)
    : _regName(std::move(regName)), _index(index), _component(component) {
  _toStr = _regName;
  if (_index >= 0) _toStr += std::to_string(_index);
  if (_component >= 0) {
    _toStr += ".";
    // The mask keeps the lookup inside the four names: component 5 becomes 1, which is "y".
    _toStr += COMPONENTS[static_cast<std::size_t>(_component & 3)];
  }
}

// The reference points into the element, so it is good only while the element lives.
const std::string& registerText(const ShaderRegisterElementPtr& r) { return rt::deref(r).text(); }

QN_REGISTER_CLASS(ShaderRegisterElement, "q3d.materials.compilation.ShaderRegisterElement", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, int, int>(rt::declared);
  // Shared by every pool of the same name and size: read-only by name.
  c.prop("_regName", &ShaderRegisterElement::get_regName);
  c.prop("_index", &ShaderRegisterElement::get_index);
  c.prop("_toStr", &ShaderRegisterElement::text);
  c.prop("_component", &ShaderRegisterElement::get_component);
  c.prop("regName", &ShaderRegisterElement::get_regName);
  c.prop("index", &ShaderRegisterElement::get_index);
  c.method("get_regName", &ShaderRegisterElement::get_regName);
  c.method("get_index", &ShaderRegisterElement::get_index);
  c.method("toString", &ShaderRegisterElement::toString);
  c.staticField("COMPONENTS", &ShaderRegisterElement::COMPONENTS);
}

}  // namespace q3d::materials::compilation
