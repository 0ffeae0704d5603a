/*
 * Builds sub-geometries from separate vertex lists, splitting them when they exceed the limits of
 * one piece. fromVectors checks the indices, then either hands the lists on whole or copies them
 * triangle by triangle into pieces, and constructSubGeometry makes the object in both cases. The
 * rest stands apart from that path: interleaving, finding a child's position in its parent, and
 * the script bindings that turn arguments into lists.
 */
#include "q3d/tools/utils/GeomUtil.h"

#include "nme/errors/Error.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "q3d/entities/Mesh.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::tools::utils {

using core::base::FloatList;
using core::base::IndexList;

namespace {

// Folds null and empty into null, so that later code can test for an optional list with a plain
// null check.
template <class List>
List present(const List& list) {
  return list && !list->empty() ? list : nullptr;
}

// Reads past the end give 0, so a list shorter than the vertex count is padded and not overrun.
template <class T>
T at(const std::vector<T>& v, std::size_t i) {
  return i < v.size() ? v[i] : T(0);
}

// The lists of one piece of a split, with the optional kinds of the input.
struct Piece {
  FloatList verts, uvs, normals, tangents, weights;
  IndexList indices, joints;

  // A list stays null when the input lacks that kind. copyRecord relies on this to skip it, and
  // constructSubGeometry to tell which kinds there are.
  explicit Piece(bool hasUVs, bool hasNormals, bool hasTangents, bool hasWeights, bool hasJoints)
      : verts(std::make_shared<std::vector<double>>()),
        uvs(hasUVs ? std::make_shared<std::vector<double>>() : nullptr),
        normals(hasNormals ? std::make_shared<std::vector<double>>() : nullptr),
        tangents(hasTangents ? std::make_shared<std::vector<double>>() : nullptr),
        weights(hasWeights ? std::make_shared<std::vector<double>>() : nullptr),
        indices(std::make_shared<std::vector<std::uint32_t>>()),
        joints(hasJoints ? std::make_shared<std::vector<std::uint32_t>>() : nullptr) {}
};

// Appends the `width` values of record `o`. Testing `to` alone is enough: a piece has a list only
// where the input has one, so `from` is there too.
template <class T>
void copyRecord(const std::shared_ptr<std::vector<T>>& from, const std::shared_ptr<std::vector<T>>& to, std::size_t o,
                std::size_t width) {
  if (!to) return;
  for (std::size_t k = 0; k < width; ++k) to->push_back(at(*from, o * width + k));
}

}  // namespace

GeomUtil::SubGeometryList GeomUtil::fromVectors(const FloatList& verts, const IndexList& indices, const FloatList& uvsIn,
                                                const FloatList& normalsIn, const FloatList& tangentsIn,
                                                const FloatList& weightsIn, const IndexList& jointsIn, int) {
  const auto uvs = present(uvsIn), normals = present(normalsIn), tangents = present(tangentsIn);
  const auto weights = present(weightsIn);
  const auto joints = present(jointsIn);
  const std::vector<double>& v = rt::deref(verts);
  const std::vector<std::uint32_t>& idx = rt::deref(indices);
  const std::size_t vertexCount = v.size() / 3;
  // Model files are outside input: a triangle may not name a vertex that
  // is not there.
  for (std::uint32_t o : idx)
    if (o >= vertexCount)
      nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
          "Bad index data: vertex " + std::to_string(o) + " of " + std::to_string(vertexCount)));

  // No vertices (and so no triangles): nothing to make.
  if (vertexCount == 0) return {};
  // The usual case: the lists go on as they are, including vertices that no triangle uses. The
  // split below copies only vertices that are used.
  if (idx.size() < MAX_INDICES && v.size() < MAX_POSITIONS)
    return {constructSubGeometry(verts, indices, uvs, normals, tangents, weights, joints)};

  // Whole division: 280000 weights over 70000 vertices are 4 for each vertex.
  const std::size_t weightsPerVertex = weights ? weights->size() / vertexCount : 0;
  const std::size_t jointsPerVertex = joints ? joints->size() / vertexCount : 0;
  SubGeometryList out;
  auto newPiece = [&] { return Piece(bool(uvs), bool(normals), bool(tangents), bool(weights), bool(joints)); };
  Piece piece = newPiece();
  // For each input vertex its index in the current piece, or -1 while it has not been copied
  // there. Triangles of one piece thus share vertices, while a vertex used by several pieces is
  // copied into each.
  std::vector<long> mapping(vertexCount, -1);
  std::size_t counter = 0;
  // Closes the current piece and starts an empty one. The mapping must be cleared with it, since
  // its indices point into the piece just closed.
  auto finish = [&] {
    out.push_back(constructSubGeometry(piece.verts, piece.indices, piece.uvs, piece.normals, piece.tangents,
                                       piece.weights, piece.joints));
    piece = newPiece();
    std::fill(mapping.begin(), mapping.end(), -1);
    counter = 0;
  };
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    // Tested before a triangle is added, assuming it needs 3 new vertices, so no triangle is
    // divided between pieces. The largest vertex count that passes is 65532 (196596 values, below
    // 196599), and 3 more make exactly 65535. For indices, 983022 still passes and becomes 983025.
    if (counter > MAX_INDICES - 3 || piece.verts->size() >= MAX_POSITIONS - 6) finish();
    for (std::size_t corner = 0; corner < 3; ++corner) {
      // A partial last triangle is completed with vertex 0.
      const std::size_t o = at(idx, i + corner);
      long p = mapping[o];
      if (p < 0) {
        // Taken before the positions are appended, so it is the index the new vertex is about to
        // get: input vertex 70000, met first in a fresh piece, becomes 0.
        p = static_cast<long>(piece.verts->size() / 3);
        copyRecord(verts, piece.verts, o, 3);
        copyRecord(uvs, piece.uvs, o, 2);
        copyRecord(normals, piece.normals, o, 3);
        copyRecord(tangents, piece.tangents, o, 3);
        copyRecord(weights, piece.weights, o, weightsPerVertex);
        copyRecord(joints, piece.joints, o, jointsPerVertex);
        mapping[o] = p;
      }
      piece.indices->push_back(static_cast<std::uint32_t>(p));
    }
    counter += 3;
  }
  // The last piece is normally only partly filled and still open here. Without triangles nothing
  // was copied, and the result is an empty list.
  if (!piece.verts->empty()) finish();
  return out;
}

// Does not check the indices; fromVectors does that before it calls this.
core::base::SubGeometryBasePtr GeomUtil::constructSubGeometry(const FloatList& verts, const IndexList& indices,
                                                              const FloatList& uvs, const FloatList& normals,
                                                              const FloatList& tangents, const FloatList& weights,
                                                              const IndexList& jointIndices, int) {
  std::shared_ptr<core::base::CompactSubGeometry> sub;
  if (weights && jointIndices) {
    const double vertexCount = static_cast<double>(rt::deref(verts).size() / 3);
    // The skinned type needs its number of joints per vertex at construction, so it is derived
    // from the list sizes: 12 weights over 3 vertices give 4. Zero vertices give 0 instead of a
    // division by zero.
    const double perVertex = vertexCount > 0 ? static_cast<double>(weights->size()) / vertexCount : 0;
    auto skinned = std::make_shared<core::base::SkinnedSubGeometry>(static_cast<int>(perVertex));
    skinned->updateJointWeightsData(weights);
    skinned->updateJointIndexData(jointIndices);
    sub = skinned;
  } else {
    sub = std::make_shared<core::base::CompactSubGeometry>();
  }
  sub->updateIndexData(indices);
  sub->fromVectors(verts, uvs, normals, tangents);
  return sub;
}

// Within a record positions start at 0, normals at 3, tangents at 6, `uvs` at 9 and `suvs` at 11.
// The `uvs` of vertex 2 therefore begin at 2 * 13 + 9 = 35.
FloatList GeomUtil::interleaveBuffers(int numVertices, const FloatList& vertices, const FloatList& normals,
                                      const FloatList& tangents, const FloatList& uvs, const FloatList& suvs) {
  auto data = std::make_shared<std::vector<double>>();
  if (numVertices <= 0) return data;
  // Stands in for absent lists, so that the loop needs no null tests: every read from it is past
  // the end and gives 0.
  static const std::vector<double> none;
  const auto& p = vertices ? *vertices : none;
  const auto& n = normals ? *normals : none;
  const auto& t = tangents ? *tangents : none;
  const auto& u = uvs ? *uvs : none;
  const auto& s = suvs ? *suvs : none;
  data->reserve(static_cast<std::size_t>(numVertices) * 13);
  for (std::size_t i = 0; i < static_cast<std::size_t>(numVertices); ++i) {
    for (const auto* list : {&p, &n, &t})
      for (std::size_t k = 0; k < 3; ++k) data->push_back(at(*list, 3 * i + k));
    for (const auto* list : {&u, &s})
      for (std::size_t k = 0; k < 2; ++k) data->push_back(at(*list, 2 * i + k));
  }
  return data;
}

namespace {

// A result of 0 is ambiguous, either the first item or one that is not in the list; callers that
// care must check.
template <class List, class Item>
int positionIn(const List& list, const Item& item) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) return static_cast<int>(i);
  return 0;
}

}  // namespace

// Fails with a null reference when the sub-geometry is null or has no parent.
int GeomUtil::getMeshSubgeometryIndex(const core::base::SubGeometryBasePtr& subGeometry) {
  const auto parent = rt::deref(subGeometry).get_parentGeometry();
  return positionIn(rt::deref(parent).get_subGeometries(), subGeometry);
}

int GeomUtil::getMeshSubMeshIndex(const core::base::SubMeshPtr& subMesh) {
  entities::Mesh* parent = rt::deref(subMesh).get_parentMesh();
  // The parent is a plain pointer here, so the null test is written out.
  if (!parent) rt::throwNullReference();
  return positionIn(parent->get_subMeshes(), subMesh);
}

namespace {

// Script numbers arrive as doubles. Going through a 64-bit integer makes a negative one wrap to a
// large index (-1 becomes 4294967295), which the range check in fromVectors then refuses.
IndexList indexListArg(rt::DynamicArgs args, std::size_t i) {
  if (i >= args.size() || args[i].isNull()) return nullptr;
  auto list = std::make_shared<std::vector<std::uint32_t>>();
  for (double v : rt::Conv<std::vector<double>>::from(args[i])) list->push_back(static_cast<std::uint32_t>(static_cast<long long>(v)));
  return list;
}

using core::base::floatListArg;

}  // namespace

QN_REGISTER_CLASS(GeomUtil, "q3d.tools.utils.GeomUtil", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.staticFn("fromVectors", 8, [](rt::DynamicArgs a) {
    auto list = GeomUtil::fromVectors(floatListArg(a, 0), indexListArg(a, 1), floatListArg(a, 2), floatListArg(a, 3),
                                      floatListArg(a, 4), floatListArg(a, 5), indexListArg(a, 6));
    return rt::Conv<GeomUtil::SubGeometryList>::to(list);
  });
  c.staticFn("constructSubGeometry", 8, [](rt::DynamicArgs a) {
    return rt::Dynamic::fromObject(GeomUtil::constructSubGeometry(floatListArg(a, 0), indexListArg(a, 1),
                                                                  floatListArg(a, 2), floatListArg(a, 3),
                                                                  floatListArg(a, 4), floatListArg(a, 5),
                                                                  indexListArg(a, 6)));
  });
  c.staticFn("interleaveBuffers", 6, [](rt::DynamicArgs a) {
    // Without a count the result is an empty list.
    const int count = a.empty() ? 0 : a[0].asInt();
    return rt::Conv<std::vector<double>>::to(*GeomUtil::interleaveBuffers(
        count, floatListArg(a, 1), floatListArg(a, 2), floatListArg(a, 3), floatListArg(a, 4), floatListArg(a, 5)));
  });
  c.staticMethod("getMeshSubgeometryIndex", &GeomUtil::getMeshSubgeometryIndex);
  c.staticMethod("getMeshSubMeshIndex", &GeomUtil::getMeshSubMeshIndex);
}

}  // namespace q3d::tools::utils
