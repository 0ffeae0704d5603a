#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "q3d/materials/compilation/ShaderRegisterElement.h"

namespace q3d::materials::compilation {

// The registers of one kind (one name, a fixed count): hands out the lowest
// free whole register or component and counts how often each is in use.
// A persistent pool counts every register it hands out; a non-persistent one
// leaves the marking to the caller (addUsage / removeUsage).
// Requests that find nothing free throw "Register overflow!" and change no count.
class RegisterPool : public rt::Object {
  QN_OBJECT(RegisterPool)
 public:
  RegisterPool(std::string regName, int regCount, bool persistent = true);

  void initRegisters(const std::string& regName, int regCount);
  ShaderRegisterElementPtr requestFreeVectorReg();
  ShaderRegisterElementPtr requestFreeRegComponent();
  // `count` consecutive free whole registers, the lowest such run; for
  // operands such as the rows of an m33 that must follow one another.
  std::vector<ShaderRegisterElementPtr> requestFreeVectorRegRun(int count);
  void addUsage(const ShaderRegisterElementPtr& reg, int usageCount);
  // A removal below zero is a caller's surplus: the count stays at 0 rather
  // than marking the register used for the rest of the program.
  void removeUsage(const ShaderRegisterElementPtr& reg);
  bool isRegisterUsed(int index) const;
  bool hasRegisteredRegs() const;
  void dispose();

  // Builds the shared elements of (name, count) once; returns the pool key.
  static std::string _initPool(const std::string& regName, int regCount);

  // The usage count of a whole register, or of component c (0..3) of it.
  int usageCount(int index, int component = -1) const;
  const std::string& get_regName() const { return _regName; }
  int get_regCount() const { return _regCount; }
  bool get_persistent() const { return _persistent; }

 private:
  using Components = std::array<std::vector<ShaderRegisterElementPtr>, 4>;
  static std::map<std::string, std::vector<ShaderRegisterElementPtr>>& regPool();
  static std::map<std::string, Components>& regCompsPool();
  [[noreturn]] static void overflow();
  int& countFor(const ShaderRegisterElement& reg);

  const std::vector<ShaderRegisterElementPtr>* _vectorRegisters = nullptr;
  const Components* _registerComponents = nullptr;
  std::string _regName;
  std::array<std::vector<int>, 4> _usedSingleCount;
  std::vector<int> _usedVectorCount;
  int _regCount;
  bool _persistent;
  bool _disposed = false;
};

using RegisterPoolPtr = std::shared_ptr<RegisterPool>;

}  // namespace q3d::materials::compilation
