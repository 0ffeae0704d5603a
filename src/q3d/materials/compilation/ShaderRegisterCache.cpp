/*
 * Hands out the numbered registers of a vertex and fragment program pair, counts what it hands out
 * and passes usage marks on to the pools. reset builds the pools and must run before a getter,
 * since the getters dereference them. The getters for varyings, constants, attributes and textures
 * raise a counter and take a register that has no release here. Temporaries go uncounted and
 * return to their pool through the usage methods.
 */
#include "q3d/materials/compilation/ShaderRegisterCache.h"

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::compilation {

// Stores the profile and builds no pool, so a getter called before reset ends in the
// null-reference error of rt::deref.
ShaderRegisterCache::ShaderRegisterCache(std::string profile) : _profile(std::move(profile)) {}

// Replaces the pools rather than emptying them, so it serves the first program and later ones
// alike. A register taken before the call must not appear in text written after it, as the new
// pool may hand it out again.
void ShaderRegisterCache::reset() {
  // The two temporary pools pass false where the others keep the default argument; theirs are the
  // registers that come back through removeUsage.
  _fragmentTempCache = std::make_shared<RegisterPool>("ft", 8, false);
  _vertexTempCache = std::make_shared<RegisterPool>("vt", 8, false);
  _varyingCache = std::make_shared<RegisterPool>("v", 8);
  _textureCache = std::make_shared<RegisterPool>("fs", 8);
  _vertexAttributesCache = std::make_shared<RegisterPool>("va", 8);
  _fragmentConstantsCache = std::make_shared<RegisterPool>("fc", 28);
  _vertexConstantsCache = std::make_shared<RegisterPool>("vc", 128);
  // Index -1 leaves the number out of the register text, giving plain "oc" and "op".
  _fragmentOutputRegister = std::make_shared<ShaderRegisterElement>("oc", -1);
  _vertexOutputRegister = std::make_shared<ShaderRegisterElement>("op", -1);
  _numUsedVaryings = _numUsedStreams = _numUsedTextures = _numUsedVertexConstants = _numUsedFragmentConstants = 0;
  // Takes the first registers out of the new pool and counts them. With an offset of 2, va0 and
  // va1 are gone, the next getFreeVertexAttribute gives va2 and _numUsedStreams already stands at
  // 2. A zero or negative offset takes nothing.
  for (int i = 0; i < _vertexAttributesOffset; ++i) {
    ++_numUsedStreams;
    _vertexAttributesCache->requestFreeVectorReg();
  }
  for (int i = 0; i < _vertexConstantOffset; ++i) {
    ++_numUsedVertexConstants;
    _vertexConstantsCache->requestFreeVectorReg();
  }
  for (int i = 0; i < _varyingsOffset; ++i) {
    ++_numUsedVaryings;
    _varyingCache->requestFreeVectorReg();
  }
  for (int i = 0; i < _fragmentConstantOffset; ++i) {
    ++_numUsedFragmentConstants;
    _fragmentConstantsCache->requestFreeVectorReg();
  }
}

void ShaderRegisterCache::dispose() {
  // The loop runs over the addresses of the members, so pool->reset() clears the member itself and
  // not a copy. The null test allows a call before the first reset, or a second call.
  for (auto* pool : {&_fragmentTempCache, &_vertexTempCache, &_varyingCache, &_fragmentConstantsCache, &_vertexAttributesCache}) {
    if (*pool) (*pool)->dispose();
    pool->reset();
  }
  _fragmentOutputRegister.reset();
  _vertexOutputRegister.reset();
}

// Vector and single requests draw on the same eight registers of their program. A caller that
// needs the register beyond its next request marks it with a usage first.
ShaderRegisterElementPtr ShaderRegisterCache::getFreeFragmentVectorTemp() { return rt::deref(_fragmentTempCache).requestFreeVectorReg(); }
ShaderRegisterElementPtr ShaderRegisterCache::getFreeFragmentSingleTemp() { return rt::deref(_fragmentTempCache).requestFreeRegComponent(); }
ShaderRegisterElementPtr ShaderRegisterCache::getFreeVertexVectorTemp() { return rt::deref(_vertexTempCache).requestFreeVectorReg(); }
ShaderRegisterElementPtr ShaderRegisterCache::getFreeVertexSingleTemp() { return rt::deref(_vertexTempCache).requestFreeRegComponent(); }

// The count includes the offset: with _varyingsOffset at 2, the first call brings _numUsedVaryings
// to 3.
ShaderRegisterElementPtr ShaderRegisterCache::getFreeVarying() {
  ++_numUsedVaryings;
  return rt::deref(_varyingCache).requestFreeVectorReg();
}
ShaderRegisterElementPtr ShaderRegisterCache::getFreeFragmentConstant() {
  ++_numUsedFragmentConstants;
  return rt::deref(_fragmentConstantsCache).requestFreeVectorReg();
}
ShaderRegisterElementPtr ShaderRegisterCache::getFreeVertexConstant() {
  ++_numUsedVertexConstants;
  return rt::deref(_vertexConstantsCache).requestFreeVectorReg();
}
ShaderRegisterElementPtr ShaderRegisterCache::getFreeVertexAttribute() {
  ++_numUsedStreams;
  return rt::deref(_vertexAttributesCache).requestFreeVectorReg();
}
ShaderRegisterElementPtr ShaderRegisterCache::getFreeTextureReg() {
  ++_numUsedTextures;
  return rt::deref(_textureCache).requestFreeVectorReg();
}

// A run is needed where one instruction reads several registers in a row. With ft1 in use, three
// separate requests could give ft0, ft2 and ft3, which m33 cannot read as rows.
std::vector<ShaderRegisterElementPtr> ShaderRegisterCache::getFreeFragmentVectorTemps(int count) {
  return rt::deref(_fragmentTempCache).requestFreeVectorRegRun(count);
}
std::vector<ShaderRegisterElementPtr> ShaderRegisterCache::getFreeVertexVectorTemps(int count) {
  return rt::deref(_vertexTempCache).requestFreeVectorRegRun(count);
}

// A register marked with 3 stays taken until removeFragmentTempUsage has been called three times,
// once after the text of each reader.
void ShaderRegisterCache::addFragmentTempUsages(const ShaderRegisterElementPtr& reg, int usageCount) {
  rt::deref(_fragmentTempCache).addUsage(reg, usageCount);
}
void ShaderRegisterCache::removeFragmentTempUsage(const ShaderRegisterElementPtr& reg) { rt::deref(_fragmentTempCache).removeUsage(reg); }
void ShaderRegisterCache::addVertexTempUsages(const ShaderRegisterElementPtr& reg, int usageCount) {
  rt::deref(_vertexTempCache).addUsage(reg, usageCount);
}
void ShaderRegisterCache::removeVertexTempUsage(const ShaderRegisterElementPtr& reg) { rt::deref(_vertexTempCache).removeUsage(reg); }

QN_REGISTER_CLASS(ShaderRegisterCache, "q3d.materials.compilation.ShaderRegisterCache", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<std::string>(rt::declared);
  c.method("reset", &ShaderRegisterCache::reset);
  c.method("dispose", &ShaderRegisterCache::dispose);
  c.method("getFreeFragmentVectorTemp", &ShaderRegisterCache::getFreeFragmentVectorTemp);
  c.method("getFreeFragmentSingleTemp", &ShaderRegisterCache::getFreeFragmentSingleTemp);
  c.method("getFreeVertexVectorTemp", &ShaderRegisterCache::getFreeVertexVectorTemp);
  c.method("getFreeVertexSingleTemp", &ShaderRegisterCache::getFreeVertexSingleTemp);
  c.method("getFreeVarying", &ShaderRegisterCache::getFreeVarying);
  c.method("getFreeFragmentConstant", &ShaderRegisterCache::getFreeFragmentConstant);
  c.method("getFreeVertexConstant", &ShaderRegisterCache::getFreeVertexConstant);
  c.method("getFreeVertexAttribute", &ShaderRegisterCache::getFreeVertexAttribute);
  c.method("getFreeTextureReg", &ShaderRegisterCache::getFreeTextureReg);
  c.method("addFragmentTempUsages", &ShaderRegisterCache::addFragmentTempUsages);
  c.method("removeFragmentTempUsage", &ShaderRegisterCache::removeFragmentTempUsage);
  c.method("addVertexTempUsages", &ShaderRegisterCache::addVertexTempUsages);
  c.method("removeVertexTempUsage", &ShaderRegisterCache::removeVertexTempUsage);
  // A new offset has no effect on the present pools; the next reset applies it.
  c.prop("vertexConstantOffset", &ShaderRegisterCache::get_vertexConstantOffset, &ShaderRegisterCache::set_vertexConstantOffset);
  c.prop("vertexAttributesOffset", &ShaderRegisterCache::get_vertexAttributesOffset, &ShaderRegisterCache::set_vertexAttributesOffset);
  c.prop("varyingsOffset", &ShaderRegisterCache::get_varyingsOffset, &ShaderRegisterCache::set_varyingsOffset);
  c.prop("fragmentConstantOffset", &ShaderRegisterCache::get_fragmentConstantOffset, &ShaderRegisterCache::set_fragmentConstantOffset);
  c.prop("fragmentOutputRegister", &ShaderRegisterCache::get_fragmentOutputRegister);
  c.prop("numUsedVertexConstants", &ShaderRegisterCache::get_numUsedVertexConstants);
  c.prop("numUsedFragmentConstants", &ShaderRegisterCache::get_numUsedFragmentConstants);
  c.prop("numUsedStreams", &ShaderRegisterCache::get_numUsedStreams);
  c.prop("numUsedTextures", &ShaderRegisterCache::get_numUsedTextures);
  c.prop("numUsedVaryings", &ShaderRegisterCache::get_numUsedVaryings);
  c.prop("_vertexOutputRegister", &ShaderRegisterCache::vertexOutputRegister);
  c.prop("_profile", &ShaderRegisterCache::get_profile);
}

}  // namespace q3d::materials::compilation
