// The particle animation set and animator without a GPU: the node list and
// its vertex record layout, the bands of the vertex program, the
// preparation of a mesh's per-particle vertex data, and what animators of
// one set share.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "q3d/animators/ParticleAnimationSet.h"
#include "q3d/animators/ParticleAnimator.h"
#include "q3d/animators/data/ParticlePropertiesMode.h"
#include "q3d/animators/nodes/ParticleColorNode.h"
#include "q3d/animators/nodes/ParticleFollowNode.h"
#include "q3d/animators/nodes/ParticlePositionNode.h"
#include "q3d/animators/nodes/ParticleScaleNode.h"
#include "q3d/animators/nodes/ParticleVelocityNode.h"
#include "q3d/animators/states/ParticleStateBase.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/partition/NodeBase.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "support/TestUtil.h"

namespace {

using namespace q3d::animators;
using nme::geom::Vector3D;
using q3d::animators::data::AnimationSubGeometry;
using q3d::animators::data::ParticleProperties;
using particletest::ParticleGeometry;
using q3d::entities::Mesh;
using Mode = q3d::animators::data::ParticlePropertiesMode;
using NodePtr = nodes::ParticleNodeBasePtr;

std::shared_ptr<Vector3D> vec(double x, double y, double z = 0, double w = 0) {
  return std::make_shared<Vector3D>(x, y, z, w);
}

// A newline at the end of the code adds no empty last line, so size() is the number of
// instructions and back() is the last one.
std::vector<std::string> lines(const std::string& code) {
  std::vector<std::string> out;
  std::istringstream in(code);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> names(const ParticleAnimationSet& set) {
  std::vector<std::string> out;
  for (const auto& node : set.get_particleNodes()) out.push_back(node->get_name());
  return out;
}

// Adds nodes one by one and checks two things after each step: the order of the list, which
// follows priority, and the offset of each static node's floats in the vertex record. The set
// starts with a time node of its own.
TEST(ParticleAnimationSet, NodesGoInPriorityOrderAndLayOutTheRecord) {
  auto set = std::make_shared<ParticleAnimationSet>();
  ASSERT_EQ(names(*set), std::vector<std::string>{"ParticleTimeLocalStatic"});
  EXPECT_EQ(set->get_particleNodes()[0]->dataOffset, 0);

  // The last argument is the priority. B, with 0, goes ahead of A but behind the time node, which
  // also has 0 and was there first. A and C share 1 and keep the order in which they were added.
  // None of the three has any floats, so they do not move the offsets checked below.
  set->addAnimation(std::make_shared<nodes::ParticleNodeBase>("A", Mode::GLOBAL, 0, 1));
  set->addAnimation(std::make_shared<nodes::ParticleNodeBase>("B", Mode::GLOBAL, 0, 0));
  set->addAnimation(std::make_shared<nodes::ParticleNodeBase>("C", Mode::GLOBAL, 0, 1));
  EXPECT_EQ(names(*set), (std::vector<std::string>{"ParticleTimeLocalStatic", "BGlobal", "AGlobal", "CGlobal"}));

  // The time node's 4 floats come first; a refused node takes no room.
  auto velocity = std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC);
  set->addAnimation(velocity);
  EXPECT_EQ(velocity->dataOffset, 4);
  auto again = std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC);
  // The name is the kind plus the mode, so a second velocity node in the same mode collides with
  // the first. The refusal must come before any change: the list stays at five nodes and the
  // refused node's offset stays 0.
  EXPECT_EQ(qntest::errorOf([&] { set->addAnimation(again); }),
            "root node name 'ParticleVelocityLocalStatic' already exists in the set");
  EXPECT_EQ(set->get_particleNodes().size(), 5u);
  EXPECT_EQ(again->dataOffset, 0);
  auto scale = std::make_shared<nodes::ParticleScaleNode>(Mode::LOCAL_STATIC, false, false);
  set->addAnimation(scale);
  // The time node fills floats 0 to 3 and the velocity 4 to 6, so the next free place is 7.
  EXPECT_EQ(scale->dataOffset, 7);
  // A dynamic node gets its place from each animator, not from the set.
  auto position = std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_DYNAMIC);
  set->addAnimation(position);
  EXPECT_EQ(position->dataOffset, 0);

  // A plain animation node is not a particle node. It is refused by type, and the count stays at
  // the seven nodes accepted so far.
  EXPECT_EQ(qntest::errorOf([&] { set->addAnimation(std::make_shared<nodes::AnimationNodeBase>()); }), "Invalid Cast");
  EXPECT_EQ(set->get_particleNodes().size(), 7u);
}

// A pass whose shading takes the particles' colours.
class TintedPass : public q3d::materials::passes::MaterialPassBase {
 public:
  // The colour node writes no vertex code for a pass that needs no fragment animation, so without
  // this flag the colour lines looked for below would be missing.
  TintedPass() { _needFragmentAnimation = true; }
};

// Checks the order of the generated program. Nodes that move the particle first sum into the
// position target, that sum is then added to the scaled and rotated vertex, later nodes work on
// the combined result, and colour comes last.
TEST(ParticleAnimationSet, VertexCodeRunsInThreeBands) {
  auto set = std::make_shared<ParticleAnimationSet>();
  // Added colour first: the bands, not the order of adding, place it.
  set->addAnimation(std::make_shared<nodes::ParticleColorNode>(Mode::GLOBAL, true, false));
  set->addAnimation(std::make_shared<nodes::ParticleFollowNode>(true, false));
  set->addAnimation(std::make_shared<nodes::ParticleVelocityNode>(Mode::GLOBAL));
  TintedPass pass;
  // Generating the vertex code also gives the pass its register cache. The later calls for
  // fragment code, UV code and constants work with that cache, so this call has to come first.
  const auto code = lines(set->getAGALVertexCode(&pass, {"va0"}, {"vt0"}, "baseline"));
  const auto& cache = *set->animationRegisterCache;
  ASSERT_EQ(pass.animationRegisterCache, set->animationRegisterCache);
  // Finds a line by its exact text and gives its index for the order checks. A missing line fails
  // the test here, whatever the comparisons make of the -1.
  const auto at = [&](const std::string& line) {
    for (std::size_t i = 0; i < code.size(); ++i)
      if (code[i] == line) return static_cast<int>(i);
    ADD_FAILURE() << "no line " << line;
    return -1;
  };
  const std::string srt = std::string() + cache.scaleAndRotateTarget, pt = std::string() + cache.positionTarget;
  // The pass's own constants and stream come before the animation's.
  EXPECT_EQ(code[0], "mov vt0,va0");
  // The position target starts at zero because the moving nodes add to it; without this line the
  // first addition would read an unset register.
  EXPECT_EQ(code[1], "mov " + pt + ".xyz," + cache.vertexZeroConst);
  const int velocity = at("add " + pt + ".xyz,vt3," + pt + ".xyz");
  // This line joins the two sums. Velocity must be in the position target before it, while follow
  // adds straight to the combined vertex after it.
  const int combination = at("add " + srt + ".xyz," + srt + ".xyz," + pt + ".xyz");
  const int follow = at("add " + srt + ".xyz,va2," + srt + ".xyz");
  // The multiplier starts at one, so the first colour node's product is that node's own colour.
  const int colourStart = at("mov " + cache.colorMulTarget + "," + cache.vertexOneConst);
  const int colour = at("mul " + cache.colorMulTarget + ",vt4," + cache.colorMulTarget);
  EXPECT_LT(velocity, combination);
  EXPECT_LT(combination, follow);
  EXPECT_LT(follow, colourStart);
  EXPECT_LT(colourStart, colour);
  EXPECT_EQ(code.back(), "mov " + cache.colorMulVary + "," + cache.colorMulTarget);

  EXPECT_EQ(set->getAGALFragmentCode(&pass, "ft0", "baseline"), "mul ft0,ft0," + cache.colorMulVary + "\n");
  // No node in this set changes texture coordinates, so the UV code is a plain copy.
  EXPECT_EQ(set->getAGALUVCode(&pass, "va1", "vt7"), "mov vt7,va1\n");
  set->doneAGALCode(&pass);
  // A register holds four floats, and the constant data starts at the animation's first register.
  // A register two places after the offset would therefore begin at element 8.
  const int zero = (cache.vertexZeroConst->get_index() - cache.get_vertexConstantOffset()) * 4;
  EXPECT_EQ(std::vector<double>(cache.vertexConstantData.begin() + zero, cache.vertexConstantData.begin() + zero + 4),
            (std::vector<double>{0, 1, 2, 0}));

  // Activation follows the pass drawn last.
  TintedPass other;
  // The second pass gets a cache of its own, so the check can tell whether activate really
  // switches the set from the first pass's cache to this one.
  other.animationRegisterCache = std::make_shared<data::AnimationRegisterCache>("baseline");
  set->activate(nullptr, &other);
  EXPECT_EQ(set->animationRegisterCache, other.animationRegisterCache);
}

// A set with per-particle positions set from the particle index, whose
// initialisation counts its calls.
struct Prepared {
  std::shared_ptr<ParticleAnimationSet> set = std::make_shared<ParticleAnimationSet>();
  std::shared_ptr<nodes::ParticlePositionNode> position =
      std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_STATIC);
  int calls = 0;

  // The stored function captures this, so a Prepared must stay where it was built: a copy's
  // function would still count in the original object.
  Prepared() {
    set->addAnimation(position);
    set->initParticleFunc = particletest::initWith([this](ParticleProperties& p) {
      ++calls;
      // Only particle 0 sets a duration, which lets a test see whether the value carries over to
      // the particles after it.
      if (p.index == 0) p.duration = 2000;
      // Each particle gets a position that names it: particle 2 gets (2, 20, -2).
      p.nodes->set("PositionVector3D", vec(p.index, 10 * p.index, -p.index));
    });
  }
};

// Vertex v's floats [from, from + count) of `data`.
std::vector<double> floatsOf(AnimationSubGeometry& data, int v, int from, int count) {
  const auto& d = data.get_vertexData();
  // The stride comes from the data itself. With 7 floats a vertex, float 4 of vertex 4 is element
  // 4 * 7 + 4 = 32.
  const auto first = d.begin() + v * data.get_totalLenOfOneVertex() + from;
  return {first, first + count};
}

// Three meshes draw one geometry. Two share the prepared vertex data and the third opts out, and
// the count of initialisation calls shows when data was really built.
TEST(ParticleAnimationSet, MeshesSharingTheirGeometrySharePreparedData) {
  Prepared prepared;
  // Particles 0 and 1 in the first sub-geometry, 2 in the second.
  const auto geometry = particletest::squares(3, 0.1, 2);
  auto a = std::make_shared<Mesh>(geometry), b = std::make_shared<Mesh>(geometry), own = std::make_shared<Mesh>(geometry);
  own->set_shareAnimationGeometry(false);
  prepared.set->generateAnimationSubGeometries(a);
  prepared.set->generateAnimationSubGeometries(b);
  // Three particles take three calls for the first mesh, and the second mesh adds none. The mesh
  // that does not share repeats all three, which makes six.
  EXPECT_EQ(prepared.calls, 3);
  prepared.set->generateAnimationSubGeometries(own);
  EXPECT_EQ(prepared.calls, 6);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const auto& data = a->get_subMeshes()[k]->animationSubGeometry;
    ASSERT_TRUE(data);
    EXPECT_EQ(b->get_subMeshes()[k]->animationSubGeometry, data);
    EXPECT_NE(own->get_subMeshes()[k]->animationSubGeometry, data);
    // Separate buffers with equal contents: opting out changes who owns the data, not what is in
    // it.
    EXPECT_EQ(own->get_subMeshes()[k]->animationSubGeometry->get_vertexData(), data->get_vertexData());
    // Four floats for the time node and three for the position.
    EXPECT_EQ(data->get_totalLenOfOneVertex(), 7);
    // These records serve dynamic nodes. This set has none and the list stays empty; with a follow
    // node in the set, as in the animator test further down, it is filled.
    EXPECT_TRUE(data->animationParticles->empty());
  }
  auto& first = *a->get_subMeshes()[0]->animationSubGeometry;
  auto& second = *a->get_subMeshes()[1]->animationSubGeometry;
  // Each square has four vertices, so two particles make 8 in the first sub-geometry and one makes
  // 4 in the second.
  EXPECT_EQ(first.numProcessedVertices, 8);
  EXPECT_EQ(second.numProcessedVertices, 4);
  // Each particle's vertices carry its own values; the duration set for
  // particle 0 stays for the later ones.
  const struct {
    AnimationSubGeometry* data;
    int vertex;
    std::vector<double> time, position;
  } want[] = {
      {&first, 0, {0, 2000, 2000.1, 0.0005}, {0, 0, 0}},  {&first, 3, {0, 2000, 2000.1, 0.0005}, {0, 0, 0}},
      {&first, 4, {0, 2000, 2000.1, 0.0005}, {1, 10, -1}}, {&first, 7, {0, 2000, 2000.1, 0.0005}, {1, 10, -1}},
      {&second, 0, {0, 2000, 2000.1, 0.0005}, {2, 20, -2}}, {&second, 3, {0, 2000, 2000.1, 0.0005}, {2, 20, -2}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.vertex);
    const auto time = floatsOf(*w.data, w.vertex, 0, 4);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(time[k], w.time[k], 1e-9) << k;
    EXPECT_EQ(floatsOf(*w.data, w.vertex, 4, 3), w.position);
  }

  // Prepared data is kept: a node added later does not reach it.
  prepared.set->addAnimation(std::make_shared<nodes::ParticleVelocityNode>(Mode::LOCAL_STATIC));
  // The function sets no velocity value, so preparing the data afresh would raise. That this call
  // succeeds, with still six calls and 7 floats, shows the stored data was used. Nodes must
  // therefore be in the set before the first mesh is prepared.
  auto later = std::make_shared<Mesh>(geometry);
  prepared.set->generateAnimationSubGeometries(later);
  EXPECT_EQ(prepared.calls, 6);
  EXPECT_EQ(later->get_subMeshes()[0]->animationSubGeometry->get_totalLenOfOneVertex(), 7);
}

// Each case spoils one thing in a valid set-up of two squares, then checks the message and whether
// the sub-mesh was given data. In the last case particle 1 starts at vertex 4 and claims 8
// vertices, so it would reach vertex 11 where the sub-geometry ends at 7.
TEST(ParticleAnimationSet, PreparationRefusesWhatItCannotFill) {
  struct Case {
    const char* what;
    // The geometry is passed as a reference to the pointer so that a case can put an object of
    // another type in its place.
    std::function<void(Prepared&, std::shared_ptr<q3d::core::base::Geometry>&)> change;
    const char* error;
    bool leavesData;  // whether the sub-meshes got their (part-filled) data
  } const cases[] = {
      {"no initialisation", [](Prepared& p, auto&) { p.set->initParticleFunc = rt::Dynamic(); }, "no initParticleFunc set",
       false},
      {"an ordinary geometry",
       [](Prepared&, auto& g) {
         auto plain = std::make_shared<q3d::core::base::Geometry>();
         // The sub-geometries are the same ones; only the container's type differs, so the refusal
         // can come from nothing else.
         for (const auto& sub : g->get_subGeometries()) plain->addSubGeometry(sub);
         g = plain;
       },
       "Particle animation can only be performed on a ParticleGeometry object", false},
      {"a value the node needs",
       [](Prepared& p, auto&) { p.set->initParticleFunc = particletest::initWith([](ParticleProperties&) {}); },
       "there is no PositionVector3D in param!", true},
      {"a particle in a sub-geometry the mesh does not draw",
       [](Prepared&, auto& g) {
         auto& particles = *std::static_pointer_cast<ParticleGeometry>(g)->particles;
         // The particle now points at a sub-geometry that belongs to no sub-mesh, so there is
         // nowhere to write its floats.
         particles[1]->subGeometry = std::make_shared<q3d::core::base::CompactSubGeometry>();
       },
       "particle 1 lies in a sub-geometry that the mesh does not draw", true},
      {"more particle vertices than the sub-geometry has",
       [](Prepared&, auto& g) { (*std::static_pointer_cast<ParticleGeometry>(g)->particles)[1]->numVertices = 8; },
       "particle vertices 4 to 11 lie outside the 8 vertices of their particle data", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepared prepared;
    std::shared_ptr<q3d::core::base::Geometry> geometry = particletest::squares(2);
    c.change(prepared, geometry);
    auto mesh = std::make_shared<Mesh>(geometry);
    EXPECT_EQ(qntest::errorOf([&] { prepared.set->generateAnimationSubGeometries(mesh); }), c.error);
    // The first two refusals come before any data is attached. The others arise while particles
    // are being filled, so after such an error a sub-mesh can hold incomplete data.
    EXPECT_EQ(mesh->get_subMeshes()[0]->animationSubGeometry != nullptr, c.leavesData);
  }
}

// Adds the two dynamic nodes in both orders and expects the same layout, because priority decides:
// position comes before follow.
TEST(ParticleAnimator, DynamicNodesAreLaidOutInTheSetsOrder) {
  for (const bool followFirst : {true, false}) {
    SCOPED_TRACE(followFirst);
    auto set = std::make_shared<ParticleAnimationSet>();
    auto follow = std::make_shared<nodes::ParticleFollowNode>(true, false);
    auto position = std::make_shared<nodes::ParticlePositionNode>(Mode::LOCAL_DYNAMIC);
    // The casts give both branches one type; the two node pointers have no common type of their
    // own.
    set->addAnimation(followFirst ? NodePtr(follow) : NodePtr(position));
    set->addAnimation(followFirst ? NodePtr(position) : NodePtr(follow));
    // Creating the animator writes the offsets into the set's nodes. Position takes floats 0 to 2
    // and follow 3 to 5, which gives the length of 6.
    auto animator = ParticleAnimator::create(set);
    EXPECT_EQ(position->dataOffset, 0);
    EXPECT_EQ(follow->dataOffset, 3);
    EXPECT_EQ(animator->get_totalLenOfOneVertex(), 6);
  }
  // The set's own time node is static, so an animator of an otherwise empty set has no floats to
  // store for each vertex.
  auto still = ParticleAnimator::create(std::make_shared<ParticleAnimationSet>());
  EXPECT_EQ(still->get_totalLenOfOneVertex(), 0);
}

TEST(ParticleAnimator, AnimatorsOfOneSetShareItsDataButNotTheirOwn) {
  Prepared prepared;
  // With both flags on, the follow node takes six floats for each vertex, all of them held by the
  // animator.
  prepared.set->addAnimation(std::make_shared<nodes::ParticleFollowNode>(true, true));
  auto first = ParticleAnimator::create(prepared.set), second = ParticleAnimator::create(prepared.set);
  const auto geometry = particletest::squares(3, 0.1, 2);
  auto a = std::make_shared<Mesh>(geometry), b = std::make_shared<Mesh>(geometry);
  prepared.set->generateAnimationSubGeometries(a);
  prepared.set->generateAnimationSubGeometries(b);
  // The second sub-mesh is used because it holds only particle 2, so a particle's index and its
  // place within the sub-geometry differ.
  auto& subA = *a->get_subMeshes()[1];
  auto& subB = *b->get_subMeshes()[1];
  first->generateAnimatorSubGeometry(subA);
  second->generateAnimatorSubGeometry(subB);
  ASSERT_EQ(subA.animationSubGeometry, subB.animationSubGeometry);
  ASSERT_TRUE(subA.animatorSubGeometry && subB.animatorSubGeometry);
  EXPECT_NE(subA.animatorSubGeometry, subB.animatorSubGeometry);
  EXPECT_EQ(subA.animatorSubGeometry->get_vertexData().size(), 4u * 6);
  // This compares pointers: the animator's data uses the very list of records made during
  // preparation, so preparation has to run first.
  EXPECT_EQ(subA.animatorSubGeometry->animationParticles, subA.animationSubGeometry->animationParticles);
  EXPECT_EQ(subB.animatorSubGeometry->animationParticles, subA.animationSubGeometry->animationParticles);
  // The records of the particle of this sub-geometry, with its timing.
  const auto& records = *subA.animationSubGeometry->animationParticles;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->index, 2);
  // The start vertex counts from the beginning of this sub-geometry, not of the whole mesh, so the
  // third particle starts at 0.
  EXPECT_EQ(records[0]->startVertexIndex, 0);
  EXPECT_DOUBLE_EQ(records[0]->totalTime, 2000.1);

  EXPECT_EQ(qntest::errorOf([&] { first->setRenderState(nullptr, nullptr, 0, 0, nullptr); }), "Must be subMesh");
}

TEST(ParticleAnimator, TimeIsResetAndClonesStartStill) {
  auto set = std::make_shared<ParticleAnimationSet>();
  auto animator = ParticleAnimator::create(set);
  // With automatic updating off, time moves only through the calls below and the exact comparisons
  // hold.
  animator->set_autoUpdate(false);
  const auto& timeNode = set->get_particleNodes()[0];
  const auto time = [&] { return animator->getAnimationState(timeNode)->get_time(); };
  animator->update(1200);
  EXPECT_EQ(time(), 1200);
  animator->resetTime(500);
  // The 1200 reached before no longer counts. The reset puts the time at minus its argument, so
  // 500 gives -500 and the default gives 0.
  EXPECT_EQ(time(), -500);
  animator->resetTime();
  EXPECT_EQ(time(), 0);

  // The original must be playing here, or a clone that copied the playing state would look the
  // same as one that starts still.
  animator->start();
  auto clone = std::static_pointer_cast<ParticleAnimator>(animator->clone());
  EXPECT_FALSE(clone->get_isPlaying());
  EXPECT_EQ(clone->get_particleAnimationSet(), set);
  // The set is shared but the states are not, so moving one animator's time leaves the other's
  // alone.
  EXPECT_NE(clone->getAnimationState(timeNode), animator->getAnimationState(timeNode));
  animator->stop();
}

// A state of a dynamic node of `floats` floats at offset 1 of 5, holding
// one value per particle.
struct ValuesState : states::ParticleStateBase {
  ValuesState(const ParticleAnimatorPtr& animator, int floats, std::vector<std::shared_ptr<Vector3D>> values)
      : ParticleStateBase(animator, std::make_shared<nodes::ParticleNodeBase>("Values", Mode::LOCAL_DYNAMIC, floats)) {
    // Offset 1 leaves float 0 free, and float 4 too when the node has three floats, so a write
    // outside the node's own range shows up.
    _particleNode->dataOffset = 1;
    replaceDynamicProperties(std::move(values));
  }
};

TEST(ParticleStateBase, DynamicValuesGoToTheVerticesOfTheirParticles) {
  const auto animator = ParticleAnimator::create(std::make_shared<ParticleAnimationSet>());
  std::vector<std::shared_ptr<Vector3D>> values;
  for (int i = 0; i < 8; ++i) values.push_back(vec(i, i + 0.5, -i, 10 + i));
  // Vertex data whose records start at particle 5: particles 5 and 6 of 4
  // vertices each, the data already holding 9s.
  const auto dataOf = [] {
    auto data = std::make_shared<AnimationSubGeometry>();
    // 8 vertices of 5 floats each, 40 in all.
    data->createVertexData(8, 5);
    std::fill(data->get_vertexData().begin(), data->get_vertexData().end(), 9.0);
    for (int p = 0; p < 2; ++p) {
      auto particle = std::make_shared<q3d::core::base::data::ParticleData>();
      particle->startVertexIndex = 4 * p;
      particle->numVertices = 4;
      // The first argument is the particle's index, 5 or 6, while its place in the list is 0 or 1.
      // A value picked by list place would be the wrong one.
      data->animationParticles->push_back(std::make_shared<data::ParticleAnimationData>(5 + p, 0, 1, 0, particle));
    }
    return data;
  };
  for (const int floats : {3, 4}) {
    SCOPED_TRACE(floats);
    auto data = dataOf();
    ValuesState(animator, floats, values).updateDynamicProperties(data);
    for (int v = 0; v < 8; ++v) {
      const double i = v < 4 ? 5 : 6;
      // With three floats vertex 4 reads 9, 6, 6.5, -6, 9; with four the last float becomes 16.
      // The 9s that remain are floats the update must not touch.
      EXPECT_EQ(floatsOf(*data, v, 0, 5), (std::vector<double>{9, i, i + 0.5, -i, floats == 4 ? 10 + i : 9})) << v;
    }
  }
}

}  // namespace
