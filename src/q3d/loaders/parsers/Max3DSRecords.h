/*
 * Plain records that pass a 3DS file's content from the reading steps of Max3DSParser to the steps
 * that build meshes. An ObjectVO holds flat lists for one object, a MaterialVO shares ownership of
 * its TextureVO maps, and VertexVO and FaceVO hold one vertex or face each.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/geom/Vector3D.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Object.h"

namespace q3d::loaders::parsers {

class TextureVO : public rt::Object {
  QN_OBJECT(TextureVO)
 public:
  std::optional<std::string> url;
  std::shared_ptr<textures::Texture2DBase> texture;
};

class MaterialVO : public rt::Object {
  QN_OBJECT(MaterialVO)
 public:
  std::optional<std::string> name;
  int ambientColor = 0;
  int diffuseColor = 0;
  int specularColor = 0;
  bool twoSided = false;
  std::shared_ptr<TextureVO> colorMap;
  std::shared_ptr<TextureVO> specularMap;
  std::shared_ptr<materials::MaterialBase> material;
};

class ObjectVO : public rt::Object {
  QN_OBJECT(ObjectVO)
 public:
  std::optional<std::string> name;
  std::optional<std::string> type;
  double pivotX = 0, pivotY = 0, pivotZ = 0;
  std::optional<std::vector<double>> transform;
  std::vector<double> verts;
  std::vector<int> indices;
  // Unset and empty are different states, so test the optional before using the list.
  std::optional<std::vector<double>> uvs;
  // Iterates in key order, while the materials list below keeps the order of insertion.
  std::map<std::string, std::vector<int>> materialFaces;
  std::vector<std::string> materials;
  std::vector<int> smoothingGroups;
};

class FaceVO : public rt::Object {
  QN_OBJECT(FaceVO)
 public:
  int a = 0, b = 0, c = 0;
  int smoothGroup = 0;
};

class VertexVO : public rt::Object {
  QN_OBJECT(VertexVO)
 public:
  double x = 0, y = 0, z = 0, u = 0, v = 0;
  nme::geom::Vector3DPtr normal;
  nme::geom::Vector3DPtr tangent;
};

}  // namespace q3d::loaders::parsers
