/*
 * Turns the text of an MD5 mesh into a geometry, a mesh, a skeleton and an animation set.
 * readKeyword stores the counts or starts a joints or mesh block, whose step reads one joint or
 * one line per call. Joints fill _bindPoses and the skeleton, while each mesh block fills a
 * MeshData that joins _meshData at its closing brace. Only finish checks the references between
 * these records; it then sets _maxJointCount, and translateGeom uses that and the bind poses to
 * place the vertices. Counts must precede the records they limit.
 */
#include "q3d/loaders/parsers/MD5MeshParser.h"

#include <algorithm>
#include <cmath>

#include "q3d/animators/IAnimator.h"
#include "q3d/loaders/parsers/utils/ParserUtil.h"
#include "rt/Bind.h"

namespace q3d::loaders::parsers {

using core::math::Quaternion;

// Sets up a quarter turn about x, with the extra turn, if an axis is given, multiplied in from the
// right. It reaches joint positions in parseJoints and orientations in parseQuaternion; vertices
// receive it only through the bind poses.
MD5MeshParser::MD5MeshParser(const nme::geom::Vector3DPtr& axis, double angle) {
  _rotationQuat = std::make_shared<Quaternion>();
  _rotationQuat->fromAxisAngle(std::make_shared<nme::geom::Vector3D>(1, 0, 0), -M_PI / 2);
  if (axis) {
    auto extra = std::make_shared<Quaternion>();
    extra->fromAxisAngle(axis, angle);
    // Cloned because _rotationQuat is both an operand and the target of the product.
    auto base = _rotationQuat->clone();
    _rotationQuat->multiply(base, extra);
  }
}

bool MD5MeshParser::supportsType(const std::string& extension) {
  return utils::ParserUtil::isExtension(extension, "md5mesh");
}

bool MD5MeshParser::readKeyword(const std::string& token) {
  if (token == "numJoints") {
    _numJoints = getNextInt();
    // _declaredJoints stays empty until this keyword is read, which lets parseJoints tell a
    // missing count from a count of 0.
    _declaredJoints = boundedCount(_numJoints, 8, "joint");
    _bindPoses.clear();
  } else if (token == "numMeshes") {
    // Stored for information only: nothing here compares it with the number of mesh blocks read.
    _numMeshes = getNextInt();
  } else if (token == "joints") {
    parseJoints();
  } else if (token == "mesh") {
    parseMesh();
  } else {
    return false;
  }
  return true;
}

// Negating x mirrors the model. Joint positions and weight offsets both pass through here, so they
// stay in the same mirrored space.
nme::geom::Vector3DPtr MD5MeshParser::parseVector3D() {
  auto [x, y, z] = parseTriple();
  return std::make_shared<nme::geom::Vector3D>(-x, y, z);
}

// Flipping y and z is the counterpart for rotations of the x mirror in parseVector3D. The signs do
// not matter to w, which uses squares: (0, 0.6, 0) becomes (0, -0.6, 0) with w = -0.8. The model
// rotation is multiplied in last.
std::shared_ptr<Quaternion> MD5MeshParser::parseQuaternion() {
  auto [x, y, z] = parseTriple();
  auto q = std::make_shared<Quaternion>(x, -y, -z, 0);
  double t = 1 - x * x - y * y - z * z;
  // A sum of squares above 1, as rounding can give, makes w 0 instead of NaN.
  q->w = t < 0 ? 0 : -std::sqrt(t);
  auto result = std::make_shared<Quaternion>();
  result->multiply(_rotationQuat, q);
  return result;
}

// Reads the joints in file order, so a joint's number is its place in the block. The step keeps
// the growing list and the counter between calls, and the skeleton receives the list only when the
// block closes.
void MD5MeshParser::parseJoints() {
  if (getNextToken() != "{") sendUnknownKeywordError();
  if (!_declaredJoints) fail("joints block at line " + std::to_string(_line + 1) + " before numJoints");
  _skeleton = std::make_shared<animators::data::Skeleton>();
  // One joint per step, so that a long block spreads over several slices.
  _blockStep = [this, joints = std::vector<animators::data::SkeletonJointPtr>(), i = 0]() mutable {
    if (_reachedEOF) sendEOFError();
    checkedIndex(i, *_declaredJoints, "joint");
    auto joint = std::make_shared<animators::data::SkeletonJoint>();
    std::string name = parseLiteralString();
    int parent = getNextInt();
    // A parent must come earlier in the list, so joint 0 can only name a negative parent, which
    // marks a root.
    if (parent >= i) fail("joint " + std::to_string(i) + " names parent " + std::to_string(parent) + " not before it");
    // Position and orientation are read in separate statements because their order in the text is
    // fixed.
    auto p = _rotationQuat->rotatePoint(parseVector3D());
    auto q = parseQuaternion();
    auto bind = q->toMatrix3D();
    // The translation is appended after the rotation, so a point is first turned about the joint
    // and then moved to it.
    bind->appendTranslation(p->x, p->y, p->z);
    _bindPoses.push_back(bind);
    // invert changes the matrix in place, so it works on a clone: translateGeom still needs the
    // forward matrix kept in _bindPoses, while the skeleton joint stores the inverse.
    auto inverse = bind->clone();
    inverse->invert();
    joint->name = name;
    joint->parentIndex = parent;
    joint->inverseBindPose = inverse->get_rawData();
    joints.push_back(joint);
    ++i;
    if (!blockEnds()) return false;
    if (_skeleton) _skeleton->joints = std::move(joints);
    return true;
  };
}

// Installs a step that holds the unfinished mesh and its counts between calls. Vertices, triangles
// and weights are stored under the index they carry, so they may come in any order after their
// count, and a repeated index replaces the earlier record.
void MD5MeshParser::parseMesh() {
  if (getNextToken() != "{") sendUnknownKeywordError();
  // An empty count is treated as 0 below, so a record that comes before its count fails the index
  // check.
  struct Counts {
    std::optional<int> verts, tris, weights;
  };
  auto mesh = std::make_shared<MeshData>();
  // One line of the block per step, so that a large mesh spreads over
  // several slices; every step consumes a token or fails.
  _blockStep = [this, mesh, n = Counts()]() mutable {
    auto count = [this](const char* what) {
      // The count is the next token; the lists are never larger.
      int c = getNextInt();
      return boundedCount(c, 6, what);
    };
    std::string token = getNextToken();
    if (token == "}") {
      _meshData.push_back(mesh);
      return true;
    }
    // Tested after the closing brace, so a brace that is the last token of the text still ends the
    // block properly.
    if (token.empty() && _reachedEOF) sendEOFError();
    if (token == "//") {
      ignoreLine();
    } else if (token == "shader") {
      _shaders.push_back(parseLiteralString());
    } else if (token == "numverts") {
      n.verts = count("vertex");
      // Entries stay null until their vert line is read, which is how finish finds missing
      // vertices.
      mesh->vertexData.assign(static_cast<std::size_t>(*n.verts), nullptr);
    } else if (token == "numtris") {
      n.tris = count("triangle");
      // Three corners per triangle, with -1 marking a corner not yet read; finish refuses any that
      // remain.
      mesh->indices.assign(static_cast<std::size_t>(*n.tris) * 3, -1);
    } else if (token == "numweights") {
      n.weights = count("weight");
      mesh->weightData.assign(static_cast<std::size_t>(*n.weights), nullptr);
    } else if (token == "vert") {
      auto v = std::make_shared<VertexData>();
      v->index = checkedIndex(getNextInt(), n.verts.value_or(0), "vertex");
      expectToken("(");
      v->s = getNextNumber();
      v->t = getNextNumber();
      expectToken(")");
      v->startWeight = getNextInt();
      v->countWeight = getNextInt();
      mesh->vertexData[static_cast<std::size_t>(v->index)] = v;
    } else if (token == "tri") {
      int k = checkedIndex(getNextInt(), n.tris.value_or(0), "triangle");
      // Triangle 2 fills entries 6, 7 and 8. The vertex numbers are left to finish, as the
      // vertices may not have been read yet.
      for (int c = 0; c < 3; ++c) mesh->indices[static_cast<std::size_t>(3 * k + c)] = getNextInt();
    } else if (token == "weight") {
      auto w = std::make_shared<JointData>();
      w->index = checkedIndex(getNextInt(), n.weights.value_or(0), "weight");
      // The joint number is checked in finish, because the joints block may come after this mesh.
      w->joint = getNextInt();
      w->bias = getNextNumber();
      w->pos = parseVector3D();
      mesh->weightData[static_cast<std::size_t>(w->index)] = w;
    }
    return false;
  };
}

// Finds the largest number of weights with a nonzero bias on any vertex of any mesh: biases 0.5,
// 0.5 and 0 count as 2. It follows entries and weight ranges untested, so it must run after the
// checks in finish.
void MD5MeshParser::calculateMaxJointCount() {
  _maxJointCount = 0;
  for (const auto& mesh : _meshData)
    for (const auto& v : mesh->vertexData) {
      int zero = 0;
      for (int j = 0; j < v->countWeight; ++j)
        if (mesh->weightData[static_cast<std::size_t>(v->startWeight + j)]->bias == 0) ++zero;
      _maxJointCount = std::max(_maxJointCount, v->countWeight - zero);
    }
}

std::shared_ptr<core::base::SkinnedSubGeometry> MD5MeshParser::translateGeom(const MeshData& mesh) {
  const int J = _maxJointCount;
  std::size_t n = mesh.vertexData.size();
  auto sub = std::make_shared<core::base::SkinnedSubGeometry>(J);
  auto uvs = std::make_shared<std::vector<double>>(2 * n, 0.0);
  auto positions = std::make_shared<std::vector<double>>(3 * n, 0.0);
  auto jointIndices = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(J) * n, 0);
  auto jointWeights = std::make_shared<std::vector<double>>(static_cast<std::size_t>(J) * n, 0.0);
  std::size_t slot = 0;
  for (const auto& v : mesh.vertexData) {
    std::size_t at = static_cast<std::size_t>(v->index);
    double x = 0, y = 0, z = 0;
    int used = 0;
    for (int j = 0; j < v->countWeight; ++j) {
      const JointData& w = *mesh.weightData[static_cast<std::size_t>(v->startWeight + j)];
      // Weights without a positive bias take no slot. calculateMaxJointCount leaves out only those
      // equal to 0, so the slots used never exceed J.
      if (w.bias <= 0) continue;
      auto p = _bindPoses[static_cast<std::size_t>(w.joint)]->transformVector(w.pos);
      x += p->x * w.bias, y += p->y * w.bias, z += p->z * w.bias;
      (*jointIndices)[slot] = static_cast<std::uint32_t>(w.joint * 3);
      (*jointWeights)[slot] = w.bias;
      ++slot, ++used;
    }
    // Passes over the unused slots, which keep joint 0 and weight 0. With J = 4 and two weights
    // used, it moves on by 2, so the next vertex starts at a multiple of 4.
    slot += static_cast<std::size_t>(J - used);
    (*positions)[3 * at] = x, (*positions)[3 * at + 1] = y, (*positions)[3 * at + 2] = z;
    (*uvs)[2 * at] = v->s, (*uvs)[2 * at + 1] = v->t;
  }
  // The indices change from int to unsigned here, which needs finish to have refused negative
  // ones.
  sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(mesh.indices.begin(), mesh.indices.end()));
  sub->fromVectors(positions, uvs, nullptr, nullptr);
  // The two getters are called for their effect, so that normals and tangents are derived from the
  // bind pose. Automatic derivation is switched off only afterwards; doing that first would leave
  // nothing to derive them.
  sub->get_vertexNormalData();
  sub->get_vertexTangentData();
  sub->set_autoDeriveVertexTangents(false);
  sub->set_autoDeriveVertexNormals(false);
  sub->updateJointIndexData(jointIndices);
  sub->updateJointWeightsData(jointWeights);
  return sub;
}

// Checks all meshes before building anything, so a bad reference in the last mesh leaves no partly
// built geometry. A mesh block is required, but a joints block is not.
void MD5MeshParser::finish() {
  if (_meshData.empty()) fail("the file holds no mesh block");
  // Every reference between the records must hold before anything is built.
  for (const auto& mesh : _meshData) {
    int verts = static_cast<int>(mesh->vertexData.size()), weights = static_cast<int>(mesh->weightData.size());
    for (std::size_t i = 0; i < mesh->vertexData.size(); ++i) {
      const auto& v = mesh->vertexData[i];
      if (!v) fail("mesh vertex " + std::to_string(i) + " is missing");
      if (v->index < 0 || v->index >= verts)
        fail("vertex " + std::to_string(i) + " has index " + std::to_string(v->index) + " of " + std::to_string(verts));
      if (v->startWeight < 0 || v->countWeight < 0 || v->startWeight + v->countWeight > weights)
        fail("vertex " + std::to_string(i) + " names weights beyond the " + std::to_string(weights) + " of its mesh");
    }
    for (std::size_t i = 0; i < mesh->weightData.size(); ++i) {
      const auto& w = mesh->weightData[i];
      // Every declared weight must be present, even one that no vertex uses.
      if (!w) fail("mesh weight " + std::to_string(i) + " is missing");
      // The limit is the number of joints actually read, not the number that numJoints declared.
      if (w->joint < 0 || static_cast<std::size_t>(w->joint) >= _bindPoses.size())
        fail("weight " + std::to_string(i) + " names joint " + std::to_string(w->joint) + " of " +
             std::to_string(_bindPoses.size()));
    }
    // This also catches triangles that were declared but never read, whose corners are still -1.
    for (int index : mesh->indices)
      if (index < 0 || index >= verts) fail("a triangle names vertex " + std::to_string(index) + " of " + std::to_string(verts));
  }
  // Has to come before the animation set and translateGeom, since both are sized by the result. It
  // spans all meshes, so every sub-geometry uses the same number of slots per vertex.
  calculateMaxJointCount();
  _animationSet = std::make_shared<animators::SkeletonAnimationSet>(_maxJointCount);
  _geometry = std::make_shared<core::base::Geometry>();
  _mesh = std::make_shared<entities::Mesh>(_geometry, nullptr);
  // A mesh without triangles or vertices adds no sub-geometry, though it has passed the same
  // checks.
  for (const auto& mesh : _meshData)
    if (!mesh->indices.empty() && !mesh->vertexData.empty()) _geometry->addSubGeometry(translateGeom(*mesh));
  finalizeAsset(_geometry);
  finalizeAsset(_mesh);
  // The skeleton is null when the text has no joints block; the other assets are delivered without
  // it.
  if (_skeleton) finalizeAsset(_skeleton);
  finalizeAsset(_animationSet);
}

QN_REGISTER_CLASS(VertexData, "q3d.loaders.parsers.VertexData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("index", &VertexData::index);
  c.field("s", &VertexData::s);
  c.field("t", &VertexData::t);
  c.field("startWeight", &VertexData::startWeight);
  c.field("countWeight", &VertexData::countWeight);
}

QN_REGISTER_CLASS(JointData, "q3d.loaders.parsers.JointData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("index", &JointData::index);
  c.field("joint", &JointData::joint);
  c.field("bias", &JointData::bias);
  c.field("pos", &JointData::pos);
}

QN_REGISTER_CLASS(MeshData, "q3d.loaders.parsers.MeshData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("vertexData", &MeshData::vertexData);
  c.field("weightData", &MeshData::weightData);
  c.field("indices", &MeshData::indices);
}

QN_REGISTER_CLASS(MD5MeshParser, "q3d.loaders.parsers.MD5MeshParser", MD5ParserBase) {
  using T = MD5MeshParser;
  describeMD5Parser(c);
  c.constants({{"NUM_JOINTS_TOKEN", "numJoints"}, {"NUM_MESHES_TOKEN", "numMeshes"}, {"JOINTS_TOKEN", "joints"},
               {"MESH_TOKEN", "mesh"}, {"MESH_SHADER_TOKEN", "shader"}, {"MESH_NUM_VERTS_TOKEN", "numverts"},
               {"MESH_VERT_TOKEN", "vert"}, {"MESH_NUM_TRIS_TOKEN", "numtris"}, {"MESH_TRI_TOKEN", "tri"},
               {"MESH_NUM_WEIGHTS_TOKEN", "numweights"}, {"MESH_WEIGHT_TOKEN", "weight"}});
  // The counts are read-only here, while the lists and the built objects can be replaced.
  c.field("_numJoints", &T::_numJoints, rt::readOnly);
  c.field("_numMeshes", &T::_numMeshes, rt::readOnly);
  c.field("_mesh", &T::_mesh);
  c.field("_shaders", &T::_shaders);
  c.field("_maxJointCount", &T::_maxJointCount, rt::readOnly);
  c.field("_meshData", &T::_meshData);
  c.field("_bindPoses", &T::_bindPoses);
  c.field("_geometry", &T::_geometry);
  c.field("_skeleton", &T::_skeleton);
  c.field("_animationSet", &T::_animationSet);
  c.field("_rotationQuat", &T::_rotationQuat);
}

}  // namespace q3d::loaders::parsers
