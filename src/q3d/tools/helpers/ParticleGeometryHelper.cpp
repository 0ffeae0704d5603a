/*
 * Merges many source geometries into few vertex and index buffers, one particle per source
 * geometry. Each source sub-geometry is assigned to the open group for its position, recorded as a
 * particle entry, copied with its optional transforms, and its indices are shifted to the place
 * its vertices took. Only at the end are the groups' buffers handed to their sub-geometries, and
 * those with vertices added to the result.
 */
#include "q3d/tools/helpers/ParticleGeometryHelper.h"

#include "q3d/core/base/CompactSubGeometry.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::tools::helpers {

using core::base::CompactSubGeometry;

int ParticleGeometryHelper::MAX_VERTEX = 65535;

namespace {

// One output sub-geometry in the making.
struct Group {
  std::shared_ptr<std::vector<double>> vertices = std::make_shared<std::vector<double>>();
  std::shared_ptr<std::vector<std::uint32_t>> indices = std::make_shared<std::vector<std::uint32_t>>();
  int vertexCount = 0;
  std::shared_ptr<CompactSubGeometry> subGeometry = std::make_shared<CompactSubGeometry>();
};

// Reads the matrix column by column, with the translation in elements 12 to 14. Directions pass
// translate = false, since moving an object must not change them. in and out must not overlap,
// because out is written while in is still being read.
void transformPoint(const nme::geom::Matrix3D::Raw& m, const double* in, double* out, bool translate) {
  for (int r = 0; r < 3; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + (translate ? m[12 + r] : 0);
}

}  // namespace

core::base::ParticleGeometryPtr ParticleGeometryHelper::generateGeometry(
    const std::vector<core::base::GeometryPtr>& geometries,
    const std::shared_ptr<std::vector<data::ParticleGeometryTransformPtr>>& transforms) {
  constexpr std::size_t STRIDE = CompactSubGeometry::STRIDE;
  std::vector<Group> groups;
  std::vector<std::size_t> groupAt;  // by source sub-geometry position
  auto particles = std::make_shared<std::vector<core::base::data::ParticleDataPtr>>();
  const std::size_t count = geometries.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& subs = rt::deref(geometries[i]).get_subGeometries();
    for (std::size_t s = 0; s < subs.size(); ++s) {
      const auto& source = rt::deref(subs[s]);
      const int numVertices = source.get_numVertices();
      // s grows by one from 0, so a single push is enough to make groupAt[s] valid.
      if (groupAt.size() <= s) {
        groupAt.push_back(groups.size());
        groups.emplace_back();
      }
      // With copies of 24 vertices and a limit of 65535, 2730 copies fill 65520; the next would
      // make 65544 and opens a new group. Only this position moves on, and the full group is not
      // returned to. A source larger than the limit still goes whole into a group of its own.
      if (numVertices + groups[groupAt[s]].vertexCount > MAX_VERTEX) {
        groupAt[s] = groups.size();
        groups.emplace_back();
      }
      // Taken after the emplace_back calls, which may move the groups and would leave an earlier
      // reference dangling.
      Group& group = groups[groupAt[s]];
      const int start = group.vertexCount;
      // A geometry with two sub-geometries yields two records with the same particleIndex, each
      // pointing at its own range of vertices.
      auto record = std::make_shared<core::base::data::ParticleData>();
      record->particleIndex = static_cast<int>(i);
      record->numVertices = numVertices;
      record->startVertexIndex = start;
      record->subGeometry = group.subGeometry;
      particles->push_back(record);
      group.vertexCount += numVertices;

      auto* compact = dynamic_cast<CompactSubGeometry*>(subs[s].get());
      if (!compact) rt::throwInvalidCast();
      const std::vector<double>& data = rt::deref(compact->get_vertexData());
      const auto n = static_cast<std::size_t>(numVertices);
      std::vector<double>& out = *group.vertices;
      if (!transforms) {
        out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), n * STRIDE)));
      } else {
        // A transform list must reach every geometry that has sub-geometries: a missing entry
        // becomes null and is refused, not treated as identity. All sub-geometries of geometry i
        // share entry i.
        const auto& transform = rt::deref(i < transforms->size() ? (*transforms)[i] : nullptr);
        const auto& vertex = transform._defaultVertexTransform;
        const auto& inverse = transform._defaultInvVertexTransform;
        const auto& uv = transform._defaultUVTransform;
        if (vertex) rt::deref(inverse);  // normals need the inverse (missing only when set by name)
        for (std::size_t v = 0; v < n; ++v) {
          double record[STRIDE] = {};
          for (std::size_t k = 0; k < STRIDE; ++k) record[k] = v * STRIDE + k < data.size() ? data[v * STRIDE + k] : 0;
          if (vertex) {
            // Copied out first because the results are written back into record. Values 0 to 2 are
            // the position, 3 to 5 the normal, 6 to 8 the tangent.
            const double position[3] = {record[0], record[1], record[2]};
            const double normal[3] = {record[3], record[4], record[5]};
            const double tangent[3] = {record[6], record[7], record[8]};
            transformPoint(vertex->raw(), position, record, true);
            transformPoint(inverse->raw(), normal, record + 3, false);
            transformPoint(inverse->raw(), tangent, record + 6, false);
          }
          if (uv) {
            // Both inputs are saved before record[9] is overwritten, as the second line needs the
            // old u.
            const double u = record[9], w = record[10];
            record[9] = uv->a * u + uv->c * w + uv->tx;
            record[10] = uv->b * u + uv->d * w + uv->ty;
          }
          out.insert(out.end(), record, record + STRIDE);
        }
      }
      const auto& indices = rt::deref(source.get_indexData());
      const std::size_t numIndices = static_cast<std::size_t>(source.get_numTriangles()) * 3;
      for (std::size_t k = 0; k < numIndices && k < indices.size(); ++k)
        group.indices->push_back(indices[k] + static_cast<std::uint32_t>(start));
    }
  }
  auto result = std::make_shared<core::base::ParticleGeometry>();
  result->particles = particles;
  // Counts source geometries, not records, so geometries without sub-geometries are included.
  result->numParticles = static_cast<int>(count);
  for (Group& group : groups) {
    // A group that received no vertex (all its sources empty, or left at
    // once for a source too large for it) has nothing to draw.
    if (group.vertices->empty()) continue;
    group.subGeometry->updateData(group.vertices);
    group.subGeometry->updateIndexData(group.indices);
    result->addSubGeometry(group.subGeometry);
  }
  return result;
}

QN_REGISTER_CLASS(ParticleGeometryHelper, "q3d.tools.helpers.ParticleGeometryHelper", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  c.staticField("MAX_VERTEX", &ParticleGeometryHelper::MAX_VERTEX);
  c.staticFn("generateGeometry", 2, [](rt::DynamicArgs a) {
    if (a.empty() || a[0].isNull()) rt::throwNullReference();
    const auto geometries = rt::Conv<std::vector<core::base::GeometryPtr>>::from(a[0]);
    std::shared_ptr<std::vector<data::ParticleGeometryTransformPtr>> transforms;
    // A missing or null second argument both mean copying without transforms.
    if (a.size() > 1 && !a[1].isNull())
      transforms = std::make_shared<std::vector<data::ParticleGeometryTransformPtr>>(
          rt::Conv<std::vector<data::ParticleGeometryTransformPtr>>::from(a[1]));
    return rt::Dynamic::fromObject(ParticleGeometryHelper::generateGeometry(geometries, transforms));
  });
}

}  // namespace q3d::tools::helpers
