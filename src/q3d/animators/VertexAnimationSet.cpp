/*
 * Writes the AGAL that blends two poses on the GPU and remembers, for each pass, the first pose
 * stream and whether normals take part. getAGALVertexCode() records this before the code is built;
 * activate() then publishes the pass's normals flag, which VertexAnimator reads while it binds
 * streams, and deactivate() unbinds them. The numbering in poseStream() and the binding order in
 * VertexAnimator have to agree.
 */
#include "q3d/animators/VertexAnimationSet.h"

#include <algorithm>

#include "nme/display3D/Context3D.h"
#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::animators {

namespace {
// Indexed by pose number: component j of the weights register belongs to pose j.
const char* const COMPONENTS[] = {"x", "y", "z", "w"};
}  // namespace

VertexAnimationSet::VertexAnimationSet(int numPoses, std::string blendMode)
    : _numPoses(numPoses), _blendMode(std::move(blendMode)) {
  if (numPoses != 2)
    nme::errors::Error::raise(std::make_shared<errors::AnimationSetError>(
        "Vertex animation blends 2 poses, not " + std::to_string(numPoses)));
}

int VertexAnimationSet::numPoseStreams(bool normals) const {
  // With normals this is (2 - 1) * 2 = 2 streams in absolute mode and 2 * 2 = 4 in additive mode.
  return (_numPoses - (absolute() ? 1 : 0)) * (normals ? 2 : 1);
}

const VertexAnimationSet::PassUse* VertexAnimationSet::useOf(Pass* pass) const {
  auto it = _passes.find(pass);
  return it == _passes.end() || it->second.gone() ? nullptr : &it->second;
}

std::string VertexAnimationSet::poseStream(const PassUse& use, int k, int j) const {
  // Absolute mode has no stream for pose 0, so pose 1 takes slot 0. With streamIndex 3 and
  // normals, pose 1's normal is va4 (3 + 0 + 1) in absolute mode and va6 (3 + 2 + 1) in additive
  // mode.
  const int n = j - (absolute() ? 1 : 0);
  return "va" + std::to_string(use.streamIndex + (use.normals ? 2 * n + k : n));
}

std::string VertexAnimationSet::getAGALVertexCode(Pass* pass, const Registers& sourceRegisters,
                                                  const Registers& targetRegisters, const std::string&) {
  auto& p = rt::deref(pass);
  // The keys are raw addresses, and a new pass may get the address of a released one, so dead
  // entries go before the lookup.
  std::erase_if(_passes, [](const auto& entry) { return entry.second.gone(); });
  auto& use = _passes[pass];
  use.pass = p.weak_from_this();
  // A pass without a shared owner has an expired pointer from the start; this flag keeps gone()
  // from taking it for released.
  use.owned = !use.pass.expired();
  use.streamIndex = p.get_numUsedStreams();
  use.normals = sourceRegisters.size() > 1;
  return absolute() ? getAbsoluteAGALCode(pass, sourceRegisters, targetRegisters)
                    : getAdditiveAGALCode(pass, sourceRegisters, targetRegisters);
}

std::string VertexAnimationSet::getAbsoluteAGALCode(Pass* pass, const Registers& source, const Registers& target) {
  const PassUse& use = _passes[pass];
  const std::string weights = "vc" + std::to_string(rt::deref(pass).get_numUsedVertexConstants());
  const std::string temp1 = findTempReg(target);
  const std::string temp2 = findTempReg(target, temp1);
  const std::size_t blended = std::min<std::size_t>({source.size(), target.size(), 2});
  std::string code;
  for (std::size_t k = 0; k < blended; ++k) {
    code += "mul " + temp1 + ", " + source[k] + ", " + weights + ".x\n";
    for (int j = 1; j < _numPoses; ++j) {
      code += "mul " + temp2 + ", " + poseStream(use, static_cast<int>(k), j) + ", " + weights + "." + COMPONENTS[j] + "\n";
      if (j < _numPoses - 1) code += "add " + temp1 + ", " + temp1 + ", " + temp2 + "\n";
    }
    // The last sum goes straight to the target. With two poses the add inside the loop never runs,
    // and the result is pose 0 * x + pose 1 * y.
    code += "add " + target[k] + ", " + temp1 + ", " + temp2 + "\n";
  }
  return code + tangentCode(source, target, temp1);
}

std::string VertexAnimationSet::getAdditiveAGALCode(Pass* pass, const Registers& source, const Registers& target) {
  const PassUse& use = _passes[pass];
  const std::string weights = "vc" + std::to_string(rt::deref(pass).get_numUsedVertexConstants());
  const std::string temp1 = findTempReg(target);
  const std::size_t blended = std::min<std::size_t>({source.size(), target.size(), 2});
  std::string code;
  // The mesh's data must be in the targets before the loop adds to them: a base of 1, offsets 2
  // and 4 and weights 0.75 and 0.25 give 1 + 1.5 + 1 = 3.5.
  if (!source.empty() && !target.empty()) code += "mov  " + target[0] + ", " + source[0] + "\n";
  if (blended > 1) code += "mov " + target[1] + ", " + source[1] + "\n";
  // Offsets move x, y and z only: the position keeps its w of 1 however
  // the weights add up.
  for (std::size_t k = 0; k < blended; ++k)
    for (int j = 0; j < _numPoses; ++j) {
      code += "mul " + temp1 + ", " + poseStream(use, static_cast<int>(k), j) + ", " + weights + "." + COMPONENTS[j] + "\n";
      code += "add " + target[k] + ".xyz, " + target[k] + ".xyz, " + temp1 + ".xyz\n";
    }
  return code + tangentCode(source, target, temp1);
}

// The tangent made orthogonal to the blended normal.
std::string VertexAnimationSet::tangentCode(const Registers& source, const Registers& target,
                                            const std::string& temp) const {
  if (source.size() <= 2 || target.size() <= 2) return std::string();
  // Takes away the tangent's part along the normal, so target[1] must be written before. Tangent
  // (1, 0, 0) and unit normal (0.6, 0.8, 0) have the dot product 0.6 and give (0.64, -0.48, 0).
  return "dp3 " + temp + ".x, " + source[2] + ", " + target[1] + "\n" + "mul " + temp + ", " + target[1] + ", " + temp +
         ".x\t\t\t \n" + "sub " + target[2] + ", " + source[2] + ", " + temp + "\n";
}

std::string VertexAnimationSet::getAGALUVCode(Pass*, const std::string& UVSource, const std::string& UVTarget) {
  return "mov " + UVTarget + "," + UVSource + "\n";
}

void VertexAnimationSet::activate(const Stage3DProxyPtr&, Pass* pass) {
  // One flag serves the whole set and describes the pass activated last, so a pass's draws and its
  // deactivate() belong before the next activate().
  const PassUse* use = useOf(pass);
  _uploadNormals = use && use->normals;
}

void VertexAnimationSet::deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) {
  const PassUse* use = useOf(pass);
  const int first = use ? use->streamIndex : 0;
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  const int count = numPoseStreams(_uploadNormals);
  // Buffers stay bound until they are replaced. With first 3 and two streams this clears 3 and 4.
  for (int i = 0; i < count; ++i) context.setVertexBufferAt(first + i, nullptr);
}

QN_REGISTER_CLASS(VertexAnimationSet, "q3d.animators.VertexAnimationSet", AnimationSetBase) {
  c.ctor<int, std::string>(VertexAnimationSet::DEFAULT_NUM_POSES, rt::declared);
  c.prop("numPoses", &VertexAnimationSet::get_numPoses);
  c.prop("blendMode", &VertexAnimationSet::get_blendMode);
  c.prop("useNormals", &VertexAnimationSet::get_useNormals);
  c.method("getAbsoluteAGALCode", &VertexAnimationSet::getAbsoluteAGALCode);
  c.method("getAdditiveAGALCode", &VertexAnimationSet::getAdditiveAGALCode);
}

}  // namespace q3d::animators
