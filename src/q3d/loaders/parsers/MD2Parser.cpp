/*
 * Reads an MD2 model in time slices and builds a mesh, one vertex clip per frame name and a
 * material for the first skin. Each pass of the loop in proceedParsing runs one stage: header and
 * skin names, texture coordinates, faces, frames, then the base geometry. Flags record finished
 * stages, so a new slice resumes where the last one stopped. Parsing then pauses for the skin, and
 * resolveDependency or resolveDependencyFailure finishes the mesh and sets materialFinal, which
 * lets the parser report that it is done.
 */
#include "q3d/loaders/parsers/MD2Parser.h"

#include <algorithm>
#include <unordered_map>

#include "q3d/animators/IAnimator.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/parsers/utils/ParserUtil.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/utils/DefaultMaterialManager.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::loaders::parsers {

// Shared by all MD2 parsers and writable by name. It sets the duration of the frames: 6 gives 1000
// / 6 = 166 ms in whole numbers.
int MD2Parser::FPS = 6;

namespace {
[[noreturn]] void failMD2(const std::string& message) { throw rt::Error("MD2: " + message); }
}  // namespace

// An omitted texture type means "jpg", and an omitted path rule means that folders are ignored.
MD2Parser::MD2Parser(const std::optional<std::string>& textureType, std::optional<bool> ignoreTexturePath)
    : ParserBase("binary"), _textureType(textureType.value_or("jpg")), _ignoreTexturePath(ignoreTexturePath.value_or(true)) {
  _animationSet = std::make_shared<animators::VertexAnimationSet>();
}

MD2Parser::~MD2Parser() = default;

bool MD2Parser::supportsType(const std::string& extension) {
  return utils::ParserUtil::isExtension(extension, "md2");
}

// Looks at the first four bytes only; parseHeader checks the version and the section bounds later.
bool MD2Parser::supportsData(const rt::Dynamic& data) { return utils::ParserUtil::toString(data, 4) == "IDP2"; }

bool MD2Parser::proceedParsing() {
  if (!_startedParsing) {
    _byteData = getByteData();
    _startedParsing = true;
    rt::deref(_byteData).set_position(0);
  }
  while (hasTime()) {
    if (!_parsedHeader) {
      // MD2 numbers are little-endian, so this must come before the first read of the header.
      _byteData->set_endian("littleEndian");
      _geometry = std::make_shared<core::base::Geometry>();
      _mesh = std::make_shared<entities::Mesh>(_geometry, nullptr);
      // parseMaterialNames puts the skin's name on the mesh's material, so one must exist by then.
      // It shows the default texture until the skin arrives.
      ownMaterial(materials::utils::DefaultMaterialManager::getDefaultTexture());
      parseHeader();
      parseMaterialNames();
    } else if (!_parsedUV) {
      parseUV();
    } else if (!_parsedFaces) {
      parseFaces();
    } else if (!_parsedFrames) {
      parseFrames();
    } else if (!geoCreated) {
      // Set at once, so that the base geometry is not added again when parsing resumes after the
      // pause.
      geoCreated = true;
      createDefaultSubGeometry();
      _mesh->set_name(std::string());
      // True here only if the file names no skin. Otherwise the geometry and mesh are handed over
      // when the skin is resolved or has failed.
      if (materialFinal) {
        finalizeAsset(_geometry);
        finalizeAsset(_mesh);
      }
      pauseAndRetrieveDependencies();
      if (!materialFinal) return MORE_TO_PARSE;
    } else if (materialFinal) {
      return PARSING_DONE;
    } else {
      // The skin is still outstanding. Returning at once avoids spending the rest of the slice in
      // this loop.
      return MORE_TO_PARSE;
    }
  }
  return MORE_TO_PARSE;
}

// The mesh's own material on the texture: never the engine's shared one,
// whose name would otherwise change with every file.
void MD2Parser::ownMaterial(const std::shared_ptr<textures::Texture2DBase>& texture) {
  // The name is read before the material is replaced, so the skin's name survives the change of
  // texture. On the first call there is no material and nothing to carry over.
  std::string name = _mesh->get_material() ? _mesh->get_material()->get_name() : std::string();
  std::shared_ptr<materials::MaterialBase> material;
  // Material modes above 1 get a multi-pass material, all others a single-pass one.
  if (get_materialMode() > 1) material = std::make_shared<materials::TextureMultiPassMaterial>(texture);
  else material = std::make_shared<materials::TextureMaterial>(texture);
  if (_mesh->get_material()) material->set_name(name);
  _mesh->set_material(material);
}

// Fails unless count records of the given size fit between offset and the end of the file. With
// 1000 bytes, offset 68 and size 64 there is room for 932 / 64 = 14 records, so 15 fail. The tests
// run in order: size is known to be positive before the division, and offset to lie within the
// file before the subtraction.
void MD2Parser::checkSection(long long offset, long long count, long long size, const char* what) const {
  long long length = _byteData->get_length();
  // Divided, not multiplied: a header's count times its record size can pass
  // what a 64-bit number holds.
  if (count < 0 || size <= 0 || offset < 0 || offset > length || count > (length - offset) / size)
    failMD2(std::string(what) + " (" + std::to_string(count) + " at " + std::to_string(offset) + ") lie outside the " +
         std::to_string(length) + " bytes of the file");
}

// Reads the header and refuses a file whose counts or offsets would lead later stages out of
// bounds. Those stages rely on these checks and do not repeat them.
void MD2Parser::parseHeader() {
  nme::utils::ByteArray& b = *_byteData;
  b.set_position(0);
  // The header is 17 integers of 4 bytes, which makes 68.
  if (b.get_length() < 68) failMD2("the file is shorter than its header");
  _ident = b.readInt();
  _version = b.readInt();
  _skinWidth = b.readInt();
  _skinHeight = b.readInt();
  // Fields without use here are still read, to keep the position in step.
  b.readInt();
  _numSkins = b.readInt();
  _numVertices = b.readInt();
  _numST = b.readInt();
  _numTris = b.readInt();
  b.readInt();
  _numFrames = b.readInt();
  _offsetSkins = b.readInt();
  _offsetST = b.readInt();
  _offsetTris = b.readInt();
  _offsetFrames = b.readInt();
  b.readInt();
  _offsetEnd = b.readInt();
  // The characters "IDP2" read as one little-endian integer.
  if (_ident != 0x32504449) failMD2("not an MD2 file (no IDP2 mark)");
  if (_version != 8) failMD2("version " + std::to_string(_version) + " is not 8");
  // parseUV divides by both sides, so neither may be zero.
  if (_skinWidth <= 0 || _skinHeight <= 0) failMD2("skin size " + std::to_string(_skinWidth) + "x" + std::to_string(_skinHeight));
  if (_numVertices <= 0 || _numTris <= 0 || _numFrames <= 0)
    failMD2("no vertices, triangles or frames (" + std::to_string(_numVertices) + ", " + std::to_string(_numTris) + ", " +
         std::to_string(_numFrames) + ")");
  checkSection(_offsetSkins, _numSkins, 64, "skins");
  checkSection(_offsetST, _numST, 4, "texture coordinates");
  checkSection(_offsetTris, _numTris, 12, "triangles");
  // A frame holds six floats, a 16-byte name and 4 bytes per vertex: 100 vertices make 440 bytes.
  // The 64-bit factor keeps the product from overflowing an int.
  checkSection(_offsetFrames, _numFrames, 40 + 4LL * _numVertices, "frames");
  if (FPS <= 0) failMD2("FPS " + std::to_string(FPS) + " gives no frame duration");
  _parsedHeader = true;
}

// Turns each 64-byte skin field into a name and a texture address, and requests a texture for the
// first skin only. With the defaults, "players/ogre/skin.pcx" gives the name "skin" and the
// address "skin.jpg", while "players/ogre/skin.png" gives "skin.png" for both.
void MD2Parser::parseMaterialNames() {
  _materialNames.clear();
  _byteData->set_position(_offsetSkins);
  for (int i = 0; i < _numSkins; ++i) {
    std::string raw = _byteData->readUTFBytes(64), name;
    // Keeps letters, digits, backslash, underscore, slash and dot. The zero bytes that pad the
    // field drop out here.
    for (char c : raw)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '\\' || c == '_' || c == '/' || c == '.') name += c;
    long long ext = static_cast<long long>(name.rfind('.'));
    if (name.rfind('.') == std::string::npos) ext = -1;
    std::size_t slash = name.rfind('/');
    std::size_t start = _ignoreTexturePath && slash != std::string::npos ? slash + 1 : 0;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string url;
    if (lower.find(".jpg") == std::string::npos && lower.find(".png") == std::string::npos) {
      long long a = static_cast<long long>(start), e = std::max(ext, 0LL);
      if (a > e) std::swap(a, e);
      name = name.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(e - a));
      url = name + "." + _textureType;
    } else {
      // The folders go whenever the path is ignored, whatever the extension.
      name = name.substr(start);
      url = name;
    }
    _materialNames.push_back(name);
    // Later skins are recorded in _materialNames but not loaded.
    if (get_dependencies().empty()) addDependency(name, std::make_shared<nme::net::URLRequest>(url));
  }
  // Without a skin there is nothing to wait for, so the default material is final.
  if (_numSkins == 0) materialFinal = true;
  else _mesh->get_material()->set_name(_materialNames[0]);
}

void MD2Parser::parseUV() {
  _byteData->set_position(_offsetST);
  _uvs.clear();
  for (int i = 0; i < _numST; ++i) {
    double s = _byteData->readShort(), t = _byteData->readShort();
    // Pixel positions become fractions of the skin: 128 on a skin 256 wide gives 0.5.
    _uvs.push_back(s / _skinWidth);
    _uvs.push_back(t / _skinHeight);
  }
  _parsedUV = true;
}

// MD2 numbers positions and texture coordinates separately, while the geometry needs one index for
// both. Each distinct pair becomes one final vertex: the corners (5,7), (5,9), (5,7) give the
// indices 0, 1, 0, and position 5 is stored twice.
void MD2Parser::parseFaces() {
  _vertIndices.clear();
  _uvIndices.clear();
  _indices.clear();
  _byteData->set_position(_offsetTris);
  // Final vertices by (vertex number, texture-coordinate number).
  std::unordered_map<std::uint32_t, std::uint32_t> known;
  for (int t = 0; t < _numTris; ++t) {
    int v[3], st[3];
    for (int& x : v) x = _byteData->readUnsignedShort();
    for (int& x : st) x = _byteData->readUnsignedShort();
    for (int k = 0; k < 3; ++k) {
      // Both numbers are unsigned 16-bit values, so the packed key is unique: (5,7) gives
      // 0x00050007.
      std::uint32_t key = std::uint32_t(v[k]) << 16 | std::uint32_t(st[k]);
      // The list's size is the number the next vertex will get. emplace leaves an existing entry
      // alone, so a repeated pair returns its earlier number.
      auto [it, fresh] = known.emplace(key, static_cast<std::uint32_t>(_vertIndices.size()));
      if (fresh) {
        _vertIndices.push_back(v[k]);
        _uvIndices.push_back(st[k]);
      }
      _indices.push_back(it->second);
    }
  }
  _finalUV.clear();
  for (double st : _uvIndices) {
    std::size_t at = static_cast<std::size_t>(st) * 2;
    // The file's coordinate numbers were not range-checked, so one beyond the list yields 0.
    _finalUV.push_back(at < _uvs.size() ? _uvs[at] : 0.0);
    _finalUV.push_back(at + 1 < _uvs.size() ? _uvs[at + 1] : 0.0);
  }
  _parsedFaces = true;
}

// Reduces a frame's name to its clip's name by keeping characters only up to the first digit:
// "run12" and "run13" both give "run". Characters below "0", such as spaces and zero bytes, are
// dropped without ending the name. All 16 bytes are consumed in every case, which leaves the
// position at the frame's vertices.
std::string MD2Parser::readFrameName() {
  std::string name;
  bool digit = false;
  auto& bytes = rt::deref(_byteData);
  for (int i = 0; i < 16; ++i) {
    int ch = bytes.readUnsignedByte();
    if (ch >= 48 && ch <= 57) digit = true;
    else if (ch >= 58 && ch <= 122 && !digit) name.push_back(static_cast<char>(ch));
  }
  return name;
}

void MD2Parser::parseFrames() {
  // Frames are read one at a time while the slice has time; the byte
  // position stays where the last frame ended until the next slice.
  if (_framesRead == 0) _byteData->set_position(_offsetFrames);
  // Faces and texture coordinates are the same for every frame; only the positions change.
  auto indices = std::make_shared<std::vector<std::uint32_t>>(_indices);
  auto uvs = std::make_shared<std::vector<double>>(_finalUV);
  std::vector<double> decoded(static_cast<std::size_t>(_numVertices) * 3);
  for (const int first = _framesRead; _framesRead < _numFrames; ++_framesRead) {
    // The first frame of a slice is read without asking for time, so each call makes progress.
    // Returning here leaves _framesRead on the frame still to be read.
    if (_framesRead > first && !hasTime()) return;
    // The rate is read for every frame and may have been changed meanwhile.
    if (FPS <= 0) failMD2("FPS " + std::to_string(FPS) + " gives no frame duration");
    auto sub = std::make_shared<core::base::CompactSubGeometry>();
    // The first frame also gives the mesh its resting shape, in createDefaultSubGeometry.
    if (!_firstSubGeom) _firstSubGeom = sub;
    auto frame = std::make_shared<core::base::Geometry>();
    frame->addSubGeometry(sub);
    double s[3], t[3];
    for (double& x : s) x = _byteData->readFloat();
    for (double& x : t) x = _byteData->readFloat();
    std::string name = readFrameName();
    for (int v = 0; v < _numVertices; ++v) {
      // Positions are stored as bytes with a scale and an offset per frame: 100 with scale 0.5 and
      // offset -10 gives 40.
      for (int k = 0; k < 3; ++k) decoded[3 * v + k] = _byteData->readUnsignedByte() * s[k] + t[k];
      // Skips the vertex's fourth byte, its normal number; normals are derived from the faces
      // below.
      _byteData->readUnsignedByte();
    }
    auto positions = std::make_shared<std::vector<double>>();
    positions->reserve(_vertIndices.size() * 3);
    for (double vi : _vertIndices) {
      std::size_t at = static_cast<std::size_t>(vi) * 3;
      // A vertex number beyond the frame's vertices is placed at the origin.
      bool in = at + 2 < decoded.size();
      positions->push_back(in ? decoded[at] : 0.0);
      // The second and third coordinates change places, since MD2 has z pointing up: (1, 2, 3) is
      // stored as (1, 3, 2).
      positions->push_back(in ? decoded[at + 2] : 0.0);
      positions->push_back(in ? decoded[at + 1] : 0.0);
    }
    sub->fromVectors(positions, uvs, nullptr, nullptr);
    sub->updateIndexData(indices);
    // The results are not used: the two calls have normals and tangents derived while that is
    // still automatic. They must stay ahead of the switches that turn it off.
    sub->get_vertexNormalData();
    sub->get_vertexTangentData();
    sub->set_autoDeriveVertexNormals(false);
    sub->set_autoDeriveVertexTangents(false);
    if (!_animationSet) continue;
    auto it = _clipNodes.find(name);
    // A new name closes the clip before it: for stand, run, jump, the first is handed over when
    // run begins. A name seen before adds to its existing clip, even if others came between.
    if (it == _clipNodes.end()) {
      if (_lastClip) {
        finalizeAsset(_lastClip);
        _animationSet->addAnimation(_lastClip);
      }
      auto clip = std::make_shared<animators::nodes::VertexClipNode>();
      clip->set_name(name);
      clip->set_stitchFinalFrame(true);
      it = _clipNodes.emplace(name, clip).first;
      _lastClip = clip;
    }
    it->second->addFrame(frame, static_cast<std::uint32_t>(1000 / FPS));
  }
  if (_animationSet) {
    // No further name follows to close the last clip, so it is handed over here, before the set
    // that contains it.
    if (_lastClip) {
      finalizeAsset(_lastClip);
      _animationSet->addAnimation(_lastClip);
    }
    finalizeAsset(_animationSet);
  }
  _parsedFrames = true;
}

// Gives the mesh's geometry the first frame's vertices. parseHeader demands at least one frame, so
// that frame exists once parseFrames is through.
void MD2Parser::createDefaultSubGeometry() {
  auto sub = std::make_shared<core::base::CompactSubGeometry>();
  sub->updateData(rt::deref(_firstSubGeom).get_vertexData());
  sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(_indices));
  _geometry->addSubGeometry(sub);
}

// Reached through ResourceDependency::resolve when the skin has loaded. A single asset is
// required, and it must be a 2D texture, or an invalid cast is raised.
void MD2Parser::resolveDependency(const ResourceDependencyPtr& resourceDependency) {
  auto& assets = rt::deref(resourceDependency).get_assets();
  if (assets.size() != 1) {
    // No single texture came of the skin: the same as a failed one.
    resolveDependencyFailure(resourceDependency);
    return;
  }
  auto texture = std::dynamic_pointer_cast<textures::Texture2DBase>(assets[0]);
  if (!texture) rt::throwInvalidCast();
  ownMaterial(texture);
  finalizeAsset(_mesh->get_material());
  finalizeAsset(_geometry);
  finalizeAsset(_mesh);
  // Set after the assets are handed over, because proceedParsing then reports the parse as done.
  materialFinal = true;
}

void MD2Parser::resolveDependencyFailure(const ResourceDependencyPtr&) {
  // Called by name before the header made the mesh, there is nothing to finish.
  if (!_mesh || !_geometry) rt::throwNullReference();
  // A failed skin does not fail the model: geometry and mesh are still delivered, with the default
  // texture under the skin's name.
  ownMaterial(materials::utils::DefaultMaterialManager::getDefaultTexture());
  finalizeAsset(_geometry);
  finalizeAsset(_mesh);
  materialFinal = true;
}

QN_REGISTER_CLASS(MD2Parser, "q3d.loaders.parsers.MD2Parser", ParserBase) {
  using T = MD2Parser;
  // Left out, the texture type and the path rule are the parser's own.
  c.ctor<std::optional<std::string>, std::optional<bool>>(rt::declared, rt::declared);
  c.staticField("FPS", &T::FPS);
  c.staticMethod("supportsType", &T::supportsType);
  c.staticMethod("supportsData", &T::supportsData);
  c.field("_clipNodes", &T::_clipNodes);
  c.field("_byteData", &T::_byteData);
  c.field("_startedParsing", &T::_startedParsing);
  c.field("_parsedHeader", &T::_parsedHeader);
  c.field("_parsedUV", &T::_parsedUV);
  c.field("_parsedFaces", &T::_parsedFaces);
  c.field("_parsedFrames", &T::_parsedFrames);
  // The header's numbers are read-only by name: they were checked against the file's length once,
  // and later stages loop by them without checking again.
  c.field("_ident", &T::_ident, rt::readOnly);
  c.field("_version", &T::_version, rt::readOnly);
  c.field("_skinWidth", &T::_skinWidth, rt::readOnly);
  c.field("_skinHeight", &T::_skinHeight, rt::readOnly);
  c.field("_numSkins", &T::_numSkins, rt::readOnly);
  c.field("_numVertices", &T::_numVertices, rt::readOnly);
  c.field("_numST", &T::_numST, rt::readOnly);
  c.field("_numTris", &T::_numTris, rt::readOnly);
  c.field("_numFrames", &T::_numFrames, rt::readOnly);
  c.field("_offsetSkins", &T::_offsetSkins, rt::readOnly);
  c.field("_offsetST", &T::_offsetST, rt::readOnly);
  c.field("_offsetTris", &T::_offsetTris, rt::readOnly);
  c.field("_offsetFrames", &T::_offsetFrames, rt::readOnly);
  c.field("_offsetEnd", &T::_offsetEnd, rt::readOnly);
  c.field("_uvIndices", &T::_uvIndices);
  c.field("_indices", &T::_indices);
  c.field("_vertIndices", &T::_vertIndices);
  c.field("_animationSet", &T::_animationSet);
  c.field("_firstSubGeom", &T::_firstSubGeom);
  c.field("_uvs", &T::_uvs);
  c.field("_finalUV", &T::_finalUV);
  c.field("_materialNames", &T::_materialNames);
  c.field("_textureType", &T::_textureType);
  c.field("_ignoreTexturePath", &T::_ignoreTexturePath);
  c.field("_mesh", &T::_mesh);
  c.field("_geometry", &T::_geometry);
  c.field("materialFinal", &T::materialFinal);
  c.field("geoCreated", &T::geoCreated);
  c.method("resolveDependency", &T::resolveDependency);
  c.method("resolveDependencyFailure", &T::resolveDependencyFailure);
  c.method("readFrameName", &T::readFrameName);
}

}  // namespace q3d::loaders::parsers
