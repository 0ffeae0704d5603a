/*
 * Reads a binary tree of length-prefixed chunks and turns it into materials, geometries and
 * meshes. proceedParsing walks the tree in time slices, with _blockEnds as the stack of open
 * containers, and fills one current object and one current material. Closed objects wait by name
 * in _unfinalized_objects until an animation node supplies a pivot or the bytes run out;
 * constructObject then builds the mesh. Materials are finalised one loop pass after they are read,
 * so that their textures can be fetched in between. Every read is preceded by a check against the
 * end of its chunk.
 */
#include "q3d/loaders/parsers/Max3DSParser.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "nme/geom/Matrix3D.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/debug/Debug.h"
#include "q3d/loaders/misc/ResourceDependency.h"
#include "q3d/loaders/parsers/utils/ParserUtil.h"
#include "q3d/materials/ColorMaterial.h"
#include "q3d/materials/ColorMultiPassMaterial.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/materials/TextureMultiPassMaterial.h"
#include "q3d/materials/utils/DefaultMaterialManager.h"
#include "q3d/tools/utils/GeomUtil.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Trace.h"

namespace q3d::loaders::parsers {

namespace {

// Gives the low 16 bits as four digits with leading zeros: 0x11 becomes "0x0011".
std::string hex(unsigned id) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(id >> shift) & 15];
  return s;
}

[[noreturn]] void fail3DS(const std::string& message) { throw rt::Error("3DS: " + message); }

}  // namespace

// With the flag set, constructObject splits vertices between smoothing groups; without it, faces
// go on sharing vertices as the file lists them.
Max3DSParser::Max3DSParser(bool useSmoothingGroups) : ParserBase("binary"), _useSmoothingGroups(useSmoothingGroups) {}

Max3DSParser::~Max3DSParser() = default;

bool Max3DSParser::supportsType(const std::string& extension) {
  return utils::ParserUtil::isExtension(extension, "3ds");
}

// Both bytes of the tag are equal, so the byte order of the array does not matter here. The read
// leaves the position at 2; proceedParsing sets it back to 0 before it starts.
bool Max3DSParser::supportsData(const rt::Dynamic& data) {
  auto ba = utils::ParserUtil::toByteArray(data);
  if (!ba || ba->get_length() < 2) return false;
  ba->set_position(0);
  return ba->readShort() == 0x4D4D;
}

std::uint32_t position(const nme::utils::ByteArray& b) { return static_cast<std::uint32_t>(b.get_position()); }

// The sum is made in 64 bits, so a position near the 32-bit limit cannot wrap round and pass the
// test.
void Max3DSParser::need(std::uint32_t bytes, std::uint32_t end, const char* what) {
  std::uint64_t pos = position(*_byteData);
  if (pos + bytes > end)
    fail3DS(std::string(what) + " at " + std::to_string(pos) + " needs " + std::to_string(bytes) + " bytes, its chunk has " +
         std::to_string(end > pos ? end - pos : 0));
}

// A chunk's length counts its own six-byte header: one at 100 with length 20 ends at 120 and has
// 14 bytes of body. A length below 6 would put the end before the current position and the walk
// would not advance, so it is refused, as is a chunk that reaches past its container.
Max3DSParser::Chunk Max3DSParser::readChunk(std::uint32_t limit) {
  std::uint32_t start = position(*_byteData);
  need(6, limit, "chunk header");
  unsigned id = static_cast<unsigned>(_byteData->readUnsignedShort());
  std::uint32_t length = _byteData->readUnsignedInt();
  if (length < 6 || std::uint64_t(start) + length > limit)
    fail3DS("chunk " + hex(id) + " at " + std::to_string(start) + " has length " + std::to_string(length) +
         ", outside its block (" + std::to_string(limit - start) + " bytes left)");
  return {id, start + length};
}

bool Max3DSParser::proceedParsing() {
  // Set-up runs on the first call only; later calls find _byteData set and go on from its
  // position.
  if (!_byteData) {
    _byteData = utils::ParserUtil::toByteArray(_data);
    rt::deref(_byteData).set_position(0);
    _byteData->set_endian("littleEndian");
    _textures.clear();
    _materials.clear();
    _unfinalized_objects.clear();
    _blockEnds.clear();
  }
  nme::utils::ByteArray& bytes = *_byteData;
  const std::uint32_t length = static_cast<std::uint32_t>(bytes.get_length());
  while (hasTime()) {
    std::uint32_t pos = position(bytes);
    // A material read in an earlier pass is finished here, not straight after parseMaterial,
    // because the pause for its textures lies between the two. An object is closed the same way
    // once the position reaches its end, which puts it on the waiting list before any later chunk
    // looks for it.
    if (_cur_mat && pos >= _cur_mat_end) {
      finalizeCurrentMaterial();
    } else if (_cur_obj && pos >= _cur_obj_end) {
      keepWaiting(_cur_obj);
      _cur_obj = nullptr;
    }
    if (bytes.get_bytesAvailable() == 0) break;
    while (!_blockEnds.empty() && pos >= _blockEnds.back()) _blockEnds.pop_back();
    // The innermost block still open bounds the next chunk; blocks already passed have been popped
    // above.
    Chunk chunk = readChunk(_blockEnds.empty() ? length : _blockEnds.back());
    switch (chunk.id) {
      case 0x4D4D:
      case 0x3D3D:
      case 0xB000:
        // Containers are not skipped: only their end is noted, and the next pass reads their first
        // child.
        _blockEnds.push_back(chunk.end);
        break;
      case 0x4000:
        _cur_obj_end = chunk.end;
        _cur_obj = std::make_shared<ObjectVO>();
        // The name stands in front of the object's child chunks, so it must be consumed before the
        // block is entered.
        _cur_obj->name = readNulTermString(chunk.end);
        _blockEnds.push_back(chunk.end);
        break;
      case 0x4100:
        object().type = "mesh";
        _blockEnds.push_back(chunk.end);
        break;
      case 0x4110: parseVertexList(chunk.end); break;
      case 0x4120:
        parseFaceList(chunk.end);
        // The face list stays open as a block because the chunks for face materials and smoothing
        // groups are nested behind its records.
        _blockEnds.push_back(chunk.end);
        break;
      case 0x4130: parseFaceMaterialList(chunk.end); break;
      case 0x4140: parseUVList(chunk.end); break;
      case 0x4150: parseSmoothingGroups(chunk.end); break;
      case 0x4160: object().transform = readTransform(chunk.end); break;
      case 0xAFFF:
        _cur_mat_end = chunk.end;
        _cur_mat = parseMaterial();
        break;
      case 0xB002: parseObjectAnimation(chunk.end); break;
      default: bytes.set_position(static_cast<int>(chunk.end)); break;
    }
    // Textures are asked for as soon as a material names them. The loop stops here, and _cur_mat
    // stays set until the next call.
    if (!get_dependencies().empty()) {
      pauseAndRetrieveDependencies();
      break;
    }
  }
  // An open object or material keeps the parse going even when no bytes are left: a material in
  // the last chunk may have paused the loop and still needs the next call to finish it.
  if (bytes.get_bytesAvailable() > 0 || _cur_obj || _cur_mat) return MORE_TO_PARSE;
  // The meshes are made one per time check: a file may hold many objects.
  while (!_unfinalized_objects.empty()) {
    if (!hasTime()) return MORE_TO_PARSE;
    // The entry is moved out and erased before the mesh is built, so an object whose construction
    // fails is not left in the list.
    auto [name, obj] = std::move(_unfinalized_objects.front());
    _unfinalized_objects.erase(_unfinalized_objects.begin());
    if (auto mesh = constructObject(obj)) finalizeAsset(mesh, name);
  }
  return PARSING_DONE;
}

// Names are the key by which parseObjectAnimation finds an object, so the list holds each name
// once. A later object of the same name replaces the earlier one and goes to the back.
void Max3DSParser::keepWaiting(const std::shared_ptr<ObjectVO>& obj) {
  std::string name = obj->name.value_or("null");
  auto it = std::find_if(_unfinalized_objects.begin(), _unfinalized_objects.end(),
                         [&](const auto& entry) { return entry.first == name; });
  if (it != _unfinalized_objects.end()) _unfinalized_objects.erase(it);
  _unfinalized_objects.emplace_back(name, obj);
}

// The one access to the current object for the mesh chunks; it turns one that lies outside an
// object block into an error instead of a null access.
ObjectVO& Max3DSParser::object() {
  if (!_cur_obj) fail3DS("mesh data at " + std::to_string(position(*_byteData)) + " outside an object block");
  return *_cur_obj;
}

std::string Max3DSParser::readNulTermString(std::uint32_t end) {
  std::string s;
  while (true) {
    // Checked for each byte, so that a string without its zero fails at the chunk end and does not
    // run into the next chunk.
    need(1, end, "string");
    int ch = _byteData->readUnsignedByte();
    if (ch == 0) return s;
    // A byte is the character of that code.
    if (ch < 0x80) {
      s.push_back(static_cast<char>(ch));
    } else {
      // Codes from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
      // 0xA9.
      s.push_back(static_cast<char>(0xC0 | (ch >> 6)));
      s.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
  }
}

// The second and third coordinates change places, so (1, 2, 3) is stored as (1, 3, 2). Transforms
// and pivots are exchanged in the same way and must stay in step with this. The count has 16 bits,
// so the byte sizes computed from it cannot overflow.
void Max3DSParser::parseVertexList(std::uint32_t end) {
  ObjectVO& obj = object();
  need(2, end, "vertex count");
  std::uint32_t count = static_cast<std::uint32_t>(_byteData->readUnsignedShort());
  need(count * 12, end, "vertex list");
  obj.verts.assign(count * 3, 0.0);
  for (std::uint32_t i = 0; i < count; ++i) {
    double x = _byteData->readFloat(), y = _byteData->readFloat(), z = _byteData->readFloat();
    obj.verts[3 * i] = x;
    obj.verts[3 * i + 1] = z;
    obj.verts[3 * i + 2] = y;
  }
}

// Exchanging two axes mirrors the shape, so the second and third corner are exchanged as well to
// keep each face turned the same way: 0, 1, 2 becomes 0, 2, 1. The indices are not checked here,
// as the vertex list may still be to come; constructObject checks them.
void Max3DSParser::parseFaceList(std::uint32_t end) {
  ObjectVO& obj = object();
  need(2, end, "face count");
  std::uint32_t count = static_cast<std::uint32_t>(_byteData->readUnsignedShort());
  need(count * 8, end, "face list");
  obj.indices.assign(count * 3, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    int a = _byteData->readUnsignedShort(), b = _byteData->readUnsignedShort(), c = _byteData->readUnsignedShort();
    // The fourth short of a face record is not kept but must be read to reach the next record.
    _byteData->readUnsignedShort();
    obj.indices[3 * i] = a;
    obj.indices[3 * i + 1] = c;
    obj.indices[3 * i + 2] = b;
  }
  // Group 0 stands for every face until a smoothing chunk fills the list.
  obj.smoothingGroups.assign(count, 0);
}

void Max3DSParser::parseFaceMaterialList(std::uint32_t end) {
  ObjectVO& obj = object();
  std::string name = readNulTermString(end);
  need(2, end, "face-material count");
  std::uint32_t count = static_cast<std::uint32_t>(_byteData->readUnsignedShort());
  need(count * 2, end, "face-material list");
  std::vector<int> faces(count);
  for (std::uint32_t i = 0; i < count; ++i) faces[i] = _byteData->readUnsignedShort();
  // The order of the names matters: constructObject takes the first as the material of the whole
  // mesh.
  obj.materials.push_back(name);
  obj.materialFaces[name] = std::move(faces);
}

void Max3DSParser::parseUVList(std::uint32_t end) {
  ObjectVO& obj = object();
  need(2, end, "uv count");
  std::uint32_t count = static_cast<std::uint32_t>(_byteData->readUnsignedShort());
  need(count * 8, end, "uv list");
  // Once set, even an empty list counts as having uvs; constructObject passes none on only when
  // this chunk never came.
  obj.uvs.emplace();
  obj.uvs->reserve(count * 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    double u = _byteData->readFloat(), v = _byteData->readFloat();
    obj.uvs->push_back(u);
    // The vertical coordinate is turned over: 0.25 becomes 0.75.
    obj.uvs->push_back(1 - v);
  }
}

// The chunk holds no count of its own; there is one 32-bit mask per face, so the face list must
// have been read before it. The masks are kept as int and turned back to unsigned where their bits
// are tested.
void Max3DSParser::parseSmoothingGroups(std::uint32_t end) {
  ObjectVO& obj = object();
  std::size_t n = obj.indices.size() / 3;
  need(static_cast<std::uint32_t>(n * 4), end, "smoothing-group list");
  obj.smoothingGroups.resize(n);
  for (std::size_t i = 0; i < n; ++i) obj.smoothingGroups[i] = static_cast<int>(_byteData->readUnsignedInt());
}

// Twelve floats, three axes and an origin, become a matrix of sixteen. To match the exchanged
// vertex coordinates, the second and third axis change places and so do the second and third
// number within each. An origin of (10, 20, 30) lands in elements 12 to 14 as 10, 30, 20.
std::vector<double> Max3DSParser::readTransform(std::uint32_t end) {
  need(48, end, "local axes");
  double r[12];
  for (double& v : r) v = _byteData->readFloat();
  return {r[0], r[2], r[1], 0, r[6], r[8], r[7], 0, r[3], r[5], r[4], 0, r[9], r[11], r[10], 1};
}

// Reads all the child chunks in one go, up to _cur_mat_end, which the caller must have set first.
std::shared_ptr<MaterialVO> Max3DSParser::parseMaterial() {
  auto mat = std::make_shared<MaterialVO>();
  while (position(*_byteData) < _cur_mat_end) {
    Chunk chunk = readChunk(_cur_mat_end);
    switch (chunk.id) {
      case 0xA000: mat->name = readNulTermString(chunk.end); break;
      case 0xA010: mat->ambientColor = readColor(chunk.end); break;
      case 0xA020: mat->diffuseColor = readColor(chunk.end); break;
      case 0xA030: mat->specularColor = readColor(chunk.end); break;
      case 0xA081: mat->twoSided = true; break;
      case 0xA200: mat->colorMap = parseTexture("colorMap", chunk.end); break;
      case 0xA204: mat->specularMap = parseTexture("specularMap", chunk.end); break;
      default: _byteData->set_position(static_cast<int>(chunk.end)); break;
    }
  }
  return mat;
}

// Looks at one sub-chunk, which holds the colour either as three bytes or as three floats, and
// packs it with red highest: 255, 128, 0 gives 0xFF8000. Another kind of sub-chunk is skipped and
// gives 0.
int Max3DSParser::readColor(std::uint32_t end) {
  Chunk chunk = readChunk(end);
  if (chunk.id == 0x0011) {
    need(3, chunk.end, "colour");
    int r = _byteData->readUnsignedByte(), g = _byteData->readUnsignedByte(), b = _byteData->readUnsignedByte();
    return r << 16 | g << 8 | b;
  }
  if (chunk.id == 0x0010) {
    need(12, chunk.end, "colour");
    int c[3];
    for (int& v : c) {
      double f = _byteData->readFloat() * 255;
      // Clamped before the cast, as converting a float outside the range of int is undefined. NaN
      // fails the first comparison and gives 0; 0.5 gives 127.
      v = f > 0 ? (f >= 255 ? 255 : static_cast<int>(f)) : 0;
    }
    return c[0] << 16 | c[1] << 8 | c[2];
  }
  _byteData->set_position(static_cast<int>(chunk.end));
  return 0;
}

std::shared_ptr<TextureVO> Max3DSParser::parseTexture(const char* kind, std::uint32_t end) {
  auto tex = std::make_shared<TextureVO>();
  while (position(*_byteData) < end) {
    Chunk chunk = readChunk(end);
    if (chunk.id == 0xA300) tex->url = readNulTermString(chunk.end);
    else _byteData->set_position(static_cast<int>(chunk.end));
  }
  // A map without a file name asks for nothing.
  if (tex->url && !tex->url->empty()) {
    // The same id keys both the dependency and _textures, which is how resolveDependency finds the
    // record to fill. The kind is part of it, so one file used as colour and as specular map gives
    // two entries.
    std::string id = std::string(kind) + ":" + *tex->url;
    _textures[id] = tex;
    addDependency(id, std::make_shared<nme::net::URLRequest>(*tex->url));
  }
  // The record is returned even without a file name; its presence alone makes
  // finalizeCurrentMaterial choose a textured material, with the default texture.
  return tex;
}

// Collects a node's name and pivot, then builds the waiting object of that name at once with this
// pivot. Taking it off the list means that a second node of the same name finds nothing and that
// the final loop does not build it again. Objects without a node are built in that loop, without a
// pivot.
void Max3DSParser::parseObjectAnimation(std::uint32_t end) {
  auto pivot = std::make_shared<nme::geom::Vector3D>(0, 0, 0);
  std::optional<std::string> name;
  while (position(*_byteData) < end) {
    Chunk chunk = readChunk(end);
    if (chunk.id == 0xB010) {
      name = readNulTermString(chunk.end);
      need(6, chunk.end, "node header");
      _byteData->readUnsignedShort();
      _byteData->readUnsignedShort();
      _byteData->readShort();
    } else if (chunk.id == 0xB013) {
      need(12, chunk.end, "pivot");
      double f0 = _byteData->readFloat(), f1 = _byteData->readFloat(), f2 = _byteData->readFloat();
      pivot->x = f0;
      // The pivot gets the same exchange of axes as the vertices.
      pivot->y = f2;
      pivot->z = f1;
    }
    // Sets the position for every kind of child, so unknown chunks and unread remains are skipped
    // alike.
    _byteData->set_position(static_cast<int>(chunk.end));
  }
  if (!name || *name == "$$$DUMMY") return;
  auto it = std::find_if(_unfinalized_objects.begin(), _unfinalized_objects.end(),
                         [&](const auto& entry) { return entry.first == *name; });
  if (it == _unfinalized_objects.end()) return;
  auto obj = it->second;
  _unfinalized_objects.erase(it);
  if (auto mesh = constructObject(obj, pivot)) finalizeAsset(mesh, *name);
}

// Anything but exactly one texture is ignored, and the record then keeps its null texture, for
// which finalizeCurrentMaterial puts in the default one.
void Max3DSParser::resolveDependency(const ResourceDependencyPtr& resourceDependency) {
  misc::ResourceDependency& dep = rt::deref(resourceDependency);
  auto& assets = dep.get_assets();
  if (assets.size() != 1 || !assets[0] || assets[0]->get_assetType() != "texture") return;
  auto it = _textures.find(dep.get_id());
  if (it != _textures.end()) it->second->texture = std::dynamic_pointer_cast<textures::Texture2DBase>(assets[0]);
}

// Nothing to do: a texture that never arrives stays null and gets the same default.
void Max3DSParser::resolveDependencyFailure(const ResourceDependencyPtr&) {}

void Max3DSParser::finalizeCurrentMaterial() {
  MaterialVO& vo = rt::deref(_cur_mat);
  // The cast makes a negative mode a large number, so it counts as multi-pass as well.
  bool multiPass = static_cast<unsigned>(get_materialMode()) >= 2;
  std::shared_ptr<materials::MaterialBase> material;
  // A colour map takes the place of the diffuse colour, which is used only by the two plain colour
  // materials below.
  if (vo.colorMap) {
    std::shared_ptr<textures::Texture2DBase> texture = vo.colorMap->texture;
    if (!texture) texture = materials::utils::DefaultMaterialManager::getDefaultTexture();
    if (multiPass) {
      auto m = std::make_shared<materials::TextureMultiPassMaterial>(texture);
      m->set_ambientColor(static_cast<unsigned>(vo.ambientColor));
      m->set_specularColor(static_cast<unsigned>(vo.specularColor));
      material = m;
    } else {
      auto m = std::make_shared<materials::TextureMaterial>(texture);
      m->set_ambientColor(static_cast<unsigned>(vo.ambientColor));
      m->set_specularColor(static_cast<unsigned>(vo.specularColor));
      material = m;
    }
  } else if (multiPass) {
    auto m = std::make_shared<materials::ColorMultiPassMaterial>(static_cast<unsigned>(vo.diffuseColor));
    m->set_ambientColor(static_cast<unsigned>(vo.ambientColor));
    m->set_specularColor(static_cast<unsigned>(vo.specularColor));
    material = m;
  } else {
    auto m = std::make_shared<materials::ColorMaterial>(static_cast<unsigned>(vo.diffuseColor));
    m->set_ambientColor(static_cast<unsigned>(vo.ambientColor));
    m->set_specularColor(static_cast<unsigned>(vo.specularColor));
    material = m;
  }
  material->set_bothSides(vo.twoSided);
  finalizeAsset(material, vo.name.value_or("null"));
  // Objects refer to materials by this name. A later material of the same name replaces the entry
  // for meshes built after it.
  _materials[vo.name.value_or("null")] = _cur_mat;
  vo.material = material;
  // Without this the loop would finalise the same material again on its next pass and
  // proceedParsing would never report the end. It comes last because vo refers to the record.
  _cur_mat = nullptr;
}

// Splits vertices so that only faces with a common smoothing bit share one. The first pass gathers
// the separate group masks at each vertex, the second makes a copy for each mask after the first,
// and the third points the face corners at their copies. Corners must lie within the vertex list,
// as they index the tables unchecked.
void Max3DSParser::applySmoothGroups(std::vector<std::shared_ptr<VertexVO>>& vertices,
                                     std::vector<std::shared_ptr<FaceVO>>& faces) {
  std::size_t n = vertices.size();
  std::vector<std::vector<std::uint32_t>> groups(n);
  auto corners = [](FaceVO& f) { return std::array<int*, 3>{&f.a, &f.b, &f.c}; };
  for (auto& face : faces) {
    for (int* corner : corners(*face)) {
      auto& list = groups[static_cast<std::size_t>(*corner)];
      std::uint32_t group = static_cast<std::uint32_t>(face->smoothGroup);
      for (std::size_t k = list.size(); k-- > 0;) {
        // Masks that share a bit merge into one, and the scan starts over with the wider mask.
        // Faces with masks 1, 2 and 3 at a vertex give the lists [1], [1, 2] and then [3], so all
        // three share the vertex. Mask 0 matches nothing, so each such face adds an entry of its
        // own.
        if (list[k] & group) {
          group |= list[k];
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
          k = list.size();
        }
      }
      list.push_back(group);
    }
  }
  std::vector<std::vector<int>> copies(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t k = groups[i].size();
    if (k == 0) continue;
    // The first entry keeps the original vertex, so existing indices stay valid and copies are
    // only appended. A vertex that no face uses has no entries and is left alone.
    copies[i].assign(k, static_cast<int>(i));
    for (std::size_t s = 1; s < k; ++s) {
      auto copy = std::make_shared<VertexVO>();
      copy->x = vertices[i]->x, copy->y = vertices[i]->y, copy->z = vertices[i]->z;
      copy->u = vertices[i]->u, copy->v = vertices[i]->v;
      copies[i][s] = static_cast<int>(vertices.size());
      vertices.push_back(copy);
    }
  }
  for (auto& face : faces) {
    std::uint32_t group = static_cast<std::uint32_t>(face->smoothGroup);
    for (int* corner : corners(*face)) {
      // The corner still holds its original index here, below n, because each corner is rewritten
      // just once.
      auto& list = groups[static_cast<std::size_t>(*corner)];
      auto& copy = copies[static_cast<std::size_t>(*corner)];
      std::size_t count = list.size();
      for (std::size_t k = 0; k < count; ++k) {
        if ((group == 0 && list[k] == 0) || (list[k] & group)) {
          int target = copy[k];
          // An entry of group 0 belongs to one face, so it is used up, and both lists are
          // shortened together to keep them parallel. With masks [1, 0, 0] and copies [5, 10, 11],
          // the first face of group 0 takes 10 and the second 11.
          if (group == 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(k));
          }
          *corner = target;
          break;
        }
      }
    }
  }
}

// Unpacks the flat lists into one record per vertex and face, which lets applySmoothGroups append
// vertices and redirect corners.
void Max3DSParser::prepareData(std::vector<std::shared_ptr<VertexVO>>& vertices,
                               std::vector<std::shared_ptr<FaceVO>>& faces, const ObjectVO& obj) {
  const std::size_t vertexCount = obj.verts.size() / 3;
  vertices.assign(vertexCount, nullptr);
  faces.assign(obj.indices.size() / 3, nullptr);
  for (std::size_t i = 0; i < vertexCount; ++i) {
    auto v = std::make_shared<VertexVO>();
    v->x = obj.verts[3 * i], v->y = obj.verts[3 * i + 1], v->z = obj.verts[3 * i + 2];
    if (obj.uvs) {
      // A uv list shorter than the vertex list is filled up with zeros: with three vertices and
      // four uv numbers, the third vertex gets (0, 0).
      v->u = 2 * i < obj.uvs->size() ? (*obj.uvs)[2 * i] : 0.0;
      v->v = 2 * i + 1 < obj.uvs->size() ? (*obj.uvs)[2 * i + 1] : 0.0;
    }
    vertices[i] = v;
  }
  for (std::size_t f = 0; f < faces.size(); ++f) {
    auto face = std::make_shared<FaceVO>();
    face->a = obj.indices[3 * f], face->b = obj.indices[3 * f + 1], face->c = obj.indices[3 * f + 2];
    face->smoothGroup = f < obj.smoothingGroups.size() ? obj.smoothingGroups[f] : 0;
    faces[f] = face;
  }
}

// Builds the geometry and mesh of one object, or returns null when it has no mesh chunk or no
// faces. Materials are looked up by name at this moment, so they must have been finalised before;
// an unknown name leaves the mesh with a null material.
std::shared_ptr<entities::Mesh> Max3DSParser::constructObject(const std::shared_ptr<ObjectVO>& objPtr,
                                                               const nme::geom::Vector3DPtr& pivotIn) {
  ObjectVO& obj = rt::deref(objPtr);
  if (obj.type != std::optional<std::string>("mesh")) return nullptr;
  if (obj.materials.size() > 1 && debug::Debug::active)
    QN_TRACE("The a3d 3DS parser does not support multiple materials per mesh at this point.");
  if (obj.indices.empty()) return nullptr;
  std::size_t vertexCount = obj.verts.size() / 3;
  // Must come before the split, which uses the indices to reach into its tables.
  for (int index : obj.indices)
    if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
      fail3DS("object " + obj.name.value_or("null") + " has a face on vertex " + std::to_string(index) + " of " +
           std::to_string(vertexCount));
  std::vector<std::shared_ptr<VertexVO>> vertices;
  std::vector<std::shared_ptr<FaceVO>> faces;
  prepareData(vertices, faces, obj);
  if (_useSmoothingGroups) applySmoothGroups(vertices, faces);

  auto verts = std::make_shared<std::vector<double>>();
  verts->reserve(vertices.size() * 3);
  for (const auto& v : vertices) verts->insert(verts->end(), {v->x, v->y, v->z});
  auto indices = std::make_shared<std::vector<std::uint32_t>>();
  indices->reserve(faces.size() * 3);
  for (const auto& f : faces)
    indices->insert(indices->end(), {std::uint32_t(f->a), std::uint32_t(f->b), std::uint32_t(f->c)});
  core::base::FloatList uvs;
  if (obj.uvs) {
    uvs = std::make_shared<std::vector<double>>();
    for (const auto& v : vertices) uvs->insert(uvs->end(), {v->u, v->v});
  }
  // The object gets the lists after splitting, so its record agrees with the geometry made from
  // them.
  obj.verts = *verts;
  obj.indices.assign(indices->begin(), indices->end());
  if (obj.uvs) obj.uvs = *uvs;

  auto geometry = std::make_shared<core::base::Geometry>();
  for (const auto& sub : tools::utils::GeomUtil::fromVectors(verts, indices, uvs, nullptr)) geometry->addSubGeometry(sub);

  std::shared_ptr<materials::MaterialBase> material;
  if (!obj.materials.empty()) {
    auto it = _materials.find(obj.materials[0]);
    if (it != _materials.end()) material = it->second->material;
  }

  // The local axes; one that cannot be inverted is taken as the identity.
  std::optional<std::vector<double>> transform = obj.transform;
  std::shared_ptr<nme::geom::Matrix3D> inverse;
  if (transform) {
    inverse = std::make_shared<nme::geom::Matrix3D>(*transform);
    if (std::abs(inverse->get_determinant()) <= 1e-11) {
      if (debug::Debug::active) QN_TRACE("3DS: the local axes of " + obj.name.value_or("null") + " cannot be inverted");
      transform.reset();
      inverse.reset();
    } else {
      // The geometry is multiplied by the inverse and the mesh carries the matrix itself, so the
      // two cancel and the vertices show where the file puts them. With an origin of 10 on the
      // first axis, a vertex at 12 is stored as 2 and placed at 12 again.
      inverse->invert();
    }
  }
  if (pivotIn) {
    // Copied because scaleBy changes the vector in place and this one belongs to the caller.
    auto pivot = std::make_shared<nme::geom::Vector3D>(*pivotIn);
    if (transform) {
      std::vector<double> axes = *transform;
      // The pivot is an offset along the local axes, so it is turned and scaled by them but must
      // not be shifted by their origin.
      axes[12] = axes[13] = axes[14] = 0;
      pivot = nme::geom::Matrix3D(axes).transformVector(pivot);
    }
    pivot->scaleBy(-1);
    auto move = std::make_shared<nme::geom::Matrix3D>();
    move->appendTranslation(pivot->x, pivot->y, pivot->z);
    geometry->applyTransformation(move);
  }
  // Comes after the pivot move, since the turned pivot is measured in the space the vertices had
  // before the inverse. A vertex thus ends at its local position minus the pivot.
  if (inverse) geometry->applyTransformation(inverse);
  finalizeAsset(geometry, obj.name.value_or("null") + "_geom");
  auto mesh = std::make_shared<entities::Mesh>(geometry, material);
  mesh->set_transform(transform ? std::make_shared<nme::geom::Matrix3D>(*transform)
                                : std::make_shared<nme::geom::Matrix3D>());
  return mesh;
}

QN_REGISTER_CLASS(TextureVO, "q3d.loaders.parsers.TextureVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("url", &TextureVO::url);
  c.field("texture", &TextureVO::texture);
}

// The record outlives the parsing of its chunk: _materials keeps it, and constructObject reads the
// finished material from it.
QN_REGISTER_CLASS(MaterialVO, "q3d.loaders.parsers.MaterialVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = MaterialVO;
  c.ctor<>();
  c.field("name", &T::name);
  c.field("ambientColor", &T::ambientColor);
  c.field("diffuseColor", &T::diffuseColor);
  c.field("specularColor", &T::specularColor);
  c.field("twoSided", &T::twoSided);
  c.field("colorMap", &T::colorMap);
  c.field("specularMap", &T::specularMap);
  c.field("material", &T::material);
}

QN_REGISTER_CLASS(ObjectVO, "q3d.loaders.parsers.ObjectVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = ObjectVO;
  c.ctor<>();
  c.field("name", &T::name);
  c.field("type", &T::type);
  c.field("pivotX", &T::pivotX);
  c.field("pivotY", &T::pivotY);
  c.field("pivotZ", &T::pivotZ);
  c.field("transform", &T::transform);
  c.field("verts", &T::verts);
  c.field("indices", &T::indices);
  c.field("uvs", &T::uvs);
  c.field("materialFaces", &T::materialFaces);
  c.field("materials", &T::materials);
  c.field("smoothingGroups", &T::smoothingGroups);
}

QN_REGISTER_CLASS(FaceVO, "q3d.loaders.parsers.FaceVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("a", &FaceVO::a);
  c.field("b", &FaceVO::b);
  c.field("c", &FaceVO::c);
  c.field("smoothGroup", &FaceVO::smoothGroup);
}

QN_REGISTER_CLASS(VertexVO, "q3d.loaders.parsers.VertexVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = VertexVO;
  c.ctor<>();
  c.field("x", &T::x);
  c.field("y", &T::y);
  c.field("z", &T::z);
  c.field("u", &T::u);
  c.field("v", &T::v);
  c.field("normal", &T::normal);
  c.field("tangent", &T::tangent);
}

QN_REGISTER_CLASS(Max3DSParser, "q3d.loaders.parsers.Max3DSParser", ParserBase) {
  using T = Max3DSParser;
  c.ctor<bool>(rt::declared);
  c.staticMethod("supportsType", &T::supportsType);
  c.staticMethod("supportsData", &T::supportsData);
  c.field("_byteData", &T::_byteData);
  c.field("_textures", &T::_textures);
  c.field("_materials", &T::_materials);
  // Both chunk ends are read-only because the main loop compares the position with them to decide
  // when an object or material is complete.
  c.field("_cur_obj_end", &T::_cur_obj_end, rt::readOnly);
  c.field("_cur_obj", &T::_cur_obj);
  c.field("_cur_mat_end", &T::_cur_mat_end, rt::readOnly);
  c.field("_cur_mat", &T::_cur_mat);
  c.field("_useSmoothingGroups", &T::_useSmoothingGroups);
  c.method("resolveDependency", &T::resolveDependency);
  c.method("resolveDependencyFailure", &T::resolveDependencyFailure);
  c.method("finalizeCurrentMaterial", &T::finalizeCurrentMaterial);
  c.method("constructObject", &Max3DSParser::constructObject);
  // Scripts pass and get the lists as arrays: both steps answer
  // {vertices = ..., faces = ...}, the records themselves shared.
  using VertexList = std::vector<std::shared_ptr<VertexVO>>;
  using FaceList = std::vector<std::shared_ptr<FaceVO>>;
  auto lists = [](const VertexList& vertices, const FaceList& faces) {
    return rt::makeRecord({{"vertices", rt::Conv<VertexList>::to(vertices)}, {"faces", rt::Conv<FaceList>::to(faces)}});
  };
  // Only the third argument, the object, is read; the lists start empty and come back in the
  // returned record.
  c.methodFn("prepareData", 3, [lists](rt::Object* o, rt::DynamicArgs a) {
    VertexList vertices;
    FaceList faces;
    static_cast<T*>(o)->prepareData(vertices, faces, rt::deref(rt::argAt<std::shared_ptr<ObjectVO>>(a, 2)));
    return lists(vertices, faces);
  });
  // Every face must name vertices of the list.
  c.methodFn("applySmoothGroups", 2, [lists](rt::Object* o, rt::DynamicArgs a) {
    VertexList vertices = rt::argAt<VertexList>(a, 0);
    FaceList faces = rt::argAt<FaceList>(a, 1);
    for (const auto& v : vertices) rt::deref(v);
    // applySmoothGroups makes no range check itself. On the parser's own path constructObject has
    // done so already; lists from a script have to be checked here.
    for (const auto& f : faces)
      for (const auto& face = rt::deref(f); int corner : {face.a, face.b, face.c})
        if (corner < 0 || static_cast<std::size_t>(corner) >= vertices.size())
          throw rt::Error("A face names vertex " + std::to_string(corner) + " of " + std::to_string(vertices.size()));
    static_cast<T*>(o)->applySmoothGroups(vertices, faces);
    return lists(vertices, faces);
  });
}

}  // namespace q3d::loaders::parsers
