/*
 * Builds the animation part of the vertex and fragment programs for particle meshes and prepares
 * the vertex data those programs read. Adding a node files it by priority and gives a LOCAL_STATIC
 * node its place in the vertex record. Code generation then walks the sorted nodes, which take
 * registers from a cache kept on the pass; the set's own cache member points at the cache of the
 * pass in hand. The vertex code has to be generated first, since the other code steps use the
 * cache it sets up. Vertex data is filled separately, by calling the script function once per
 * particle.
 */
#include "q3d/animators/ParticleAnimationSet.h"

#include <climits>

#include "nme/display3D/Context3D.h"
#include "nme/errors/Error.h"
#include "q3d/animators/data/ParticleAnimationData.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/ParticleGeometry.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::animators {

using data::ParticlePropertiesMode;

namespace {
// Marked noreturn, so the callers can go on without a return after a failed check.
[[noreturn]] void fail(const std::string& message) {
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(message));
}
}  // namespace

ParticleAnimationSet::ParticleAnimationSet(bool usesDuration, bool usesLooping, bool usesDelay)
    : _timeNode(std::make_shared<nodes::ParticleTimeNode>(usesDuration, usesLooping, usesDelay)) {
  // Goes through addAnimation like any other node, so the time node also gets its record offset
  // and its place by priority. In a constructor the call runs this class's version, even for a
  // derived object.
  addAnimation(_timeNode);
}

void ParticleAnimationSet::addAnimation(const NodePtr& node) {
  auto particleNode = std::dynamic_pointer_cast<nodes::ParticleNodeBase>(node);
  if (!particleNode) {
    rt::deref(node);
    rt::throwInvalidCast();
  }
  // Filing by name comes first, so that a refused node leaves no trace.
  AnimationSetBase::addAnimation(node);
  // The node receives the set itself here, before its mode is read and before it enters the lists.
  particleNode->processAnimationSetting(*this);
  if (particleNode->get_mode() == ParticlePropertiesMode::LOCAL_STATIC) {
    // Offsets are running sums of the data lengths: static nodes of lengths 4 and 3 get offsets 0
    // and 4, and the record is then 7 long. LOCAL_DYNAMIC nodes are left out of this sum, because
    // ParticleAnimator lays them out in a record of its own.
    particleNode->dataOffset = _totalLenOfOneVertex;
    _totalLenOfOneVertex += particleNode->get_dataLength();
    _localStaticNodes.push_back(particleNode);
  } else if (particleNode->get_mode() == ParticlePropertiesMode::LOCAL_DYNAMIC) {
    _localDynamicNodes.push_back(particleNode);
  }
  // After the last node of a priority not above its own.
  auto at = _particleNodes.end();
  while (at != _particleNodes.begin() && (*(at - 1))->get_priority() > particleNode->get_priority()) --at;
  // Equal priorities keep the order of adding: with 0, 5 and 9 in the list, a new 5 goes between
  // the old 5 and the 9. nodeCode relies on this order when it emits code.
  _particleNodes.insert(at, particleNode);
}

std::string ParticleAnimationSet::nodeCode(Pass* pass, int from, int to) {
  std::string code;
  for (const auto& node : _particleNodes)
    if (node->get_priority() >= from && node->get_priority() < to) code += node->getAGALVertexCode(pass, *animationRegisterCache);
  return code;
}

std::string ParticleAnimationSet::getAGALVertexCode(Pass* pass, const Registers& sourceRegisters,
                                                    const Registers& targetRegisters, const std::string& profile) {
  auto& p = rt::deref(pass);
  // One cache per pass, made with the profile of the first call. Later calls reuse it and go
  // through the reset below.
  if (!p.animationRegisterCache) p.animationRegisterCache = std::make_shared<data::AnimationRegisterCache>(profile);
  animationRegisterCache = p.animationRegisterCache;
  auto& cache = *animationRegisterCache;
  // The animation's registers start behind those the pass uses itself, so the pass's counts must
  // be final when this runs. With 8 vertex constants in use, the animation's constants begin at
  // register 8.
  cache.set_vertexConstantOffset(p.get_numUsedVertexConstants());
  cache.set_vertexAttributesOffset(p.get_numUsedStreams());
  cache.set_varyingsOffset(p.get_numUsedVaryings());
  cache.set_fragmentConstantOffset(p.get_numUsedFragmentConstants());
  cache.hasUVNode = hasUVNode;
  cache.needVelocity = needVelocity;
  cache.hasBillboard = hasBillboard;
  cache.sourceRegisters = sourceRegisters;
  cache.targetRegisters = targetRegisters;
  cache.needFragmentAnimation = p.get_needFragmentAnimation();
  cache.needUVAnimation = p.get_needUVAnimation();
  cache.hasColorAddNode = hasColorAddNode;
  cache.hasColorMulNode = hasColorMulNode;
  cache.reset();
  // Each step takes registers, so the order of the pieces matters.
  std::string code = cache.getInitCode();
  // The three ranges split the nodes without overlap, because the lower bound is included and the
  // upper one is not. A node of priority 8 comes before the combination code, one of priority 9
  // after it, and one of priority 18 after the colour registers are set up.
  code += nodeCode(pass, INT_MIN, POST_PRIORITY);
  code += cache.getCombinationCode();
  code += nodeCode(pass, POST_PRIORITY, COLOR_PRIORITY);
  code += cache.initColorRegisters();
  code += nodeCode(pass, COLOR_PRIORITY, INT_MAX);
  code += cache.getColorPassCode();
  return code;
}

std::string ParticleAnimationSet::getAGALUVCode(Pass* pass, const std::string& UVSource, const std::string& UVTarget) {
  // Without a UV node a plain copy is enough, and the cache is not touched.
  if (!hasUVNode) return "mov " + UVTarget + "," + UVSource + "\n";
  // This is the set's member, not the pass's cache, so getAGALVertexCode or activate must have run
  // for the same pass before. The coordinates are copied to the target, changed there by the nodes
  // in priority order, and then moved on to uvVar.
  auto& cache = rt::deref(animationRegisterCache);
  cache.setUVSourceAndTarget(UVSource, UVTarget);
  std::string code = "mov " + cache.uvTarget + ".xy," + cache.uvAttribute + "\n";
  for (const auto& node : _particleNodes) code += node->getAGALUVCode(pass, cache);
  code += "mov " + cache.uvVar + "," + cache.uvTarget + ".xy\n";
  return code;
}

std::string ParticleAnimationSet::getAGALFragmentCode(Pass* pass, const std::string& shadedTarget, const std::string&) {
  return rt::deref(rt::deref(pass).animationRegisterCache).getColorCombinationCode(shadedTarget);
}

void ParticleAnimationSet::doneAGALCode(Pass* pass) {
  auto& cache = rt::deref(rt::deref(pass).animationRegisterCache);
  cache.setDataLength();
  // The constant whose x reads as zero also carries 1 and 2.
  cache.setVertexConst(rt::deref(cache.vertexZeroConst).get_index(), 0, 1, 2, 0);
}

void ParticleAnimationSet::activate(const Stage3DProxyPtr&, Pass* pass) {
  // ParticleAnimator::setRenderState takes its registers from this member, so a pass has to be
  // activated before its renderables are drawn. Otherwise the constants would go by the layout of
  // another pass.
  animationRegisterCache = rt::deref(pass).animationRegisterCache;
}

void ParticleAnimationSet::deactivate(const Stage3DProxyPtr& stage3DProxy, Pass* pass) {
  const auto& cache = rt::deref(pass).animationRegisterCache;
  // A pass without a cache never had vertex code made by this set, so there are no animation
  // streams to release.
  if (!cache) return;
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  // Starts at the first stream behind the pass's own, which leaves the pass's streams bound.
  for (int i = cache->get_vertexAttributesOffset(); i < cache->get_numUsedStreams(); ++i)
    context.setVertexBufferAt(i, nullptr);
}

void ParticleAnimationSet::generateAnimationSubGeometries(const std::shared_ptr<entities::Mesh>& mesh) {
  // Both checks come before any sub-mesh is touched, so a refused mesh keeps its state.
  if (!initParticleFunc.isFunction()) fail("no initParticleFunc set");
  auto& m = rt::deref(mesh);
  auto geometry = std::dynamic_pointer_cast<core::base::ParticleGeometry>(m.get_geometry());
  if (!geometry) fail("Particle animation can only be performed on a ParticleGeometry object");

  const auto& subMeshes = m.get_subMeshes();
  const bool share = m.get_shareAnimationGeometry();
  // The vertex data made by this call, by sub-mesh; shared data that other
  // meshes prepared already is not filled again.
  std::vector<data::AnimationSubGeometry*> fresh(subMeshes.size(), nullptr);
  bool anyFresh = false;
  for (std::size_t k = 0; k < subMeshes.size(); ++k) {
    auto& subMesh = *subMeshes[k];
    const auto& g = subMesh.get_subGeometry();
    const auto* key = g.get();
    if (share) {
      auto it = _animationSubGeometries.find(key);
      // The key is a bare address, which a new sub-geometry can take over after the old one is
      // freed. Comparing the locked weak pointer tells the two apart: for a dead one it gives
      // null, and new data is made and replaces the entry.
      if (it != _animationSubGeometries.end() && it->second.subGeometry.lock() == g) {
        subMesh.animationSubGeometry = it->second.data;
        continue;
      }
    }
    auto made = std::make_shared<data::AnimationSubGeometry>();
    subMesh.animationSubGeometry = made;
    if (share) _animationSubGeometries[key] = Shared{g, made};
    made->createVertexData(rt::deref(g).get_numVertices(), _totalLenOfOneVertex);
    fresh[k] = made.get();
    anyFresh = true;
  }
  // When other meshes had prepared everything, the script function is not called at all.
  if (!anyFresh) return;

  // One record serves all particles, and the loop sets only its index. The start time, duration
  // and delay given here are thus defaults for the first particle; a value the function does not
  // write stays as the previous particle left it.
  auto param = std::make_shared<data::ParticleProperties>();
  param->total = geometry->numParticles;
  param->startTime = 0;
  param->duration = 1000;
  param->delay = 0.1;
  if (geometry->numParticles < 1) return;
  static const std::vector<core::base::data::ParticleDataPtr> none;
  const auto& particles = geometry->particles ? *geometry->particles : none;
  const rt::Dynamic record(param);
  std::size_t j = 0;
  for (int i = 0; i < geometry->numParticles; ++i) {
    param->index = i;
    initParticleFunc(record);
    for (const auto& node : _localStaticNodes) node->generatePropertyOfOneParticle(*param);
    // The records must be sorted by ascending particle index, since j never goes back. A particle
    // may own several records, or none: with indices 0, 0, 2 the first pass takes two records, the
    // second takes none and the third takes the last.
    for (; j < particles.size() && rt::deref(particles[j]).particleIndex == i; ++j) {
      const auto& particle = *particles[j];
      const auto* owner = static_cast<const core::base::SubGeometryBase*>(particle.subGeometry.get());
      std::size_t k = 0;
      while (k < subMeshes.size() && subMeshes[k]->get_subGeometry().get() != owner) ++k;
      if (k == subMeshes.size())
        fail("particle " + std::to_string(i) + " lies in a sub-geometry that the mesh does not draw");
      auto* target = fresh[k];
      // This sub-mesh uses data filled earlier, so the record is passed over.
      if (!target) continue;
      // The count of processed vertices is the write position. Two particles of 4 vertices write
      // from 0 and then from 4, so the records of a sub-geometry must follow the order of its
      // vertices.
      const int first = target->numProcessedVertices;
      for (const auto& node : _localStaticNodes)
        target->writeVertices(first, particle.numVertices, node->dataOffset, node->get_oneData().data(),
                              node->get_dataLength());
      // The timing and the particle record are kept only when dynamic nodes exist.
      // ParticleAnimator hands this list on to its own vertex data.
      if (!_localDynamicNodes.empty())
        target->animationParticles->push_back(std::make_shared<data::ParticleAnimationData>(
            i, param->startTime, param->duration, param->delay, particles[j]));
      target->numProcessedVertices += particle.numVertices;
    }
  }
}

void ParticleAnimationSet::dispose() {
  // The map holds the data made for meshes that share their animation geometry; data made without
  // sharing is referred to by its sub-mesh alone.
  for (auto& [key, entry] : _animationSubGeometries) entry.data->dispose();
  AnimationSetBase::dispose();
}

QN_REGISTER_CLASS(ParticleAnimationSet, "q3d.animators.ParticleAnimationSet", AnimationSetBase) {
  c.ctor<bool, bool, bool>(rt::declared, rt::declared, rt::declared);
  c.prop("particleNodes", &ParticleAnimationSet::get_particleNodes);
  c.field("animationRegisterCache", &ParticleAnimationSet::animationRegisterCache);
  c.field("hasUVNode", &ParticleAnimationSet::hasUVNode);
  c.field("needVelocity", &ParticleAnimationSet::needVelocity);
  c.field("hasBillboard", &ParticleAnimationSet::hasBillboard);
  c.field("hasColorMulNode", &ParticleAnimationSet::hasColorMulNode);
  c.field("hasColorAddNode", &ParticleAnimationSet::hasColorAddNode);
  c.field("initParticleFunc", &ParticleAnimationSet::initParticleFunc);
  c.method("generateAnimationSubGeometries", &ParticleAnimationSet::generateAnimationSubGeometries);
  c.staticField("POST_PRIORITY", &ParticleAnimationSet::POST_PRIORITY);
  c.staticField("COLOR_PRIORITY", &ParticleAnimationSet::COLOR_PRIORITY);
}

}  // namespace q3d::animators
