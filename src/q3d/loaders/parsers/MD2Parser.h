#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/animators/VertexAnimationSet.h"
#include "q3d/animators/nodes/VertexClipNode.h"
#include "q3d/entities/Mesh.h"
#include "q3d/loaders/parsers/ParserBase.h"
#include "q3d/textures/Texture2DBase.h"

namespace q3d::loaders::parsers {

// Reads a binary MD2 model: a mesh showing the first frame, a vertex
// animation set with one clip per frame-name prefix, and a texture material
// from the first skin, fetched as a dependency.
//
// The header is checked before anything is read: the "IDP2" mark, version
// 8, positive skin sizes, at least one vertex, triangle and frame, and every
// section inside the file. A skin result other than one texture, like a
// failed skin, leaves the mesh on the default texture. The mesh always gets
// a material of its own, and skin names lose their folders whenever
// ignoreTexturePath is set. FPS must be positive.
class MD2Parser : public ParserBase {
  QN_OBJECT(MD2Parser)
 public:
  static int FPS;

  explicit MD2Parser(const std::optional<std::string>& textureType = std::nullopt,
                     std::optional<bool> ignoreTexturePath = std::nullopt);
  ~MD2Parser() override;

  static bool supportsType(const std::string& extension);
  static bool supportsData(const rt::Dynamic& data);

  bool proceedParsing() override;
  void resolveDependency(const ResourceDependencyPtr& resourceDependency) override;
  void resolveDependencyFailure(const ResourceDependencyPtr& resourceDependency) override;

  void parseHeader();
  void parseMaterialNames();
  void parseUV();
  void parseFaces();
  void parseFrames();
  std::string readFrameName();
  void createDefaultSubGeometry();

  std::map<std::string, animators::nodes::VertexClipNodePtr> _clipNodes;
  nme::utils::ByteArrayPtr _byteData;
  bool _startedParsing = false;
  bool _parsedHeader = false;
  bool _parsedUV = false;
  bool _parsedFaces = false;
  bool _parsedFrames = false;
  int _ident = 0, _version = 0, _skinWidth = 0, _skinHeight = 0, _numSkins = 0, _numVertices = 0, _numST = 0,
      _numTris = 0, _numFrames = 0, _offsetSkins = 0, _offsetST = 0, _offsetTris = 0, _offsetFrames = 0,
      _offsetEnd = 0;
  std::vector<double> _uvIndices;
  std::vector<std::uint32_t> _indices;
  std::vector<double> _vertIndices;
  animators::VertexAnimationSetPtr _animationSet;
  std::shared_ptr<core::base::CompactSubGeometry> _firstSubGeom;
  std::vector<double> _uvs;
  std::vector<double> _finalUV;
  std::vector<std::string> _materialNames;
  std::string _textureType;
  bool _ignoreTexturePath = true;
  std::shared_ptr<entities::Mesh> _mesh;
  std::shared_ptr<core::base::Geometry> _geometry;
  bool materialFinal = false;
  bool geoCreated = false;

 private:
  void ownMaterial(const std::shared_ptr<textures::Texture2DBase>& texture);
  void checkSection(long long offset, long long count, long long size, const char* what) const;
  animators::nodes::VertexClipNodePtr _lastClip;
  int _framesRead = 0;  // frames are read a few per slice
};

}  // namespace q3d::loaders::parsers
