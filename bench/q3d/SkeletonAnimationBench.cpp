// 100 skinned characters of 50 joints and 5,000 vertices each, playing a
// 30-key walk clip, each at its own phase. One frame of the animation
// update is every animator's time step and the joint palette read that
// GPU skinning uploads; beside it, a plain loop computing the same joint
// matrices from flat arrays (blend of two key frames, model-space pose,
// palette). Then the same with CPU skinning of all vertices, beside a plain
// skinning loop over the same palettes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/SkeletonAnimator.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/animators/data/SkeletonPose.h"
#include "q3d/animators/nodes/SkeletonClipNode.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/entities/Mesh.h"
#include "q3d/materials/ColorMaterial.h"

namespace {

using namespace q3d::animators;
constexpr int kCharacters = 100;
constexpr int kJoints = 50;
constexpr int kVertices = 5000;
constexpr int kKeys = 30;
// The 30 keys span 29 intervals, so one loop of the clip lasts 29 × 33 = 957 ms.
constexpr int kKeyMs = 33;
constexpr int kFrameMs = 16;
constexpr int kJointsPerVertex = 4;

struct Key {
  double q[4];  // x, y, z, w
  double t[3];
};

// Joint j of key k: a swing about an axis of its own, a bone of length 1
// along the parent's y.
Key key(int k, int j) {
  // The swing stays within 0.4 radians and its phase shifts with the joint. The axis is normalised
  // by dividing the sine by its length n, which cannot be zero because az is fixed at 0.5.
  const double a = 0.4 * std::sin(0.2 * k + j), half = a / 2;
  const double ax = std::sin(j * 1.3), ay = std::cos(j * 0.7), az = 0.5;
  const double n = std::sqrt(ax * ax + ay * ay + az * az), s = std::sin(half) / n;
  // The root sits at the origin; the other joints are offset by (0, 1, 0) from their parents.
  Key out{{ax * s, ay * s, az * s, std::cos(half)}, {0, j == 0 ? 0.0 : 1.0, 0}};
  return out;
}

// A tree of joints: each joint's parent is an earlier one.
int parentOf(int j) { return j == 0 ? -1 : (j - 1) / 2; }

// The animated characters shared by the benchmarks. They have one skeleton and one clip in common,
// while each has its own animation set and animator.
struct Rigs {
  Rigs() {
    skeleton = std::make_shared<data::Skeleton>();
    for (int j = 0; j < kJoints; ++j) {
      auto joint = std::make_shared<data::SkeletonJoint>();
      joint->parentIndex = parentOf(j);
      // Stored column after column, with the translation in elements 12 to 14: joint 2 gets (0.2,
      // -1, 0.2). Plain copies these same numbers, so both roads multiply by the same matrix.
      joint->inverseBindPose = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1 * j, -0.5 * j, 0.2, 1};
      skeleton->joints.push_back(joint);
    }
    clip = std::make_shared<nodes::SkeletonClipNode>();
    // Named before any set receives the clip, since play() and reset() refer to it by this name.
    clip->set_name("walk");
    for (int k = 0; k < kKeys; ++k) {
      auto pose = std::make_shared<data::SkeletonPose>();
      for (int j = 0; j < kJoints; ++j) {
        const Key c = key(k, j);
        auto p = std::make_shared<data::JointPose>();
        p->orientation->x = c.q[0];
        p->orientation->y = c.q[1];
        p->orientation->z = c.q[2];
        p->orientation->w = c.q[3];
        p->translation->x = c.t[0];
        p->translation->y = c.t[1];
        p->translation->z = c.t[2];
        pose->jointPoses.push_back(p);
      }
      clip->addFrame(pose, kKeyMs);
    }
    for (int i = 0; i < kCharacters; ++i) {
      auto set = std::make_shared<SkeletonAnimationSet>(kJointsPerVertex);
      set->addAnimation(clip);
      auto animator = std::make_shared<SkeletonAnimator>(set, skeleton);
      // The benchmarks pass the time to update() themselves, so the animator must not advance on
      // its own.
      animator->set_autoUpdate(false);
      // Root motion is not carried over to a mesh's position; the plain loop leaves the root's
      // translation out as well.
      animator->updatePosition = false;
      animator->play("walk");
      // The offset is negative so that it adds to the time: character 3 plays 111 ms ahead. The
      // plain loops write the same phase as time + 37 * i.
      animator->reset("walk", -37 * i);  // each character at its own phase
      animators.push_back(animator);
    }
  }

  // One mesh of kVertices per character, on the CPU path.
  void makeMeshes() {
    // Both skinning benchmarks call this, and each may be entered more than once, so the meshes
    // are built the first time and then kept.
    if (!meshes.empty()) return;
    std::vector<double> xyz, uv, normals, tangents, weights;
    std::vector<std::uint32_t> joints, triangles;
    for (int v = 0; v < kVertices; ++v) {
      xyz.insert(xyz.end(), {std::sin(v * 0.01), v * 0.002, std::cos(v * 0.01)});
      uv.insert(uv.end(), {0, 0});
      normals.insert(normals.end(), {0, 0, 1});
      tangents.insert(tangents.end(), {1, 0, 0});
      for (int k = 0; k < kJointsPerVertex; ++k) {
        // The index is stored times three because a joint takes three rows of four in the palette.
        // Vertex 700 has joints 7, 8, 9 and 10, stored as 21, 24, 27 and 30. The remainder wraps
        // the last vertices round to the first joints.
        joints.push_back(static_cast<std::uint32_t>(3 * ((v / 100 + k) % kJoints)));
        // 0.4 and three times 0.2 add up to 1, so blending the joints does not scale the vertex.
        weights.push_back(k == 0 ? 0.4 : 0.2);
      }
    }
    // Whole triples only: 1,666 triangles, with the last two vertices in none. They are skinned
    // all the same, as skinning goes by vertex.
    for (int v = 0; v + 2 < kVertices; v += 3) triangles.insert(triangles.end(), {std::uint32_t(v), std::uint32_t(v + 1), std::uint32_t(v + 2)});
    // Makes a fresh copy at each call, so no two characters share an array.
    auto list = [](const std::vector<double>& v) { return std::make_shared<std::vector<double>>(v); };
    for (int i = 0; i < kCharacters; ++i) {
      auto sub = std::make_shared<q3d::core::base::SkinnedSubGeometry>(kJointsPerVertex);
      sub->fromVectors(list(xyz), list(uv), list(normals), list(tangents));
      sub->updateJointIndexData(std::make_shared<std::vector<std::uint32_t>>(joints));
      sub->updateJointWeightsData(list(weights));
      sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(triangles));
      auto geometry = std::make_shared<q3d::core::base::Geometry>();
      geometry->addSubGeometry(sub);
      auto mesh = std::make_shared<q3d::entities::Mesh>(geometry, std::make_shared<q3d::materials::ColorMaterial>());
      mesh->set_animator(animators[static_cast<std::size_t>(i)]);
      // Takes the character's set off the GPU path, so that its vertices are skinned on the CPU.
      animators[static_cast<std::size_t>(i)]->get_animationSet()->cancelGPUCompatibility();
      meshes.push_back(mesh);
    }
  }

  std::shared_ptr<data::Skeleton> skeleton;
  std::shared_ptr<nodes::SkeletonClipNode> clip;
  // animators[i] drives meshes[i]; the skinning benchmark relies on the shared index.
  std::vector<std::shared_ptr<SkeletonAnimator>> animators;
  std::vector<std::shared_ptr<q3d::entities::Mesh>> meshes;
};

Rigs& rigs() {
  static Rigs r;
  return r;
}

void BM_SkeletonAnimationUpdate(benchmark::State& state) {
  Rigs& r = rigs();
  // makeMeshes() cancels GPU compatibility on these same shared sets, so it is restored before the
  // palette path is timed.
  for (auto& a : r.animators) a->get_animationSet()->resetGPUCompatibility();
  int time = 0;
  for (auto _ : state) {
    time += kFrameMs;
    for (auto& a : r.animators) {
      a->update(time);
      // The palette is read inside the loop because the read is part of the frame's work, and not
      // merely a check on the result.
      benchmark::DoNotOptimize(a->get_globalMatrices().data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_SkeletonAnimationUpdate)->Unit(benchmark::kMicrosecond);

// The same palettes from flat arrays.
struct Plain {
  // Keys, parents and bind matrices come from the same functions and skeleton as the animators, so
  // both roads start from equal data.
  Plain() {
    for (int k = 0; k < kKeys; ++k)
      for (int j = 0; j < kJoints; ++j) keys.push_back(key(k, j));
    const auto& joints = rigs().skeleton->joints;
    for (int j = 0; j < kJoints; ++j) {
      parents.push_back(parentOf(j));
      std::array<double, 16> b;
      std::copy(joints[static_cast<std::size_t>(j)]->inverseBindPose.begin(),
                joints[static_cast<std::size_t>(j)]->inverseBindPose.end(), b.begin());
      bind.push_back(b);
    }
    // Twelve numbers a joint, three rows of four, which makes 600 for a character.
    palettes.assign(kCharacters, std::vector<double>(12 * kJoints));
  }

  // Fills out with the joint matrices for one moment of the looping clip. One pass over the joints
  // is enough, because a parent's index is lower than its child's and its global pose is ready by
  // then.
  void palette(int localTime, std::vector<double>& out) {
    const int total = (kKeys - 1) * kKeyMs;
    int t = localTime % total;
    // The remainder keeps the sign of the dividend: -37 stays -37 and becomes 920 here.
    if (t < 0) t += total;
    // The whole part picks the key and the fraction the blend: at 100 ms, f is about 3.03, so key
    // 3 is blended with about 0.03 of key 4.
    const double f = (kKeys - 1) * (static_cast<double>(t) / total);
    const int cur = static_cast<int>(f);
    const double w = f - cur;
    const Key* a = &keys[static_cast<std::size_t>(cur * kJoints)];
    // A looping clip blends its last interval into the first key.
    const int next = cur + 1 >= kKeys - 1 ? 0 : cur + 1;
    // At 940 ms, f is about 28.48, so key 28 is blended with key 0. The last key, 29, is never
    // read.
    const Key* b = &keys[static_cast<std::size_t>(next * kJoints)];
    for (int j = 0; j < kJoints; ++j) {
      // Blend: normalised linear on the shorter arc, translation linear
      // (the root's is root motion, left out).
      const double* qa = a[j].q;
      const double* qb = b[j].q;
      const double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
      // A quaternion and its negative describe the same rotation; flipping the sign when the dot
      // product is negative avoids the long way round.
      const double s = dot < 0 ? -1 : 1;
      double q[4];
      for (int c = 0; c < 4; ++c) q[c] = qa[c] + w * (s * qb[c] - qa[c]);
      // A linear blend of two unit quaternions falls short of unit length, and the rotation
      // formulas below hold for unit ones.
      const double n = 1 / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      Key& g = global[static_cast<std::size_t>(j)];
      double lt[3] = {0, 0, 0};
      if (j > 0)
        for (int c = 0; c < 3; ++c) lt[c] = a[j].t[c] + w * (b[j].t[c] - a[j].t[c]);
      const double lq[4] = {q[0] * n, q[1] * n, q[2] * n, q[3] * n};
      const int p = parents[static_cast<std::size_t>(j)];
      if (p < 0) {
        std::copy(lq, lq + 4, g.q);
        std::copy(lt, lt + 3, g.t);
      } else {
        const Key& pg = global[static_cast<std::size_t>(p)];
        const double px = pg.q[0], py = pg.q[1], pz = pg.q[2], pw = pg.q[3];
        // Parent rotation applied to the local translation, then the parent's offset.
        const double w1 = -px * lt[0] - py * lt[1] - pz * lt[2];
        // These are the parts of parent × translation; the lines that fill g.t multiply them by
        // the parent's conjugate, which completes the rotation.
        const double x1 = pw * lt[0] + py * lt[2] - pz * lt[1];
        const double y1 = pw * lt[1] - px * lt[2] + pz * lt[0];
        const double z1 = pw * lt[2] + px * lt[1] - py * lt[0];
        g.t[0] = -w1 * px + x1 * pw - y1 * pz + z1 * py + pg.t[0];
        g.t[1] = -w1 * py + x1 * pz + y1 * pw - z1 * px + pg.t[1];
        g.t[2] = -w1 * pz - x1 * py + y1 * px + z1 * pw + pg.t[2];
        // Parent times local, in that order, since quaternion products do not commute. The sources
        // are lq and the parent's entry, so writing g.q piece by piece disturbs nothing still to
        // be read.
        g.q[3] = pw * lq[3] - px * lq[0] - py * lq[1] - pz * lq[2];
        g.q[0] = pw * lq[0] + px * lq[3] + py * lq[2] - pz * lq[1];
        g.q[1] = pw * lq[1] - px * lq[2] + py * lq[3] + pz * lq[0];
        g.q[2] = pw * lq[2] + px * lq[1] - py * lq[0] + pz * lq[3];
      }
      // Rows of rotation × inverse bind pose, plus the translation.
      const double x = g.q[0], y = g.q[1], z = g.q[2], qw = g.q[3];
      const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * qw), 2 * (x * z + y * qw)},
                              {2 * (x * y + z * qw), 1 - 2 * (x * x + z * z), 2 * (y * z - x * qw)},
                              {2 * (x * z - y * qw), 2 * (y * z + x * qw), 1 - 2 * (x * x + y * y)}};
      const auto& m = bind[static_cast<std::size_t>(j)];
      double* o = &out[static_cast<std::size_t>(12 * j)];
      for (int row = 0; row < 3; ++row) {
        // The bind matrix is stored by columns, so m[4 * c] starts column c. At c = 3 this yields
        // the bind translation rotated into model space, to which the joint's own offset is then
        // added. The constant bottom row is not stored.
        for (int c = 0; c < 4; ++c) o[4 * row + c] = r[row][0] * m[4 * c] + r[row][1] * m[4 * c + 1] + r[row][2] * m[4 * c + 2];
        o[4 * row + 3] += g.t[row];
      }
    }
  }

  // Key k of joint j is at k * kJoints + j.
  std::vector<Key> keys;
  std::vector<int> parents;
  std::vector<std::array<double, 16>> bind;
  // Scratch for palette(), rewritten on each call and read back within it for the parents' poses.
  std::array<Key, kJoints> global{};
  std::vector<std::vector<double>> palettes;
};

// Whether the plain loop computes what the animator does.
bool samePalettes(Plain& plain) {
  auto set = std::make_shared<SkeletonAnimationSet>(kJointsPerVertex);
  set->addAnimation(rigs().clip);
  auto animator = std::make_shared<SkeletonAnimator>(set, rigs().skeleton);
  animator->set_autoUpdate(false);
  animator->play("walk");
  std::vector<double> expected(12 * kJoints);
  // 950 ms falls in the last interval, where the clip blends back into its first key, so the wrap
  // is checked too. This animator has no phase offset, so the times are passed to both sides as
  // they are.
  for (int time : {100, 500, 950}) {
    animator->update(time);
    plain.palette(time, expected);
    const auto& got = animator->get_globalMatrices();
    for (std::size_t k = 0; k < expected.size(); ++k)
      if (std::abs(got[k] - expected[k]) > 1e-9) return false;
  }
  return true;
}

void BM_PlainJointMatrices(benchmark::State& state) {
  Plain plain;
  // After SkipWithError the timed loop ends without running its body, so no return is needed.
  if (!samePalettes(plain)) state.SkipWithError("the plain loop's palettes differ from the animator's");
  int time = 0;
  for (auto _ : state) {
    time += kFrameMs;
    for (int i = 0; i < kCharacters; ++i) {
      auto& out = plain.palettes[static_cast<std::size_t>(i)];
      plain.palette(time + 37 * i, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainJointMatrices)->Unit(benchmark::kMicrosecond);

void BM_SkeletonAnimationCpuSkinning(benchmark::State& state) {
  Rigs& r = rigs();
  r.makeMeshes();
  int time = 0;
  for (auto _ : state) {
    time += kFrameMs;
    for (std::size_t i = 0; i < r.animators.size(); ++i) {
      r.animators[i]->update(time);
      auto* sub = r.meshes[i]->get_subMeshes()[0].get();
      // No stage proxy or camera is passed, as nothing is drawn; the call is here for the
      // skinning.
      r.animators[i]->setRenderState(nullptr, sub, 0, 0, nullptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_SkeletonAnimationCpuSkinning)->Unit(benchmark::kMillisecond);

void BM_PlainCpuSkinning(benchmark::State& state) {
  Plain plain;
  Rigs& r = rigs();
  r.makeMeshes();
  // The meshes were filled from the same lists, so the first one's data can stand for the rest.
  auto& g = static_cast<q3d::core::base::SkinnedSubGeometry&>(*r.meshes[0]->get_subMeshes()[0]->get_subGeometry());
  const std::vector<double> vertices = *g.get_vertexData();
  const auto& indices = *g.get_jointIndexData();
  const auto& weights = *g.get_jointWeightsData();
  // Each output starts as a full copy of the source, because the loop rewrites just nine of the 13
  // numbers of a vertex.
  std::vector<std::vector<double>> out(kCharacters, vertices);
  int time = 0;
  for (auto _ : state) {
    time += kFrameMs;
    for (int i = 0; i < kCharacters; ++i) {
      auto& palette = plain.palettes[static_cast<std::size_t>(i)];
      plain.palette(time + 37 * i, palette);
      double* dst = out[static_cast<std::size_t>(i)].data();
      for (int v = 0; v < kVertices; ++v) {
        // Thirteen numbers a vertex: position at 0, normal at 3, tangent at 6. Reading from the
        // untouched source, and not from dst, keeps one frame's deformation out of the next.
        const double* p = &vertices[static_cast<std::size_t>(13 * v)];
        double s[9] = {};
        for (int k = 0; k < kJointsPerVertex; ++k) {
          const std::size_t at = static_cast<std::size_t>(v * kJointsPerVertex + k);
          const double wt = weights[at];
          // The stored index is already three times the joint, so four times that is its offset:
          // joint 7 is stored as 21 and starts at 84, which is 12 × 7.
          const double* m = &palette[4 * indices[at]];
          for (int row = 0; row < 3; ++row) {
            const double* mr = m + 4 * row;
            s[row] += wt * (mr[0] * p[0] + mr[1] * p[1] + mr[2] * p[2] + mr[3]);
            // Normals and tangents are directions, so they are rotated without the translation in
            // mr[3].
            s[3 + row] += wt * (mr[0] * p[3] + mr[1] * p[4] + mr[2] * p[5]);
            s[6 + row] += wt * (mr[0] * p[6] + mr[1] * p[7] + mr[2] * p[8]);
          }
        }
        std::copy(s, s + 9, dst + 13 * v);
      }
      benchmark::DoNotOptimize(dst);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainCpuSkinning)->Unit(benchmark::kMillisecond);

}  // namespace
