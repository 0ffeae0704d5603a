/*
 * Hands out shader registers by scanning usage counts upward from index 0. The register elements
 * are built once per name and count in two static maps and shared by the pools that ask for that
 * pair, while the counts belong to each pool. Whole registers and their four components are
 * counted apart, and a request checks both sides, so a register in use one way is not handed out
 * the other way. After dispose the counts are gone, and isRegisterUsed and countFor raise the
 * null-reference error until initRegisters runs again.
 */
#include "q3d/materials/compilation/RegisterPool.h"

#include <cassert>

#include "nme/errors/Error.h"
#include "q3d/utils/ArrayUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

std::map<std::string, std::vector<ShaderRegisterElementPtr>>& RegisterPool::regPool() {
  static std::map<std::string, std::vector<ShaderRegisterElementPtr>> pool;
  return pool;
}

std::map<std::string, RegisterPool::Components>& RegisterPool::regCompsPool() {
  static std::map<std::string, Components> pool;
  return pool;
}

// Never returns, which is why the request methods can end in this call without a return value.
void RegisterPool::overflow() { nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Register overflow!", 0)); }

RegisterPool::RegisterPool(std::string regName, int regCount, bool persistent)
    : _regName(std::move(regName)), _regCount(regCount), _persistent(persistent) {
  // Passes the member, since the parameter regName has already been moved from.
  initRegisters(_regName, _regCount);
}

std::string RegisterPool::_initPool(const std::string& regName, int regCount) {
  std::string key = regName + std::to_string(regCount);
  auto& pool = regPool();
  // A second pool of the same name and count reuses the elements, so registers can be compared by
  // pointer across such pools.
  if (pool.count(key)) return key;
  auto& vectors = pool[key];
  auto& comps = regCompsPool()[key];
  for (int i = 0; i < regCount; ++i) {
    vectors.push_back(std::make_shared<ShaderRegisterElement>(regName, i));
    for (int c = 0; c < 4; ++c) comps[static_cast<std::size_t>(c)].push_back(std::make_shared<ShaderRegisterElement>(regName, i, c));
  }
  return key;
}

void RegisterPool::initRegisters(const std::string& regName, int regCount) {
  std::string key = _initPool(regName, regCount);
  // Pointers into a std::map stay valid when other keys are added, so pools created later do not
  // disturb these.
  _vectorRegisters = &regPool()[key];
  _registerComponents = &regCompsPool()[key];
  q3d::utils::ArrayUtils::Prefill(_usedVectorCount, regCount, 0);
  for (auto& counts : _usedSingleCount) q3d::utils::ArrayUtils::Prefill(counts, regCount, 0);
  _disposed = false;
}

namespace {
// An index outside the list counts as unused, which fits countFor, where a list grows only when a
// count is needed there.
int countAt(const std::vector<int>& counts, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < counts.size() ? counts[static_cast<std::size_t>(index)] : 0;
}
}  // namespace

int RegisterPool::usageCount(int index, int component) const {
  return component < 0 ? countAt(_usedVectorCount, index) : countAt(_usedSingleCount[static_cast<std::size_t>(component & 3)], index);
}

bool RegisterPool::isRegisterUsed(int index) const {
  if (_disposed) rt::throwNullReference();
  // A register is taken if it is in use as a whole or through a single component, so one busy
  // component blocks the whole register.
  if (countAt(_usedVectorCount, index) != 0) return true;
  for (const auto& counts : _usedSingleCount)
    if (countAt(counts, index) != 0) return true;
  return false;
}

ShaderRegisterElementPtr RegisterPool::requestFreeVectorReg() {
  for (int i = 0; i < _regCount; ++i) {
    if (isRegisterUsed(i)) continue;
    // Without this mark a non-persistent pool returns the same register again until the caller
    // adds a usage.
    if (_persistent) _usedVectorCount[static_cast<std::size_t>(i)]++;
    return (*_vectorRegisters)[static_cast<std::size_t>(i)];
  }
  overflow();
}

std::vector<ShaderRegisterElementPtr> RegisterPool::requestFreeVectorRegRun(int count) {
  // Tries each start in turn. With 8 registers, register 2 in use and count 3, the starts 0, 1 and
  // 2 all meet register 2, so the run is 3, 4, 5.
  for (int first = 0; first + count <= _regCount; ++first) {
    bool free = true;
    for (int i = first; i < first + count && free; ++i) free = !isRegisterUsed(i);
    if (!free) continue;
    std::vector<ShaderRegisterElementPtr> run;
    for (int i = first; i < first + count; ++i) {
      if (_persistent) _usedVectorCount[static_cast<std::size_t>(i)]++;
      run.push_back((*_vectorRegisters)[static_cast<std::size_t>(i)]);
    }
    return run;
  }
  // A count above _regCount never enters the loop, so isRegisterUsed has not yet checked for a
  // disposed pool.
  if (_disposed) rt::throwNullReference();
  overflow();
}

ShaderRegisterElementPtr RegisterPool::requestFreeRegComponent() {
  if (_disposed) rt::throwNullReference();
  for (int i = 0; i < _regCount; ++i) {
    // Components in use do not rule a register out here: with only component 0 of register 0
    // taken, the next request gets component 1 of the same register.
    if (countAt(_usedVectorCount, i) != 0) continue;
    for (std::size_t c = 0; c < 4; ++c) {
      if (countAt(_usedSingleCount[c], i) != 0) continue;
      if (_persistent) _usedSingleCount[c][static_cast<std::size_t>(i)]++;
      return (*_registerComponents)[c][static_cast<std::size_t>(i)];
    }
  }
  overflow();
}

// The reference points into a vector that a later call may resize, so use it at once and do not
// keep it.
int& RegisterPool::countFor(const ShaderRegisterElement& reg) {
  if (_disposed) rt::throwNullReference();
  int index = reg.get_index();
  if (index < 0) rt::throwNullReference();  // the output registers are no pool's
  auto& counts = reg.get_component() < 0 ? _usedVectorCount : _usedSingleCount[static_cast<std::size_t>(reg.get_component() & 3)];
  if (counts.size() < static_cast<std::size_t>(index) + 1) counts.resize(static_cast<std::size_t>(index) + 1, 0);
  return counts[static_cast<std::size_t>(index)];
}

void RegisterPool::addUsage(const ShaderRegisterElementPtr& reg, int usageCount) { countFor(rt::deref(reg)) += usageCount; }

void RegisterPool::removeUsage(const ShaderRegisterElementPtr& reg) {
  int& count = countFor(rt::deref(reg));
  assert(count > 0 && "a register usage released more often than it was added");
  if (count > 0) --count;
}

bool RegisterPool::hasRegisteredRegs() const {
  for (int i = 0; i < _regCount; ++i)
    if (isRegisterUsed(i)) return true;
  return false;
}

void RegisterPool::dispose() {
  // Only the pointers are dropped; the elements stay in the static maps for other pools.
  _vectorRegisters = nullptr;
  _registerComponents = nullptr;
  for (auto& counts : _usedSingleCount) counts.clear();
  _usedVectorCount.clear();
  _disposed = true;
}

QN_REGISTER_CLASS(RegisterPool, "q3d.materials.compilation.RegisterPool", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string, int, bool>(rt::declared);
  c.method("initRegisters", &RegisterPool::initRegisters);
  c.method("requestFreeVectorReg", &RegisterPool::requestFreeVectorReg);
  c.method("requestFreeRegComponent", &RegisterPool::requestFreeRegComponent);
  c.method("addUsage", &RegisterPool::addUsage);
  c.method("removeUsage", &RegisterPool::removeUsage);
  c.method("isRegisterUsed", &RegisterPool::isRegisterUsed);
  c.method("hasRegisteredRegs", &RegisterPool::hasRegisteredRegs);
  c.method("dispose", &RegisterPool::dispose);
  c.staticMethod("_initPool", &RegisterPool::_initPool);
  c.prop("_regName", &RegisterPool::get_regName);
  c.prop("_regCount", &RegisterPool::get_regCount);
  c.prop("_persistent", &RegisterPool::get_persistent);
}

}  // namespace q3d::materials::compilation
