#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "q3d/entities/Mesh.h"
#include "q3d/loaders/parsers/Max3DSRecords.h"
#include "q3d/loaders/parsers/ParserBase.h"

namespace q3d::loaders::parsers {

// Reads a 3DS file (little-endian chunks): a material per material block,
// a geometry and a mesh per triangle-mesh object, file Y and Z exchanged.
//
// Damaged files fail the parse: a chunk shorter than its header or reaching
// past its parent block, a list whose count overruns its chunk, a face that
// names a vertex the object lacks. Texture maps are kept per (kind, file),
// in the order read, and objects still waiting at the end are built in file
// order. A local-axes matrix that cannot be inverted is taken as the
// identity. Float colours are clamped to 0..1.
class Max3DSParser : public ParserBase {
  QN_OBJECT(Max3DSParser)
 public:
  explicit Max3DSParser(bool useSmoothingGroups = false);
  ~Max3DSParser() override;

  static bool supportsType(const std::string& extension);
  static bool supportsData(const rt::Dynamic& data);

  bool proceedParsing() override;
  void resolveDependency(const ResourceDependencyPtr& resourceDependency) override;
  void resolveDependencyFailure(const ResourceDependencyPtr& resourceDependency) override;

  std::shared_ptr<entities::Mesh> constructObject(const std::shared_ptr<ObjectVO>& obj,
                                                  const nme::geom::Vector3DPtr& pivot = nullptr);
  void finalizeCurrentMaterial();
  void applySmoothGroups(std::vector<std::shared_ptr<VertexVO>>& vertices, std::vector<std::shared_ptr<FaceVO>>& faces);
  // The object's vertices and faces as records, one each, in the lists
  // (sized to the object's counts).
  void prepareData(std::vector<std::shared_ptr<VertexVO>>& vertices, std::vector<std::shared_ptr<FaceVO>>& faces,
                   const ObjectVO& obj);

  nme::utils::ByteArrayPtr _byteData;
  // Texture maps by dependency id: the map's kind, ":", its file name.
  std::map<std::string, std::shared_ptr<TextureVO>> _textures;
  std::map<std::string, std::shared_ptr<MaterialVO>> _materials;
  std::vector<std::pair<std::string, std::shared_ptr<ObjectVO>>> _unfinalized_objects;
  double _cur_obj_end = 0;
  std::shared_ptr<ObjectVO> _cur_obj;
  std::uint32_t _cur_mat_end = 0;
  std::shared_ptr<MaterialVO> _cur_mat;
  bool _useSmoothingGroups = false;

 private:
  struct Chunk {
    unsigned id;
    std::uint32_t end;
  };
  Chunk readChunk(std::uint32_t limit);
  std::string readNulTermString(std::uint32_t end);
  ObjectVO& object();
  void parseVertexList(std::uint32_t end);
  void parseFaceList(std::uint32_t end);
  void parseFaceMaterialList(std::uint32_t end);
  void parseUVList(std::uint32_t end);
  void parseSmoothingGroups(std::uint32_t end);
  std::vector<double> readTransform(std::uint32_t end);
  std::shared_ptr<MaterialVO> parseMaterial();
  int readColor(std::uint32_t end);
  std::shared_ptr<TextureVO> parseTexture(const char* kind, std::uint32_t end);
  void parseObjectAnimation(std::uint32_t end);
  void need(std::uint32_t bytes, std::uint32_t end, const char* what);
  void keepWaiting(const std::shared_ptr<ObjectVO>& obj);

  // Ends of the blocks the walk has descended into, innermost last.
  std::vector<std::uint32_t> _blockEnds;
};

}  // namespace q3d::loaders::parsers
