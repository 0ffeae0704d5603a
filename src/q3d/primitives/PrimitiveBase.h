#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/Geometry.h"

namespace q3d::primitives {

// A geometry whose one interleaved sub-geometry is computed from a few shape
// parameters. Setters only mark the positions or the texture coordinates
// stale; the first read of the sub-geometries (or validate, clone, scale,
// scaleUV, applyTransformation) builds what is stale, positions before UVs.
// A build that throws leaves its flag set, so the next read tries again.
class PrimitiveBase : public core::base::Geometry {
  QN_OBJECT(PrimitiveBase)
 public:
  using CompactSubGeometryPtr = core::base::CompactSubGeometryPtr;

  PrimitiveBase();

  const std::vector<core::base::SubGeometryBasePtr>& get_subGeometries() override;
  void applyTransformation(const nme::geom::Matrix3DPtr& transform) override;
  core::base::GeometryPtr clone() override;
  void scale(double factor) override;
  void scaleUV(double scaleU = 1, double scaleV = 1) override;
  void validate() override;
  // Each kind writes its positions, normals, tangents and triangles, and
  // its texture coordinates; the base versions are abstract.
  virtual void buildGeometry(const CompactSubGeometryPtr& target);
  virtual void buildUVs(const CompactSubGeometryPtr& target);

  void invalidateGeometry() { _geomDirty = true; }
  void invalidateUVs() { _uvDirty = true; }
  void updateGeometry();
  void updateUVs();

  // Refuses a segment count below 1 (NaN too), with an nme Error: the
  // shapes (and the terrain and sprite sheets) divide by it.
  static void requireSegments(double count, const char* name);

  // The most vertices and indices one primitive builds: its lists are held
  // whole in memory and the GPU layer counts them in 32 bits.
  static constexpr double MAX_VERTICES = 16777216;   // 2^24
  static constexpr double MAX_INDICES = 100663296;  // six a vertex
  // Refuses, with an nme Error naming the limits, a shape whose lists would
  // hold more. The counts come in as doubles, so no product has wrapped.
  static void requireSize(const char* shape, double numVertices, double numIndices);
  // Each kind refuses the shape its parameters (set or written by name)
  // describe when it is too large; its builders call it first.
  virtual void checkSize() const {}

  bool _geomDirty = true;
  bool _uvDirty = true;

 protected:
  // The lists a geometry build writes: the target's own when its vertex
  // count stays (no allocation, its GPU buffers stay), otherwise new ones
  // of zeros, which carry no UVs, so those become stale too. The index list
  // holds exactly numIndices entries, so no triangle of an earlier shape
  // survives in it.
  struct GeometryLists {
    std::vector<double>& vertices;
    std::vector<std::uint32_t>& indices;
    core::base::FloatList vertexList;
    core::base::IndexList indexList;
  };
  GeometryLists geometryLists(core::base::CompactSubGeometry& target, int numVertices, int numIndices);
  // The list a UV build writes: the target's own when it has the length of
  // numVertices records, otherwise a new one, which carries no positions.
  core::base::FloatList uvList(core::base::CompactSubGeometry& target, int numVertices);
  // Writes a UV build's texture coordinates into that list record after
  // record, in vertex order, times the target's UV scale.
  struct UVWriter {
    core::base::FloatList list;
    std::size_t stride = 0;
    std::size_t at = 0;
    double scaleU = 1;
    double scaleV = 1;

    void add(double u, double v) {
      (*list)[at] = u * scaleU;
      (*list)[at + 1] = v * scaleV;
      at += stride;
    }
  };
  UVWriter uvWriter(core::base::CompactSubGeometry& target, int numVertices);
  static void commit(core::base::CompactSubGeometry& target, const GeometryLists& lists);
  // Appends vertices (position, normal, tangent) and triangles in order, as
  // the shapes built ring by ring write them; both lists grow when needed.
  struct Writer {
    core::base::FloatList vertices;
    core::base::IndexList indices;
    int stride = 0;
    int offset = 0;
    int nextVertexIndex = 0;
    int currentIndex = 0;
    int currentTriangleIndex = 0;

    void start(const GeometryLists& lists, const core::base::CompactSubGeometry& target);
    void addVertex(double px, double py, double pz, double nx, double ny, double nz, double tx, double ty, double tz);
    void addTriangle(int a, int b, int c);
    // The list position of a vertex written earlier.
    std::size_t at(int vertex) const { return static_cast<std::size_t>(offset + vertex * stride); }
  };

  // Sets a shape parameter, putting the old value back when the new shape
  // is refused.
  template <class T, class V>
  void setChecked(T& field, V v) {
    const T old = field;
    field = static_cast<T>(v);
    try {
      checkSize();
    } catch (...) {
      field = old;
      throw;
    }
  }

  CompactSubGeometryPtr _subGeometry;

 private:
  void buildStale(bool uvs);
};

}  // namespace q3d::primitives
