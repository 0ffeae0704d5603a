#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rt/Object.h"

namespace q3d::materials::compilation {

// One register operand of AGAL text: a whole register ("vt0") or one of
// its components ("vt0.x"); the output registers carry no number ("oc").
// Elements never change, so the pools of one name and size share them.
class ShaderRegisterElement : public rt::Object {
  QN_OBJECT(ShaderRegisterElement)
 public:
  static const std::vector<std::string> COMPONENTS;

  ShaderRegisterElement(std::string regName, int index, int component = -1);

  std::string toString() const override { return _toStr; }
  const std::string& text() const { return _toStr; }
  const std::string& get_regName() const { return _regName; }
  int get_index() const { return _index; }

  int get_component() const { return _component; }

 private:
  std::string _regName;
  int _index;
  std::string _toStr;
  int _component;
};

using ShaderRegisterElementPtr = std::shared_ptr<ShaderRegisterElement>;

// Program text is joined from literal pieces and register texts; a missing
// register is the null-reference error.
const std::string& registerText(const ShaderRegisterElementPtr& r);
inline std::string operator+(const std::string& s, const ShaderRegisterElementPtr& r) { return s + registerText(r); }
inline std::string operator+(const char* s, const ShaderRegisterElementPtr& r) { return s + registerText(r); }
inline std::string operator+(const ShaderRegisterElementPtr& r, const std::string& s) { return registerText(r) + s; }
inline std::string operator+(const ShaderRegisterElementPtr& r, const char* s) { return registerText(r) + s; }

}  // namespace q3d::materials::compilation
