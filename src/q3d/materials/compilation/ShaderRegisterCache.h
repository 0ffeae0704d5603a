#pragma once

#include <memory>
#include <string>

#include "q3d/materials/compilation/RegisterPool.h"

namespace q3d::materials::compilation {

// The register allocator of one vertex-and-fragment program pair: one pool
// per register kind, the two output registers, offsets that keep registers
// another cache already counted out of reach, and the counts the pass reads
// back. Temporaries are got, marked with their number of readers
// (add...TempUsages) and released once per read; the other kinds are taken
// for the rest of the program. Nothing exists before the first reset.
class ShaderRegisterCache : public rt::Object {
  QN_OBJECT(ShaderRegisterCache)
 public:
  explicit ShaderRegisterCache(std::string profile = std::string());

  // New pools, counters at the offsets. Throws "Register overflow!" when an
  // offset exceeds its pool.
  virtual void reset();
  void dispose();

  ShaderRegisterElementPtr getFreeFragmentVectorTemp();
  ShaderRegisterElementPtr getFreeFragmentSingleTemp();
  ShaderRegisterElementPtr getFreeVertexVectorTemp();
  ShaderRegisterElementPtr getFreeVertexSingleTemp();
  ShaderRegisterElementPtr getFreeVarying();
  ShaderRegisterElementPtr getFreeFragmentConstant();
  ShaderRegisterElementPtr getFreeVertexConstant();
  ShaderRegisterElementPtr getFreeVertexAttribute();
  ShaderRegisterElementPtr getFreeTextureReg();
  // `count` consecutive free temporaries, not yet marked: for the rows of
  // a matrix operand.
  std::vector<ShaderRegisterElementPtr> getFreeFragmentVectorTemps(int count);
  std::vector<ShaderRegisterElementPtr> getFreeVertexVectorTemps(int count);

  void addFragmentTempUsages(const ShaderRegisterElementPtr& reg, int usageCount);
  void removeFragmentTempUsage(const ShaderRegisterElementPtr& reg);
  void addVertexTempUsages(const ShaderRegisterElementPtr& reg, int usageCount);
  void removeVertexTempUsage(const ShaderRegisterElementPtr& reg);

  int get_vertexConstantOffset() const { return _vertexConstantOffset; }
  int set_vertexConstantOffset(int v) { return _vertexConstantOffset = v; }
  int get_vertexAttributesOffset() const { return _vertexAttributesOffset; }
  int set_vertexAttributesOffset(int v) { return _vertexAttributesOffset = v; }
  int get_varyingsOffset() const { return _varyingsOffset; }
  int set_varyingsOffset(int v) { return _varyingsOffset = v; }
  int get_fragmentConstantOffset() const { return _fragmentConstantOffset; }
  int set_fragmentConstantOffset(int v) { return _fragmentConstantOffset = v; }
  const ShaderRegisterElementPtr& get_fragmentOutputRegister() const { return _fragmentOutputRegister; }
  int get_numUsedVertexConstants() const { return _numUsedVertexConstants; }
  int get_numUsedFragmentConstants() const { return _numUsedFragmentConstants; }
  int get_numUsedStreams() const { return _numUsedStreams; }
  int get_numUsedTextures() const { return _numUsedTextures; }
  int get_numUsedVaryings() const { return _numUsedVaryings; }
  const std::string& get_profile() const { return _profile; }
  const ShaderRegisterElementPtr& vertexOutputRegister() const { return _vertexOutputRegister; }

  // The pools, for inspection (null before the first reset).
  const RegisterPoolPtr& fragmentTemps() const { return _fragmentTempCache; }
  const RegisterPoolPtr& vertexTemps() const { return _vertexTempCache; }

 protected:
  RegisterPoolPtr _fragmentTempCache;
  RegisterPoolPtr _vertexTempCache;
  RegisterPoolPtr _varyingCache;
  RegisterPoolPtr _fragmentConstantsCache;
  RegisterPoolPtr _vertexConstantsCache;
  RegisterPoolPtr _textureCache;
  RegisterPoolPtr _vertexAttributesCache;
  int _vertexConstantOffset = 0;
  int _vertexAttributesOffset = 0;
  int _varyingsOffset = 0;
  int _fragmentConstantOffset = 0;
  ShaderRegisterElementPtr _fragmentOutputRegister;
  ShaderRegisterElementPtr _vertexOutputRegister;
  int _numUsedVertexConstants = 0;
  int _numUsedFragmentConstants = 0;
  int _numUsedStreams = 0;
  int _numUsedTextures = 0;
  int _numUsedVaryings = 0;
  std::string _profile;
};

using ShaderRegisterCachePtr = std::shared_ptr<ShaderRegisterCache>;

}  // namespace q3d::materials::compilation
