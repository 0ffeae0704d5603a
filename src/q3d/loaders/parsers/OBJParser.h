#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "q3d/entities/Mesh.h"
#include "q3d/loaders/parsers/OBJRecords.h"
#include "q3d/loaders/parsers/ParserBase.h"

namespace q3d::loaders::parsers {

// Reads a Wavefront OBJ text with its MTL material library: one geometry
// and one mesh per group of faces, positions and normals as (x, y, -z),
// texture coordinates as (u, 1 - v), polygons fanned into triangles.
// Corners naming the same position, uv and normal within one group share a
// vertex. A face that names an entry the file has not defined fails the
// parse, with the line number. In a group where only some corners give a
// uv, the others get (0, 0); where only some give a normal, the group's
// normals are derived instead.
//
// The library's colours are clamped to 0..1; "d" is the opacity and "Tr"
// its complement (used only without a "d" line). Textures are asked for
// under ids apart from the library's, and every material that receives a
// library texture is announced.
class OBJParser : public ParserBase {
  QN_OBJECT(OBJParser)
 public:
  static constexpr double DEFAULT_SCALE = 1;  // the binding's default too

  explicit OBJParser(double scale = DEFAULT_SCALE);
  ~OBJParser() override;

  static bool supportsType(const std::string& extension);
  static bool supportsData(const rt::Dynamic& data);

  double get_scale() const { return _scale; }
  double set_scale(double value) { return _scale = value; }
  bool proceedParsing() override;
  void resolveDependency(const ResourceDependencyPtr& resourceDependency) override;
  void resolveDependencyFailure(const ResourceDependencyPtr& resourceDependency) override;

  static long long parseIndex(long long index, long long length) { return index >= 0 ? index : index + length + 1; }
  void parseMtl(const std::string& data);
  static std::string parseMapKdString(const std::vector<std::string>& trunk);
  static unsigned toColor(const std::string& r, const std::string& g, const std::string& b);
  void applyMaterial(const std::shared_ptr<LoadedMaterial>& lm);
  void applyMaterials();
  void translate();

  // Reachable by name.
  std::string _textData;
  bool _startedParsing = false;
  long long _charIndex = 0;
  long long _oldIndex = 0;
  long long _stringLength = 0;
  std::shared_ptr<ObjectGroup> _currentObject;
  std::shared_ptr<Group> _currentGroup;
  std::shared_ptr<MaterialGroup> _currentMaterialGroup;
  std::vector<std::shared_ptr<ObjectGroup>> _objects;
  std::vector<std::string> _materialIDs;
  std::vector<std::shared_ptr<LoadedMaterial>> _materialLoaded;
  std::optional<std::vector<std::shared_ptr<SpecularData>>> _materialSpecularData;
  std::vector<std::shared_ptr<entities::Mesh>> _meshes;
  std::optional<std::string> _lastMtlID;
  int _objectIndex = 0;
  double _scale = 1.0;
  bool _mtlLib = false;
  bool _mtlLibLoaded = true;
  std::string _activeMaterialID;

  // Positions, normals (3 values each) and uvs (2 each) as read.
  std::vector<double> _vertexData, _normalData, _uvData;

 protected:
  void loadMtl(const std::string& url);
  void translateMaterialGroup(const MaterialGroup& group, core::base::Geometry& geometry);
  // One corner of the material group being translated into its vertex,
  // uv, normal and index lists (a vertex already made for the same
  // position, uv and normal is shared).
  void translateVertexData(const MaterialGroup& group, std::uint32_t corner);
  // Whether a group is being translated and the corner's indexes name
  // entries that were read: what a call by name must meet.
  bool cornerFits(const MaterialGroup& group, std::uint32_t corner) const;

 private:
  void parseLine(const std::vector<std::string_view>& trunk);
  void parseVertexInto(std::vector<double>& out, const std::vector<std::string_view>& trunk);
  void parseUV(const std::vector<std::string_view>& trunk);
  void parseFace(const std::vector<std::string_view>& trunk);
  void createObject(const std::vector<std::string_view>* trunk);
  void createGroup(const std::vector<std::string_view>* trunk);
  void createMaterialGroup();
  // The translation a part at a time: true once every group is made; with
  // `timed`, false when the slice ran out first.
  struct Translation;
  bool translateSome(bool timed);
  bool translateMaterialGroupSome(const MaterialGroup& group, core::base::Geometry& geometry,
                                  const std::function<bool(int)>& outOfTime);
  void endMaterial(unsigned diffuse, unsigned ambient, unsigned specularColor, double specular, double alpha,
                   const std::string& texturePath, bool useSpecular, bool useColor);
  void addLoaded(const std::shared_ptr<LoadedMaterial>& lm);

  std::vector<std::string_view> _trunk;
  std::string _line;
  char _separator = '\n';
  long long _lineNumber = 0;
  std::unique_ptr<Translation> _translation;
};

}  // namespace q3d::loaders::parsers
