/*
 * Turns OBJ text and its material library into meshes over several time slices. proceedParsing
 * reads lines into objects, groups and flat corner lists, pauses when a line asks for a library,
 * then has translateSome build a mesh for each group with triangles. Materials arrive through
 * resolveDependency and are matched to meshes by the id before the '~' in the mesh's material
 * name. Whichever comes first waits, materials in _materialLoaded and meshes in _meshes. Text
 * positions and the Translation record carry progress between calls.
 */
#include "q3d/loaders/parsers/OBJParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubMesh.h"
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
#include "rt/BindPointers.h"
#include "rt/Error.h"
#include "rt/NumberText.h"
#include "rt/Trace.h"

namespace q3d::loaders::parsers {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Texture dependencies are asked for under this prefix, so that no material
// name can be taken for the library's own id "mtl".
const std::string TEXTURE_ID_PREFIX = "map:";

// Reads the number the text begins with and ignores what follows, so "1.5abc" gives 1.5; empty
// text gives NaN. std::from_chars takes no leading plus sign, so one is cut off first.
double readFloat(std::string_view s) {
  if (s.empty()) return NaN;
  std::string_view body = s[0] == '+' ? s.substr(1) : s;
  double value;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc() && end != body.data()) {
    // from_chars would read "0x10" as 0 and stop at the x, so text that looks hexadecimal is left
    // to NumberText.
    bool hexLike = body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    if (!hexLike) return value;
  }
  return rt::NumberText::parseFloat(s);
}

// The integer the text begins with; 0 when none.
long long readInt(std::string_view s) {
  long long value = 0;
  const char* p = s.data();
  const char* e = p + s.size();
  bool neg = false;
  if (p < e && (*p == '-' || *p == '+')) neg = *p++ == '-';
  // Digits stop being added once the value reaches 2^40, so even a very long run of them can't
  // overflow the long long.
  if (p < e && *p >= '0' && *p <= '9' && !(s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))) {
    while (p < e && *p >= '0' && *p <= '9' && value < (1LL << 40)) value = value * 10 + (*p++ - '0');
    return neg ? -value : value;
  }
  return rt::NumberText::parseInt(s).value_or(0);
}

std::string rtrim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// Empty parts are kept: "a  b" cut at spaces gives "a", "" and "b". The result has at least one
// entry, so parseMtl can read trunk[0] unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

bool isNumberToken(const std::vector<std::string>& t, std::size_t i) {
  return i < t.size() && !t[i].empty() && !std::isnan(readFloat(t[i]));
}

}  // namespace

// ---------------------------------------------------------------- records

std::vector<std::shared_ptr<FaceData>> MaterialGroup::get_faces() const {
  std::vector<std::shared_ptr<FaceData>> out;
  for (std::size_t f = 0; f + 1 < faceStart.size(); ++f) {
    auto face = std::make_shared<FaceData>();
    for (std::uint32_t c = faceStart[f]; c < faceStart[f + 1]; ++c) {
      face->vertexIndices.push_back(v[c] + 1);
      // Rebuilds the corner as OBJ writes it, counted from 1: stored 6, 2 and 0 give "7/3/1", and
      // without a uv "7//1", which keeps the normal in third place.
      std::string id = std::to_string(v[c] + 1);
      if (t[c] >= 0) face->uvIndices.push_back(t[c] + 1);
      if (n[c] >= 0) face->normalIndices.push_back(n[c] + 1);
      if (t[c] >= 0 || n[c] >= 0) id += "/" + (t[c] >= 0 ? std::to_string(t[c] + 1) : std::string());
      if (n[c] >= 0) id += "/" + std::to_string(n[c] + 1);
      face->indexIds.push_back(id);
    }
    out.push_back(face);
  }
  return out;
}

// ---------------------------------------------------------------- parser

// The translation in progress: where it stands in the records, and the
// lists of the material group it is making. It is cut into small units
// (a few hundred triangles, one piece of a split, one mesh) so that a large
// model spreads over several slices.
struct OBJParser::Translation {
  std::size_t object = 0, group = 0, materialGroup = 0;
  std::shared_ptr<core::base::Geometry> geometry;  // of the group in progress

  // The material group in progress.
  bool open = false;
  std::size_t face = 0;
  std::uint32_t k = 1;  // the next triangle of the face
  bool anyUv = false, useNormals = false;
  // A corner is shared when it names the same position, uv and normal: the
  // made vertices of each position are chained from head[position]. Only
  // the entries a group touched are cleared after it.
  struct Made {
    // t and n are -1 when absent or unused by the group; next is an older vertex at the same
    // position, or -1 at the end.
    std::int32_t t, n, next;
  };
  // One entry per position in the file, -1 where the group has made no vertex. The array is kept
  // from group to group.
  std::vector<std::int32_t> head;
  std::vector<std::int32_t> touched;
  std::vector<Made> made;
  std::shared_ptr<std::vector<double>> vertices, uvs, normals;
  std::shared_ptr<std::vector<std::uint32_t>> indices;

  // A group too large for one sub-geometry is cut into pieces, in the
  // order of its triangles, as GeomUtil cuts them.
  bool splitting = false;
  std::size_t splitAt = 0;
  std::vector<long> mapping;
  std::vector<std::uint32_t> mapped;
  // pieceVertices also tells whether a piece is open: null means the next triangle must start a
  // new one.
  std::shared_ptr<std::vector<double>> pieceVertices, pieceUvs, pieceNormals;
  std::shared_ptr<std::vector<std::uint32_t>> pieceIndices;
};


OBJParser::OBJParser(double scale) : ParserBase("plainText"), _scale(scale) {}

OBJParser::~OBJParser() = default;

bool OBJParser::supportsType(const std::string& extension) {
  return utils::ParserUtil::isExtension(extension, "obj");
}

// Needs both a vertex and a face statement. The line feed is part of the search, so neither "v "
// inside a name nor a statement on the very first line counts.
bool OBJParser::supportsData(const rt::Dynamic& data) {
  auto text = utils::ParserUtil::toString(data);
  if (!text) return false;
  return text->find("\nv ") != std::string::npos && text->find("\nf ") != std::string::npos;
}

// Does one slice of work and returns MORE_TO_PARSE until the text is read, a requested library has
// arrived or failed, and the last mesh is made. Progress is kept in members, so a new call resumes
// where the last one stopped.
bool OBJParser::proceedParsing() {
  if (!_startedParsing) {
    _textData = getTextData();
    // A backslash, line ends and the white space after them join two lines
    // (rebuilt in one pass: a file may hold very many of them).
    if (std::size_t at = _textData.find('\\'); at != std::string::npos) {
      std::string joined;
      joined.reserve(_textData.size());
      std::size_t from = 0;
      for (; at != std::string::npos; at = _textData.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < _textData.size() && (_textData[end] == '\r' || _textData[end] == '\n')) ++end;
        // No line end follows, so this backslash is ordinary text, as in a path, and stays.
        if (end == at + 1) continue;
        while (end < _textData.size() && std::isspace(static_cast<unsigned char>(_textData[end]))) ++end;
        joined.append(_textData, from, at - from);
        joined.push_back(' ');
        from = end;
        // One back, because the loop searches from at + 1, the first character after the join.
        at = end - 1;
      }
      joined.append(_textData, from, std::string::npos);
      _textData.swap(joined);
    }
    _separator = _textData.find('\n') != std::string::npos ? '\n' : '\r';
    _startedParsing = true;
    _vertexData.clear();
    _normalData.clear();
    _uvData.clear();
    _materialIDs.clear();
    _materialLoaded.clear();
    _meshes.clear();
    _objects.clear();
    _stringLength = static_cast<long long>(_textData.size());
    std::size_t first = _textData.find(_separator);
    // Either value is below _stringLength, so the loop below is entered even for empty text, where
    // -1 is below 0.
    _charIndex = first == std::string::npos ? -1 : static_cast<long long>(first);
    _oldIndex = 0;
    _objectIndex = 0;
  }

  int sinceCheck = 0;
  while (_charIndex < _stringLength) {
    // The clock is read every few lines: a line is far shorter than a slice.
    if (sinceCheck-- <= 0) {
      if (!hasTime()) break;
      sinceCheck = 15;
    }
    std::size_t next = _textData.find(_separator, static_cast<std::size_t>(_oldIndex));
    _charIndex = next == std::string::npos ? _stringLength : static_cast<long long>(next);
    // A view, not a copy: the tokens point into _textData, or into _line when the line is
    // rewritten, and hold only until the next line is read.
    std::string_view line(_textData.data() + _oldIndex, static_cast<std::size_t>(_charIndex - _oldIndex));
    ++_lineNumber;
    if (line.find('\r') != std::string_view::npos || line.find("  ") != std::string_view::npos) {
      _line.clear();
      for (char c : line)
        if (c != '\r') _line.push_back(c);
      std::string collapsed;
      collapsed.reserve(_line.size());
      for (std::size_t i = 0; i < _line.size(); ++i) {
        collapsed.push_back(_line[i]);
        // Each pair of spaces becomes one, so a run of four still leaves two and an empty token.
        // parseFace skips those; parseVertexInto and parseUV do so on longer lines.
        if (_line[i] == ' ' && i + 1 < _line.size() && _line[i + 1] == ' ') ++i;
      }
      _line.swap(collapsed);
      line = _line;
    }
    _trunk.clear();
    std::size_t start = 0;
    while (true) {
      std::size_t sp = line.find(' ', start);
      _trunk.push_back(line.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
      if (sp == std::string_view::npos) break;
      start = sp + 1;
    }
    // Moved on before the line is handled, because an mtllib line pauses the parser and the next
    // call must begin after it.
    _oldIndex = _charIndex + 1;
    parseLine(_trunk);
    if (get_parsingPaused()) return MORE_TO_PARSE;
  }
  if (_charIndex < _stringLength) return MORE_TO_PARSE;
  // Translation waits for the library. resolveDependencyFailure clears _mtlLib, so a library that
  // fails to load doesn't hold this up for good.
  if (_mtlLib && !_mtlLibLoaded) return MORE_TO_PARSE;
  if (!translateSome(true)) return MORE_TO_PARSE;
  applyMaterials();
  return PARSING_DONE;
}

void OBJParser::parseLine(const std::vector<std::string_view>& trunk) {
  if (trunk.empty()) return;
  std::string_view key = trunk[0];
  if (key == "v") {
    parseVertexInto(_vertexData, trunk);
  } else if (key == "vt") {
    parseUV(trunk);
  } else if (key == "vn") {
    parseVertexInto(_normalData, trunk);
  } else if (key == "f") {
    parseFace(trunk);
  } else if (key == "g") {
    createGroup(&trunk);
  } else if (key == "o") {
    createObject(&trunk);
  } else if (key == "mtllib") {
    _mtlLib = true;
    _mtlLibLoaded = false;
    loadMtl(trunk.size() > 1 ? std::string(trunk[1]) : std::string());
  } else if (key == "usemtl") {
    if (!_mtlLib) return;
    // parseMtl gives a definition without a name this same id, so the two still meet.
    std::string name = trunk.size() > 1 && !trunk[1].empty() ? std::string(trunk[1]) : std::string("def000");
    _materialIDs.push_back(name);
    _activeMaterialID = name;
    // The id belongs to the whole group, so a second usemtl in it replaces the first for all its
    // faces.
    if (_currentGroup) _currentGroup->materialID = name;
  }
}

// Up to four tokens are taken by place, with NaN for a missing one. A longer line gives its first
// three readable numbers, so the tokens "v", "", "1", "2", "3" are stored as 1, 2, -3.
void OBJParser::parseVertexInto(std::vector<double>& out, const std::vector<std::string_view>& trunk) {
  double x, y, z;
  if (trunk.size() <= 4) {
    x = trunk.size() > 1 ? readFloat(trunk[1]) : NaN;
    y = trunk.size() > 2 ? readFloat(trunk[2]) : NaN;
    z = trunk.size() > 3 ? readFloat(trunk[3]) : NaN;
  } else {
    double v[3] = {0, 0, 0};
    int found = 0;
    for (std::size_t i = 1; i < trunk.size() && found < 3; ++i) {
      double f = readFloat(trunk[i]);
      if (!std::isnan(f)) v[found++] = f;
    }
    x = v[0], y = v[1], z = v[2];
  }
  out.push_back(x);
  out.push_back(y);
  // Negating z mirrors the model and so reverses the turning sense of its faces;
  // translateMaterialGroupSome swaps two corners of each triangle to make up for it. Change one
  // only with the other.
  out.push_back(-z);
}

void OBJParser::parseUV(const std::vector<std::string_view>& trunk) {
  double u, v;
  if (trunk.size() <= 3) {
    u = trunk.size() > 1 ? readFloat(trunk[1]) : NaN;
    v = trunk.size() > 2 ? readFloat(trunk[2]) : NaN;
  } else {
    double w[2] = {0, 0};
    int found = 0;
    for (std::size_t i = 1; i < trunk.size() && found < 2; ++i) {
      double f = readFloat(trunk[i]);
      if (!std::isnan(f)) w[found++] = f;
    }
    u = w[0], v = w[1];
  }
  _uvData.push_back(u);
  _uvData.push_back(1 - v);
}

// Adds one face to the current material group's flat lists. Indexes are checked here against what
// has been read so far, so translation can use the stored ones without checking them again.
void OBJParser::parseFace(const std::vector<std::string_view>& trunk) {
  if (!_currentGroup) createGroup(nullptr);
  MaterialGroup& mg = *_currentMaterialGroup;
  auto resolve = [this](std::string_view part, std::size_t count, const char* what) -> std::int32_t {
    // What parseIndex returns must lie in 1 to count: with 8 entries read, a result of 8 is stored
    // as 7 and 9 raises the error.
    long long index = parseIndex(readInt(part), static_cast<long long>(count));
    if (index < 1 || index > static_cast<long long>(count))
      throw rt::Error("OBJ line " + std::to_string(_lineNumber) + ": " + what + " index " + std::string(part) +
                      " names none of the " + std::to_string(count) + " read so far");
    return static_cast<std::int32_t>(index - 1);
  };
  for (std::size_t i = 1; i < trunk.size(); ++i) {
    std::string_view token = trunk[i];
    if (token.empty()) continue;
    std::size_t s1 = token.find('/');
    std::string_view p0 = token.substr(0, s1);
    std::int32_t t = -1, n = -1;
    if (s1 != std::string_view::npos) {
      std::size_t s2 = token.find('/', s1 + 1);
      std::string_view p1 = token.substr(s1 + 1, s2 == std::string_view::npos ? std::string_view::npos : s2 - s1 - 1);
      if (!p1.empty()) t = resolve(p1, _uvData.size() / 2, "texture coordinate");
      if (s2 != std::string_view::npos) {
        std::size_t s3 = token.find('/', s2 + 1);
        std::string_view p2 = token.substr(s2 + 1, s3 == std::string_view::npos ? std::string_view::npos : s3 - s2 - 1);
        if (!p2.empty()) n = resolve(p2, _normalData.size() / 3, "normal");
      }
    }
    mg.v.push_back(resolve(p0, _vertexData.size() / 3, "vertex"));
    mg.t.push_back(t);
    mg.n.push_back(n);
  }
  // Ends this face and starts the next. A face with fewer than three corners is recorded too, but
  // makes no triangle.
  mg.faceStart.push_back(static_cast<std::uint32_t>(mg.v.size()));
}

void OBJParser::createObject(const std::vector<std::string_view>* trunk) {
  // Clearing the group makes the next face open a new one in this object instead of adding to the
  // previous object's group.
  _currentGroup = nullptr;
  _currentMaterialGroup = nullptr;
  _currentObject = std::make_shared<ObjectGroup>();
  _objects.push_back(_currentObject);
  if (trunk && trunk->size() > 1) _currentObject->name = std::string((*trunk)[1]);
}

void OBJParser::createGroup(const std::vector<std::string_view>* trunk) {
  if (!_currentObject) createObject(nullptr);
  _currentGroup = std::make_shared<Group>();
  _currentGroup->materialID = _activeMaterialID;
  if (trunk && trunk->size() > 1) _currentGroup->name = std::string((*trunk)[1]);
  _currentObject->groups.push_back(_currentGroup);
  createMaterialGroup();
}

void OBJParser::createMaterialGroup() {
  _currentMaterialGroup = std::make_shared<MaterialGroup>();
  if (_currentGroup) _currentGroup->materialGroups.push_back(_currentMaterialGroup);
}

void OBJParser::translate() {
  _translation.reset();
  while (!translateSome(false)) {
  }
}

// Walks objects, groups and material groups, and returns true when none is left or false when the
// slice is used up. _translation holds the place; it is released at the end, so a later call would
// start over.
bool OBJParser::translateSome(bool timed) {
  if (!_translation) _translation = std::make_unique<Translation>();
  Translation& tr = *_translation;
  // Units between time checks: triangles made, vertices moved into a piece.
  constexpr int kUnit = 512;
  int sinceCheck = 0;
  // Sums the cost reported to it and reads the clock only once kUnit is reached, so it can be
  // called for every triangle.
  auto outOfTime = [&](int cost) {
    sinceCheck += cost;
    if (!timed || sinceCheck < kUnit) return false;
    sinceCheck = 0;
    return !hasTime();
  };
  bool multiPass = static_cast<unsigned>(get_materialMode()) >= 2;
  for (;;) {
    if (tr.object >= _objects.size()) {
      _translation.reset();
      return true;
    }
    const ObjectGroup& object = *_objects[tr.object];
    if (tr.group >= object.groups.size()) {
      ++tr.object;
      tr.group = 0;
      continue;
    }
    const auto& group = object.groups[tr.group];
    if (!tr.geometry) tr.geometry = std::make_shared<core::base::Geometry>();
    if (tr.materialGroup < group->materialGroups.size()) {
      if (!translateMaterialGroupSome(*group->materialGroups[tr.materialGroup], *tr.geometry, outOfTime))
        return false;
      ++tr.materialGroup;
      if (timed && !hasTime()) return false;
      continue;
    }
    // The group's geometry is whole: its mesh.
    auto geometry = std::move(tr.geometry);
    tr.geometry = nullptr;
    // The position moves past this group before its mesh is made, so a pause at the end of the
    // loop can't make it twice.
    tr.materialGroup = 0;
    ++tr.group;
    if (geometry->get_subGeometries().empty()) continue;
    finalizeAsset(geometry, std::string());
    std::shared_ptr<materials::MaterialBase> material;
    auto texture = materials::utils::DefaultMaterialManager::getDefaultTexture();
    if (multiPass) material = std::make_shared<materials::TextureMultiPassMaterial>(texture);
    else material = std::make_shared<materials::TextureMaterial>(texture);
    auto mesh = std::make_shared<entities::Mesh>(geometry, material);
    std::string name = object.name ? *object.name : group->name ? *group->name : std::string();
    mesh->set_name(name);
    _meshes.push_back(mesh);
    // A group without an id takes the last one the library defined, or "null", the word
    // applyMaterial falls back on too.
    std::string prefix = !group->materialID.empty() ? group->materialID : _lastMtlID.value_or("null");
    // applyMaterial finds the mesh by this name: id "wood" and mesh "table" give "wood~table".
    // Until then the default texture stays.
    material->set_name(prefix + "~" + mesh->get_name());
    const auto& subMeshes = mesh->get_subMeshes();
    for (std::size_t i = 1; i < subMeshes.size(); ++i) subMeshes[i]->set_material(material);
    finalizeAsset(mesh);
    if (timed && !hasTime()) return false;
  }
}

// Translates one material group in a single call. The progress under way is set aside and put back
// afterwards, and the callback that always answers false makes the step run to its end.
void OBJParser::translateMaterialGroup(const MaterialGroup& group, core::base::Geometry& geometry) {
  auto saved = std::move(_translation);
  _translation = std::make_unique<Translation>();
  translateMaterialGroupSome(group, geometry, [](int) { return false; });
  _translation = std::move(saved);
}

// Adds a corner to the index list, reusing a vertex already made from the same position, uv and
// normal. The search follows only that position's chain, not all vertices of the group.
void OBJParser::translateVertexData(const MaterialGroup& group, std::uint32_t c) {
  Translation& tr = *_translation;
  // Unused uvs and normals count as -1, so corners that differ only in data the group leaves out
  // share a vertex.
  std::int32_t v = group.v[c], t = tr.anyUv ? group.t[c] : -1, n = tr.useNormals ? group.n[c] : -1;
  for (std::int32_t m = tr.head[v]; m >= 0; m = tr.made[m].next)
    if (tr.made[m].t == t && tr.made[m].n == n) {
      tr.indices->push_back(static_cast<std::uint32_t>(m));
      return;
    }
  std::int32_t index = static_cast<std::int32_t>(tr.made.size());
  // Must come before head changes: only a position's first vertex finds it negative, so each is
  // noted once.
  if (tr.head[v] < 0) tr.touched.push_back(v);
  tr.made.push_back({t, n, tr.head[v]});
  // The new vertex becomes the front of the chain: with vertices 0 and then 4 at a position, head
  // holds 4 and vertex 4 points to 0.
  tr.head[v] = index;
  tr.vertices->push_back(_vertexData[v * 3] * _scale);
  tr.vertices->push_back(_vertexData[v * 3 + 1] * _scale);
  tr.vertices->push_back(_vertexData[v * 3 + 2] * _scale);
  if (tr.useNormals) tr.normals->insert(tr.normals->end(), &_normalData[n * 3], &_normalData[n * 3] + 3);
  if (tr.anyUv) {
    tr.uvs->push_back(t >= 0 ? _uvData[t * 2] : 0.0);
    tr.uvs->push_back(t >= 0 ? _uvData[t * 2 + 1] : 0.0);
  }
  tr.indices->push_back(static_cast<std::uint32_t>(index));
}

// Tells whether translateVertexData could take this corner without reading outside a list. A
// missing uv passes, since zeros are written for it, but a missing normal fails while normals are
// in use.
bool OBJParser::cornerFits(const MaterialGroup& g, std::uint32_t c) const {
  if (!_translation || !_translation->open) return false;
  if (c >= g.v.size() || c >= g.t.size() || c >= g.n.size()) return false;
  const Translation& tr = *_translation;
  std::int32_t v = g.v[c], t = g.t[c], n = g.n[c];
  return v >= 0 && std::size_t(v) < tr.head.size() && std::size_t(v) * 3 + 2 < _vertexData.size() &&
         (!tr.anyUv || t < 0 || std::size_t(t) * 2 + 1 < _uvData.size()) &&
         (!tr.useNormals || (n >= 0 && std::size_t(n) * 3 + 2 < _normalData.size()));
}

// Works on one material group in three stages: set up the lists, make the triangles and, if the
// group is too large, cut it into pieces. False means out of time, with the place kept in
// _translation; the caller must then pass the same group and geometry again until it gets true.
bool OBJParser::translateMaterialGroupSome(const MaterialGroup& group, core::base::Geometry& geometry,
                                           const std::function<bool(int)>& outOfTime) {
  using tools::utils::GeomUtil;
  Translation& tr = *_translation;
  const std::size_t corners = group.v.size();
  if (corners == 0) return true;
  if (!tr.open) {
    tr.open = true;
    tr.face = 0;
    tr.k = 1;
    tr.anyUv = false;
    bool allNormals = true, anyNormal = false;
    for (std::size_t c = 0; c < corners; ++c) {
      tr.anyUv |= group.t[c] >= 0;
      anyNormal |= group.n[c] >= 0;
      allNormals &= group.n[c] >= 0;
    }
    // Normals are all or nothing: one corner without any drops them for the group. A single uv is
    // enough to keep uvs.
    tr.useNormals = anyNormal && allNormals;
    // Only new entries are filled with -1; the old ones were put back to it when the last group's
    // triangles were done.
    tr.head.resize(_vertexData.size() / 3, -1);
    tr.made.clear();
    tr.made.reserve(std::min<std::size_t>(corners, GeomUtil::MAX_POSITIONS));
    tr.vertices = std::make_shared<std::vector<double>>();
    tr.uvs = std::make_shared<std::vector<double>>();
    tr.normals = std::make_shared<std::vector<double>>();
    tr.indices = std::make_shared<std::vector<std::uint32_t>>();
    tr.splitting = false;
    // Charges the scan above at 64 corners a unit, so 64,000 corners cost 1000. The cap keeps the
    // cost within an int.
    if (outOfTime(static_cast<int>(std::min<std::size_t>(corners / 64, 1 << 20)))) return false;
  }
  auto corner = [&](std::uint32_t c) { translateVertexData(group, c); };
  if (!tr.splitting) {
    for (; tr.face + 1 < group.faceStart.size(); ++tr.face, tr.k = 1) {
      std::uint32_t first = group.faceStart[tr.face], count = group.faceStart[tr.face + 1] - first;
      // Cuts the face into a fan around its first corner: five corners give k = 1, 2 and 3, fewer
      // than three give no triangle.
      for (; tr.k + 1 < count; ++tr.k) {
        // Asked before a corner is added, so a pause can't leave half a triangle or repeat one.
        if (outOfTime(1)) return false;
        // The first two corners are exchanged to match the negated z: corners 0, 1, 2 of the file
        // come out as 1, 0, 2.
        corner(first + tr.k);
        corner(first);
        corner(first + tr.k + 1);
      }
    }
    for (std::int32_t v : tr.touched) tr.head[v] = -1;
    tr.touched.clear();
    if (tr.vertices->empty()) {
      tr.open = false;
      return true;
    }
    const auto& idx = *tr.indices;
    // Both sizes count list entries, and the vertex list has three per vertex. A group below both
    // limits needs no cutting.
    if (idx.size() < GeomUtil::MAX_INDICES && tr.vertices->size() < GeomUtil::MAX_POSITIONS) {
      for (const auto& sub : GeomUtil::fromVectors(tr.vertices, tr.indices, tr.uvs, tr.normals))
        geometry.addSubGeometry(sub);
      tr.open = false;
      return true;
    }
    tr.splitting = true;
    tr.splitAt = 0;
    tr.mapping.assign(tr.vertices->size() / 3, -1);
    tr.mapped.clear();
    tr.pieceVertices = nullptr;
  }
  // Too large for one sub-geometry: pieces of at most 65535 vertices, the
  // corners of each piece renumbered in the order they are first used.
  auto* uvs = tr.uvs->empty() ? nullptr : tr.uvs.get();
  auto* normals = tr.normals->empty() ? nullptr : tr.normals.get();
  auto finishPiece = [&] {
    geometry.addSubGeometry(GeomUtil::constructSubGeometry(tr.pieceVertices, tr.pieceIndices,
                                                           uvs ? tr.pieceUvs : nullptr,
                                                           normals ? tr.pieceNormals : nullptr, nullptr, nullptr,
                                                           nullptr));
    // Without this the next piece would refer to vertex numbers that exist only in the piece just
    // closed.
    for (std::uint32_t o : tr.mapped) tr.mapping[o] = -1;
    tr.mapped.clear();
    tr.pieceVertices = nullptr;
  };
  const auto& idx = *tr.indices;
  for (; tr.splitAt < idx.size(); tr.splitAt += 3) {
    if (outOfTime(1)) return false;
    // A triangle adds at most three indexes and nine position values. The piece is closed before
    // one that might not fit, so no triangle is divided.
    if (tr.pieceVertices && (tr.pieceIndices->size() > GeomUtil::MAX_INDICES - 3 ||
                             tr.pieceVertices->size() >= GeomUtil::MAX_POSITIONS - 6))
      finishPiece();
    if (!tr.pieceVertices) {
      tr.pieceVertices = std::make_shared<std::vector<double>>();
      tr.pieceUvs = std::make_shared<std::vector<double>>();
      tr.pieceNormals = std::make_shared<std::vector<double>>();
      tr.pieceIndices = std::make_shared<std::vector<std::uint32_t>>();
    }
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t o = idx[tr.splitAt + c];
      long p = tr.mapping[o];
      // First use in this piece, so the vertex is copied: a piece that begins with 900, 12, 40
      // numbers them 0, 1, 2. A vertex needed by two pieces is copied into both.
      if (p < 0) {
        p = static_cast<long>(tr.pieceVertices->size() / 3);
        tr.pieceVertices->insert(tr.pieceVertices->end(), &(*tr.vertices)[o * 3], &(*tr.vertices)[o * 3] + 3);
        if (uvs) tr.pieceUvs->insert(tr.pieceUvs->end(), &(*uvs)[o * 2], &(*uvs)[o * 2] + 2);
        if (normals) tr.pieceNormals->insert(tr.pieceNormals->end(), &(*normals)[o * 3], &(*normals)[o * 3] + 3);
        tr.mapping[o] = p;
        tr.mapped.push_back(o);
      }
      tr.pieceIndices->push_back(static_cast<std::uint32_t>(p));
    }
  }
  // The loop closes a piece only when another triangle follows, so the last is closed here.
  if (tr.pieceVertices && !tr.pieceVertices->empty()) finishPiece();
  tr.splitting = false;
  tr.open = false;
  return true;
}

// ---------------------------------------------------------------- materials

void OBJParser::loadMtl(const std::string& url) {
  addDependency("mtl", std::make_shared<nme::net::URLRequest>(url), true);
  // proceedParsing sees the pause and returns after this line instead of reading on.
  pauseAndRetrieveDependencies();
}

// The library is read as text and may in turn ask for textures; a texture becomes a LoadedMaterial
// under the id after the prefix. An answer without exactly one texture asset is ignored.
void OBJParser::resolveDependency(const ResourceDependencyPtr& resourceDependency) {
  misc::ResourceDependency& dep = rt::deref(resourceDependency);
  if (dep.get_id() == "mtl") {
    parseMtl(utils::ParserUtil::toString(dep.get_data()).value_or(std::string()));
    return;
  }
  if (dep.get_id().rfind(TEXTURE_ID_PREFIX, 0) != 0) return;
  auto& assets = dep.get_assets();
  if (assets.size() != 1 || !assets[0] || assets[0]->get_assetType() != "texture") return;
  auto texture = std::dynamic_pointer_cast<textures::Texture2DBase>(assets[0]);
  if (!texture) return;
  auto lm = std::make_shared<LoadedMaterial>();
  lm->materialID = dep.get_id().substr(TEXTURE_ID_PREFIX.size());
  lm->texture = texture;
  addLoaded(lm);
}

void OBJParser::resolveDependencyFailure(const ResourceDependencyPtr& resourceDependency) {
  misc::ResourceDependency& dep = rt::deref(resourceDependency);
  if (dep.get_id() == "mtl") {
    // Ends the wait in proceedParsing and makes parseLine ignore the usemtl lines that follow.
    _mtlLib = false;
    _mtlLibLoaded = false;
    return;
  }
  if (dep.get_id().rfind(TEXTURE_ID_PREFIX, 0) != 0) return;
  // Has neither texture nor colour, yet applyMaterial uses it to take matching meshes off the
  // waiting list and rename their material.
  auto lm = std::make_shared<LoadedMaterial>();
  lm->materialID = dep.get_id().substr(TEXTURE_ID_PREFIX.size());
  addLoaded(lm);
}

// The entry is kept even when applied at once, since meshes made later may need it; applyMaterials
// goes through the list again at the end.
void OBJParser::addLoaded(const std::shared_ptr<LoadedMaterial>& lm) {
  _materialLoaded.push_back(lm);
  if (!_meshes.empty()) applyMaterial(lm);
}

unsigned OBJParser::toColor(const std::string& r, const std::string& g, const std::string& b) {
  auto channel = [](const std::string& s) -> unsigned {
    double v = readFloat(s) * 255;
    // Written as a negation so that NaN, for which the comparison is false, gives 0 as negative
    // values do.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255u : static_cast<unsigned>(v);
  };
  return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Skips the options before the file name, each with its fixed number of values, and joins the
// remaining words: "map_Kd -s 1 1 1 wood floor.png" gives "wood floor.png". An unknown option
// counts as part of the name.
std::string OBJParser::parseMapKdString(const std::vector<std::string>& trunk) {
  std::size_t i = 1;
  while (i < trunk.size()) {
    const std::string& t = trunk[i];
    if (t == "-blendu" || t == "-blendv" || t == "-cc" || t == "-clamp" || t == "-texres") i += 2;
    else if (t == "-mm") i += 3;
    else if (t == "-o" || t == "-s" || t == "-t") i += 4;
    else break;
  }
  std::string path;
  for (; i < trunk.size(); ++i) path += trunk[i] + " ";
  return rtrim(path);
}

void OBJParser::parseMtl(const std::string& data) {
  std::vector<std::string> definitions;
  for (std::size_t start = 0;;) {
    std::size_t at = data.find("newmtl", start);
    definitions.push_back(data.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 6;
  }
  for (const std::string& definition : definitions) {
    std::string noCr;
    for (char c : definition)
      if (c != '\r') noCr.push_back(c);
    std::vector<std::string> lines = split(noCr, '\n');
    // A single line means no line feed was found, so the part is cut at carriage returns, from the
    // text that still has them.
    if (lines.size() == 1) lines = split(definition, '\r');
    unsigned diffuse = 0xFFFFFF, ambient = 0xFFFFFF, specularColor = 0xFFFFFF;
    double specular = 0, alpha = 1;
    bool hasD = false;
    std::string texturePath;
    bool useSpecular = false, useColor = false;
    for (std::size_t ln = 0; ln < lines.size(); ++ln) {
      std::string line = rtrim(lines[ln]);
      if (!line.empty() && line[0] == '#') continue;
      // An empty first line is let through: it is a definition without a name, which gets its id
      // below.
      if (line.empty() && ln != 0) continue;
      std::vector<std::string> trunk = split(line, ' ');
      // Only spaces separate tokens, so a tab used for indenting still clings to the keyword.
      if (!trunk[0].empty() && (trunk[0][0] == '\t' || trunk[0][0] == ' ')) trunk[0].erase(0, 1);
      // The first line is what followed "newmtl". Its words are joined without spaces, so " dark
      // wood" gives the id "darkwood".
      if (ln == 0) {
        std::string id;
        for (const std::string& t : trunk) id += t;
        _lastMtlID = id.empty() ? std::string("def000") : id;
        continue;
      }
      const std::string& key = trunk[0];
      bool three = isNumberToken(trunk, 1) && isNumberToken(trunk, 2) && isNumberToken(trunk, 3);
      if (key == "Ka") {
        if (three) ambient = toColor(trunk[1], trunk[2], trunk[3]);
      } else if (key == "Kd") {
        if (three) {
          diffuse = toColor(trunk[1], trunk[2], trunk[3]);
          useColor = true;
        }
      } else if (key == "Ks") {
        if (three) {
          specularColor = toColor(trunk[1], trunk[2], trunk[3]);
          useSpecular = true;
        }
      } else if (key == "Ns") {
        if (isNumberToken(trunk, 1)) specular = readFloat(trunk[1]) * 0.001;
        // Zero switches off a Ks read before it, while a Ks that comes later switches the
        // highlight on again.
        if (specular == 0) useSpecular = false;
      } else if (key == "d") {
        if (isNumberToken(trunk, 1)) {
          alpha = readFloat(trunk[1]);
          hasD = true;
        }
      } else if (key == "Tr") {
        // Transparency, the complement of "d", which wins where both appear.
        if (isNumberToken(trunk, 1) && !hasD) alpha = 1 - readFloat(trunk[1]);
      } else if (key == "map_Kd") {
        texturePath = parseMapKdString(trunk);
        std::replace(texturePath.begin(), texturePath.end(), '\\', '/');
      }
    }
    alpha = std::clamp(std::isnan(alpha) ? 1.0 : alpha, 0.0, 1.0);
    endMaterial(diffuse, ambient, specularColor, specular, alpha, texturePath, useSpecular, useColor);
  }
  _mtlLibLoaded = true;
}

// Chooses by what the definition holds. With a texture it only asks for the file, and
// applyMaterial later changes the mesh's own material; with a colour alone it makes a material
// now; with neither it does nothing.
void OBJParser::endMaterial(unsigned diffuse, unsigned ambient, unsigned specularColor, double specular, double alpha,
                            const std::string& texturePath, bool useSpecular, bool useColor) {
  std::string id = _lastMtlID.value_or("null");
  bool multiPass = static_cast<unsigned>(get_materialMode()) >= 2;
  if (!texturePath.empty()) {
    if (useSpecular) {
      auto method = std::make_shared<materials::methods::BasicSpecularMethod>();
      method->set_specularColor(specularColor);
      method->set_specular(specular);
      auto sd = std::make_shared<SpecularData>();
      sd->alpha = alpha;
      sd->basicSpecularMethod = method;
      sd->materialID = id;
      // The texture is still to come, so the highlight is kept by id for applyMaterial to look up.
      if (!_materialSpecularData) _materialSpecularData.emplace();
      _materialSpecularData->push_back(sd);
    }
    addDependency(TEXTURE_ID_PREFIX + id, std::make_shared<nme::net::URLRequest>(texturePath));
    return;
  }
  if (!useColor) return;
  auto lm = std::make_shared<LoadedMaterial>();
  lm->materialID = id;
  if (alpha == 0 && debug::Debug::active)
    QN_TRACE("Warning: an alpha value of 0 was found in mtl color tag (Tr or d) ref:" + id +
             ", mesh(es) using it will be invisible!");
  if (!multiPass) {
    auto cm = std::make_shared<materials::ColorMaterial>(diffuse);
    cm->set_alpha(alpha);
    cm->set_ambientColor(ambient);
    cm->set_repeat(true);
    if (useSpecular) {
      cm->set_specularColor(specularColor);
      cm->set_specular(specular);
    }
    lm->cm = cm;
  } else {
    auto cm = std::make_shared<materials::ColorMultiPassMaterial>(diffuse);
    cm->set_ambientColor(ambient);
    cm->set_repeat(true);
    if (useSpecular) {
      cm->set_specularColor(specularColor);
      cm->set_specular(specular);
    }
    lm->cm = cm;
  }
  addLoaded(lm);
}

void OBJParser::applyMaterials() {
  std::vector<std::shared_ptr<LoadedMaterial>> loaded = _materialLoaded;
  for (const auto& lm : loaded) applyMaterial(lm);
}

// Gives one loaded material to the waiting meshes that carry its id. A colour replaces the mesh's
// material, while a texture is set on the one it has. Matched meshes leave _meshes, so each is
// served once.
void OBJParser::applyMaterial(const std::shared_ptr<LoadedMaterial>& lm) {
  bool multiPass = static_cast<unsigned>(get_materialMode()) >= 2;
  std::string id = rt::deref(lm).materialID.value_or("null");
  std::vector<std::shared_ptr<materials::MaterialBase>> changed;
  // i advances only past meshes that stay; erasing a matched one moves the next into its place.
  for (std::size_t i = 0; i < _meshes.size();) {
    auto mesh = _meshes[i];
    auto material = mesh->get_material();
    std::string name = material ? material->get_name() : std::string();
    std::size_t tilde = name.find('~');
    std::string first = name.substr(0, tilde);
    std::string second = tilde == std::string::npos ? std::string() : name.substr(tilde + 1);
    // Cuts at a second '~', so "wood~table" and "wood~table~2" both give "table" here.
    second = second.substr(0, second.find('~'));
    if (first != id) {
      ++i;
      continue;
    }
    if (lm->cm) {
      if (mesh->get_material()) mesh->set_material(nullptr);
      mesh->set_material(lm->cm);
    } else if (lm->texture) {
      std::shared_ptr<SpecularData> sd;
      if (!lm->specularMethod && _materialSpecularData)
        for (const auto& entry : *_materialSpecularData)
          if (entry->materialID == lm->materialID) {
            sd = entry;
            break;
          }
      if (!multiPass) {
        if (auto tm = std::dynamic_pointer_cast<materials::TextureMaterial>(material)) {
          tm->set_texture(lm->texture);
          tm->set_ambientColor(lm->ambientColor);
          tm->set_alpha(lm->alpha);
          tm->set_repeat(true);
          if (lm->specularMethod) {
            tm->set_specularMethod(nullptr);
            tm->set_specularMethod(lm->specularMethod);
          } else if (sd) {
            tm->set_specularMethod(nullptr);
            tm->set_specularMethod(sd->basicSpecularMethod);
            // Replaces the ambient colour set from lm above, as the next line does for alpha, so
            // the order matters.
            tm->set_ambientColor(sd->ambientColor);
            tm->set_alpha(sd->alpha);
          }
          changed.push_back(tm);
        }
      } else if (auto tm = std::dynamic_pointer_cast<materials::TextureMultiPassMaterial>(material)) {
        tm->set_texture(lm->texture);
        tm->set_ambientColor(lm->ambientColor);
        tm->set_repeat(true);
        if (lm->specularMethod) {
          tm->set_specularMethod(nullptr);
          tm->set_specularMethod(lm->specularMethod);
        } else if (sd) {
          tm->set_specularMethod(nullptr);
          tm->set_specularMethod(sd->basicSpecularMethod);
          tm->set_ambientColor(sd->ambientColor);
        }
        changed.push_back(tm);
      }
    }
    // Drops the id from the name and leaves the mesh's name, or the id when that is empty.
    if (auto now = mesh->get_material()) now->set_name(!second.empty() ? second : first);
    _meshes.erase(_meshes.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (lm->cm) {
    // Comes after the loop, so the material is announced once per call and under its final name.
    finalizeAsset(lm->cm);
  } else {
    // Every material that took the texture is announced, not only the last.
    for (const auto& m : changed) finalizeAsset(m);
  }
}

QN_REGISTER_CLASS(FaceData, "q3d.loaders.parsers.FaceData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("vertexIndices", &FaceData::vertexIndices);
  c.field("uvIndices", &FaceData::uvIndices);
  c.field("normalIndices", &FaceData::normalIndices);
  c.field("indexIds", &FaceData::indexIds);
}

QN_REGISTER_CLASS(MaterialGroup, "q3d.loaders.parsers.MaterialGroup", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("url", &MaterialGroup::url);
  // Built anew from the flat lists on each read, so changing the returned faces doesn't change the
  // group.
  c.prop("faces", &MaterialGroup::get_faces);
}

QN_REGISTER_CLASS(Group, "q3d.loaders.parsers.Group", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("name", &Group::name);
  c.field("materialID", &Group::materialID);
  c.field("materialGroups", &Group::materialGroups);
}

QN_REGISTER_CLASS(ObjectGroup, "q3d.loaders.parsers.ObjectGroup", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.field("name", &ObjectGroup::name);
  c.field("groups", &ObjectGroup::groups);
}

QN_REGISTER_CLASS(LoadedMaterial, "q3d.loaders.parsers.LoadedMaterial", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = LoadedMaterial;
  c.ctor<>();
  c.field("materialID", &T::materialID);
  c.field("texture", &T::texture);
  c.field("cm", &T::cm);
  c.field("specularMethod", &T::specularMethod);
  c.field("ambientColor", &T::ambientColor);
  c.field("alpha", &T::alpha);
}

QN_REGISTER_CLASS(SpecularData, "q3d.loaders.parsers.SpecularData", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = SpecularData;
  c.ctor<>();
  c.field("materialID", &T::materialID);
  c.field("basicSpecularMethod", &T::basicSpecularMethod);
  c.field("ambientColor", &T::ambientColor);
  c.field("alpha", &T::alpha);
}

QN_REGISTER_CLASS(OBJParser, "q3d.loaders.parsers.OBJParser", ParserBase) {
  using T = OBJParser;
  c.ctor<double>(T::DEFAULT_SCALE);
  c.staticMethod("supportsType", &T::supportsType);
  c.staticMethod("supportsData", &T::supportsData);
  // Read-only from outside, like the positions below, because proceedParsing uses them to point
  // into the text without a range check.
  c.field("_textData", &T::_textData, rt::readOnly);
  c.field("_startedParsing", &T::_startedParsing);
  c.field("_charIndex", &T::_charIndex, rt::readOnly);
  c.field("_oldIndex", &T::_oldIndex, rt::readOnly);
  c.field("_stringLength", &T::_stringLength, rt::readOnly);
  c.field("_currentObject", &T::_currentObject);
  c.field("_currentGroup", &T::_currentGroup);
  c.field("_currentMaterialGroup", &T::_currentMaterialGroup);
  c.field("_objects", &T::_objects);
  c.field("_materialIDs", &T::_materialIDs);
  c.field("_materialLoaded", &T::_materialLoaded);
  c.field("_materialSpecularData", &T::_materialSpecularData);
  c.field("_meshes", &T::_meshes);
  c.field("_lastMtlID", &T::_lastMtlID);
  c.field("_objectIndex", &T::_objectIndex, rt::readOnly);
  c.field("_scale", &T::_scale);
  c.field("_mtlLib", &T::_mtlLib);
  c.field("_mtlLibLoaded", &T::_mtlLibLoaded);
  c.field("_activeMaterialID", &T::_activeMaterialID);
  c.prop("scale", &T::get_scale, &T::set_scale);
  c.method("resolveDependency", &T::resolveDependency);
  c.method("resolveDependencyFailure", &T::resolveDependencyFailure);
  c.staticMethod("parseIndex", &T::parseIndex);
  c.method("parseMtl", &T::parseMtl);
  c.staticMethod("parseMapKdString", &T::parseMapKdString);
  c.staticMethod("toColor", &T::toColor);
  c.method("applyMaterial", &T::applyMaterial);
  c.method("applyMaterials", &T::applyMaterials);
  c.method("translate", &T::translate);
  // Names members of OBJParser again as public, so that their addresses can be taken here; it adds
  // no data.
  struct ReachSteps : OBJParser {
    using OBJParser::loadMtl;
    using OBJParser::translateMaterialGroup;
    using OBJParser::translateVertexData;
    using OBJParser::cornerFits;
  };
  c.method("loadMtl", &ReachSteps::loadMtl);
  rt::bindMethod(c, "translateMaterialGroup", &ReachSteps::translateMaterialGroup);
  // Only while a material group is being translated, and only for a corner
  // whose indexes name entries that were read.
  rt::bindMethod(c, "translateVertexData", [](T* self, const MaterialGroup& group, int corner) {
    auto* reach = static_cast<ReachSteps*>(self);
    // The sign is tested first, since the cast would turn a negative corner into a large unsigned
    // number.
    if (corner < 0 || !reach->cornerFits(group, static_cast<std::uint32_t>(corner)))
      throw rt::Error("No material group is being translated, or the corner names no vertex that was read");
    reach->translateVertexData(group, static_cast<std::uint32_t>(corner));
  });
}

}  // namespace q3d::loaders::parsers
