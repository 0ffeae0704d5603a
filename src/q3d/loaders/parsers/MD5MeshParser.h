#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "q3d/animators/SkeletonAnimationSet.h"
#include "q3d/animators/data/Skeleton.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/loaders/parsers/MD5ParserBase.h"

namespace q3d::loaders::parsers {

class VertexData : public rt::Object {
  QN_OBJECT(VertexData)
 public:
  int index = 0;
  double s = 0, t = 0;
  int startWeight = 0, countWeight = 0;
};

class JointData : public rt::Object {
  QN_OBJECT(JointData)
 public:
  int index = 0, joint = 0;
  double bias = 0;
  nme::geom::Vector3DPtr pos;
};

class MeshData : public rt::Object {
  QN_OBJECT(MeshData)
 public:
  std::vector<std::shared_ptr<VertexData>> vertexData;
  std::vector<std::shared_ptr<JointData>> weightData;
  std::vector<int> indices;
};

// Reads an MD5 mesh file: a geometry of skinned sub-geometries (one per
// mesh block), a mesh on it, the skeleton in its bind pose and a skeleton
// animation set (the last two where the program has the animation classes).
//
// Record numbers must lie below the count line before them (numverts,
// numtris, numweights, numJoints), counts may not exceed what the text can
// hold, and every reference (a vertex's weights, a weight's joint, a
// triangle's vertices) must name an existing record; a file that breaks
// this fails with the line of the offence; so does a file without a mesh.
class MD5MeshParser : public MD5ParserBase {
  QN_OBJECT(MD5MeshParser)
 public:
  explicit MD5MeshParser(const nme::geom::Vector3DPtr& additionalRotationAxis = nullptr,
                         double additionalRotationRadians = 0);

  static bool supportsType(const std::string& extension);
  static bool supportsData(const rt::Dynamic&) { return false; }

  int _numJoints = 0;
  int _numMeshes = 0;
  std::shared_ptr<entities::Mesh> _mesh;
  std::vector<std::string> _shaders;
  int _maxJointCount = 0;
  std::vector<std::shared_ptr<MeshData>> _meshData;
  std::vector<std::shared_ptr<nme::geom::Matrix3D>> _bindPoses;
  std::shared_ptr<core::base::Geometry> _geometry;
  animators::data::SkeletonPtr _skeleton;
  animators::SkeletonAnimationSetPtr _animationSet;
  std::shared_ptr<core::math::Quaternion> _rotationQuat;

 private:
  bool readKeyword(const std::string& token) override;
  void finish() override;
  void parseJoints();
  void parseMesh();
  nme::geom::Vector3DPtr parseVector3D();
  std::shared_ptr<core::math::Quaternion> parseQuaternion();
  void calculateMaxJointCount();
  std::shared_ptr<core::base::SkinnedSubGeometry> translateGeom(const MeshData& mesh);

  std::optional<int> _declaredJoints;
};

}  // namespace q3d::loaders::parsers
