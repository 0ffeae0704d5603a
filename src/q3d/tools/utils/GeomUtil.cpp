#include "q3d/tools/utils/GeomUtil.h"

#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/SkinnedSubGeometry.h"
#include "rt/Bind.h"

namespace q3d::tools::utils {

using core::base::FloatList;
using core::base::IndexList;

namespace {

// Past these sizes the lists are split; a sub-geometry closes before a
// triangle once it holds more indices, or this many position values (65533
// vertices).
constexpr std::size_t SPLIT_INDICES = 983024;
constexpr std::size_t SPLIT_VERTS = 196605;
constexpr std::size_t CLOSE_INDICES = 983022;
constexpr std::size_t CLOSE_VERTS = 196599;

double at(const FloatList& list, std::size_t i) { return list && i < list->size() ? (*list)[i] : 0.0; }

struct Builder {
  FloatList verts = std::make_shared<std::vector<double>>();
  FloatList uvs = std::make_shared<std::vector<double>>();
  FloatList normals = std::make_shared<std::vector<double>>();
  FloatList tangents = std::make_shared<std::vector<double>>();
  FloatList weights = std::make_shared<std::vector<double>>();
  IndexList joints = std::make_shared<std::vector<std::uint32_t>>();
  IndexList indices = std::make_shared<std::vector<std::uint32_t>>();
};

core::base::SubGeometryBasePtr make(Builder& b, bool hasUvs, bool hasNormals, bool hasTangents, int jointsPerVertex) {
  std::shared_ptr<core::base::CompactSubGeometry> sub;
  std::shared_ptr<core::base::SkinnedSubGeometry> skinned;
  if (jointsPerVertex > 0) sub = skinned = std::make_shared<core::base::SkinnedSubGeometry>(jointsPerVertex);
  else sub = std::make_shared<core::base::CompactSubGeometry>();
  sub->fromVectors(b.verts, hasUvs ? b.uvs : nullptr, hasNormals ? b.normals : nullptr,
                   hasTangents ? b.tangents : nullptr);
  sub->updateIndexData(b.indices);
  if (skinned) {
    skinned->updateJointWeightsData(b.weights);
    skinned->updateJointIndexData(b.joints);
  }
  return sub;
}

}  // namespace

std::vector<core::base::SubGeometryBasePtr> GeomUtil::fromVectors(const FloatList& verts, const IndexList& indices,
                                                                   const FloatList& uvs, const FloatList& normals,
                                                                   const FloatList& tangents, const FloatList& weights,
                                                                   const IndexList& jointIndices, int triangleOffset) {
  std::vector<core::base::SubGeometryBasePtr> subs;
  if (!verts || verts->empty() || !indices) return subs;
  std::size_t vertexCount = verts->size() / 3;
  bool hasUvs = uvs && !uvs->empty();
  bool hasNormals = normals && !normals->empty();
  bool hasTangents = tangents && !tangents->empty();
  int jointsPerVertex =
      weights && jointIndices && !weights->empty() && vertexCount ? static_cast<int>(weights->size() / vertexCount) : 0;

  if (indices->size() <= SPLIT_INDICES && verts->size() < SPLIT_VERTS) {
    Builder b;
    b.verts = verts;
    b.indices = indices;
    if (hasUvs) b.uvs = uvs;
    if (hasNormals) b.normals = normals;
    if (hasTangents) b.tangents = tangents;
    if (jointsPerVertex) {
      b.weights = weights;
      b.joints = jointIndices;
    }
    subs.push_back(make(b, hasUvs, hasNormals, hasTangents, jointsPerVertex));
    return subs;
  }

  // Vertices are numbered anew in each part; `mapped[v] - 1` is v's number
  // in the current part when `stamp[v]` is the part's number.
  std::vector<std::uint32_t> mapped(vertexCount, 0), stamp(vertexCount, 0);
  std::uint32_t part = 1;
  Builder b;
  std::size_t count = 0;
  auto copyVertex = [&](std::uint32_t v) {
    for (int k = 0; k < 3; ++k) b.verts->push_back(at(verts, v * 3 + k));
    if (hasUvs)
      for (int k = 0; k < 2; ++k) b.uvs->push_back(at(uvs, v * 2 + k));
    if (hasNormals)
      for (int k = 0; k < 3; ++k) b.normals->push_back(at(normals, v * 3 + k));
    if (hasTangents)
      for (int k = 0; k < 3; ++k) b.tangents->push_back(at(tangents, v * 3 + k));
    for (int k = 0; k < jointsPerVertex; ++k) {
      std::size_t i = std::size_t(v) * jointsPerVertex + k;
      b.weights->push_back(at(weights, i));
      b.joints->push_back(i < jointIndices->size() ? (*jointIndices)[i] : 0);
    }
  };
  for (std::size_t t = 0; t + 2 < indices->size(); t += 3) {
    if (b.indices->size() > CLOSE_INDICES || b.verts->size() >= CLOSE_VERTS) {
      subs.push_back(make(b, hasUvs, hasNormals, hasTangents, jointsPerVertex));
      b = Builder();
      ++part;
      count = 0;
    }
    for (int c = 0; c < 3; ++c) {
      std::uint32_t v = (*indices)[t + c];
      if (v >= vertexCount) v = 0;
      if (stamp[v] != part) {
        stamp[v] = part;
        mapped[v] = static_cast<std::uint32_t>(count++);
        copyVertex(v);
      }
      b.indices->push_back(mapped[v]);
    }
  }
  if (!b.indices->empty()) subs.push_back(make(b, hasUvs, hasNormals, hasTangents, jointsPerVertex));
  (void)triangleOffset;
  return subs;
}

namespace {

IndexList indexListArg(rt::DynamicArgs args, std::size_t i) {
  if (i >= args.size() || args[i].isNull()) return nullptr;
  auto out = std::make_shared<std::vector<std::uint32_t>>();
  for (double v : rt::Conv<std::vector<double>>::from(args[i])) out->push_back(static_cast<std::uint32_t>(v));
  return out;
}

}  // namespace

QN_REGISTER_CLASS(GeomUtil, "q3d.tools.utils.GeomUtil", rt::Object) {
  c.staticFn("fromVectors", 8, [](rt::DynamicArgs args) -> rt::Dynamic {
    using core::base::floatListArg;
    auto subs = GeomUtil::fromVectors(floatListArg(args, 0), indexListArg(args, 1), floatListArg(args, 2),
                                      floatListArg(args, 3), floatListArg(args, 4), floatListArg(args, 5),
                                      indexListArg(args, 6), rt::argOr(args, 7, 0));
    return rt::Conv<std::vector<core::base::SubGeometryBasePtr>>::to(subs);
  });
}

}  // namespace q3d::tools::utils
