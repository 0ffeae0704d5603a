#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/methods/BasicSpecularMethod.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Object.h"

namespace q3d::loaders::parsers {

// One face as the OBJ parser read it: absolute 1-based indices, one entry
// per corner in vertexIndices and indexIds, one per corner that gives it in
// uvIndices and normalIndices.
class FaceData : public rt::Object {
  QN_OBJECT(FaceData)
 public:
  std::vector<int> vertexIndices;
  std::vector<int> uvIndices;
  std::vector<int> normalIndices;
  std::vector<std::string> indexIds;
};

// The faces of one group. They are kept packed, a corner at a time; `faces`
// gives them as FaceData records.
class MaterialGroup : public rt::Object {
  QN_OBJECT(MaterialGroup)
 public:
  std::optional<std::string> url;

  std::vector<std::shared_ptr<FaceData>> get_faces() const;
  std::size_t faceCount() const { return faceStart.empty() ? 0 : faceStart.size() - 1; }

  // Corner c of the file: position, uv and normal numbers (0-based, -1 none).
  std::vector<std::int32_t> v, t, n;
  // Face f holds corners faceStart[f] .. faceStart[f + 1] - 1.
  std::vector<std::uint32_t> faceStart{0};
};

class Group : public rt::Object {
  QN_OBJECT(Group)
 public:
  std::optional<std::string> name;
  std::string materialID;
  std::vector<std::shared_ptr<MaterialGroup>> materialGroups;
};

class ObjectGroup : public rt::Object {
  QN_OBJECT(ObjectGroup)
 public:
  std::optional<std::string> name;
  std::vector<std::shared_ptr<Group>> groups;
};

// A library material ready to apply: a colour material, a texture, or
// neither (its texture failed).
class LoadedMaterial : public rt::Object {
  QN_OBJECT(LoadedMaterial)
 public:
  std::optional<std::string> materialID;
  std::shared_ptr<textures::Texture2DBase> texture;
  std::shared_ptr<materials::MaterialBase> cm;
  std::shared_ptr<materials::methods::BasicSpecularMethod> specularMethod;
  unsigned ambientColor = 0xFFFFFF;
  double alpha = 1.0;
};

// The specular settings and opacity of a textured material until its
// texture arrives.
class SpecularData : public rt::Object {
  QN_OBJECT(SpecularData)
 public:
  std::optional<std::string> materialID;
  std::shared_ptr<materials::methods::BasicSpecularMethod> basicSpecularMethod;
  unsigned ambientColor = 0xFFFFFF;
  double alpha = 1.0;
};

}  // namespace q3d::loaders::parsers
