/*
 * Holds what sub-geometries share whatever their vertex layout: the index list and its buffers,
 * the derivation of normals, tangents and dummy texture coordinates, and in-place scaling and
 * transformation. Layout and storage come from the subclass through virtual strides, offsets and
 * list getters, which raise an error here. Normals and tangents are derived in two stages, first a
 * direction per triangle, then a normalised sum at each vertex. Dirty flags make this lazy: new
 * indices or positions set them, and the step that recomputes a result clears its flag.
 */
#include "q3d/core/base/SubGeometryBase.h"

#include <cmath>

#include "q3d/core/base/Geometry.h"
#include "q3d/core/base/SubGeometry.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::base {

// A missing argument and a null one both give null, and each caller decides what that means.
// Otherwise the result is a new list.
FloatList floatListArg(rt::DynamicArgs args, std::size_t i) {
  if (i >= args.size() || args[i].isNull()) return nullptr;
  return std::make_shared<std::vector<double>>(rt::Conv<std::vector<double>>::from(args[i]));
}

using managers::Stage3DProxy;
using nme::geom::Vector3D;

namespace {

// Reading outside the list gives 0, so an index beyond the vertices acts as a corner with zero
// coordinates instead of an access out of bounds.
double at(const std::vector<double>& v, long i) { return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0; }
// Writing past the end grows the list with zeros. Growing can move the storage, so references
// returned earlier may then be invalid.
double& put(std::vector<double>& v, long i) {
  if (static_cast<std::size_t>(i) >= v.size()) v.resize(static_cast<std::size_t>(i) + 1, 0.0);
  return v[static_cast<std::size_t>(i)];
}
// Unit length, or zero where there is no direction to keep.
void unit(double& x, double& y, double& z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  // Dividing by an infinite or NaN length would give useless components, so such a length counts
  // as no direction too.
  if (len == 0 || !std::isfinite(len)) {
    x = y = z = 0;
    return;
  }
  x /= len;
  y /= len;
  z /= len;
}

}  // namespace

SubGeometryBase::SubGeometryBase() = default;

SubGeometryBase::~SubGeometryBase() { disposeIndexBuffers(); }

void SubGeometryBase::disposeIndexBuffers() { _indexBuffer.disposeAll(Stage3DProxy::disposeIndexBuffer); }

void SubGeometryBase::invalidateBuffers() { _indexBuffer.invalidateAll(); }

// Face weights are written by updateFaceNormals, and only while the flag is on, so a switch makes
// the face normals stale as well as the derived vertex data.
bool SubGeometryBase::set_useFaceWeights(bool v) {
  _useFaceWeights = v;
  if (_autoDeriveVertexNormals) _vertexNormalsDirty = true;
  if (_autoDeriveVertexTangents) _vertexTangentsDirty = true;
  _faceNormalsDirty = true;
  return v;
}

const FloatList& SubGeometryBase::get_faceNormals() {
  if (_faceNormalsDirty) updateFaceNormals();
  return _faceNormals;
}

// The methods from here to get_UVOffset have no answer without a layout. The shared algorithms
// below call several of them, so a subclass must override those to use the algorithms.
int SubGeometryBase::get_numVertices() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_secondaryUVStride() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_secondaryUVOffset() const { errors::AbstractMethodError::raise(); }
void SubGeometryBase::activateVertexBuffer(int, const managers::Stage3DProxyPtr&) { errors::AbstractMethodError::raise(); }
void SubGeometryBase::activateUVBuffer(int, const managers::Stage3DProxyPtr&) { errors::AbstractMethodError::raise(); }
void SubGeometryBase::activateSecondaryUVBuffer(int, const managers::Stage3DProxyPtr&) {
  errors::AbstractMethodError::raise();
}
void SubGeometryBase::activateVertexNormalBuffer(int, const managers::Stage3DProxyPtr&) {
  errors::AbstractMethodError::raise();
}
void SubGeometryBase::activateVertexTangentBuffer(int, const managers::Stage3DProxyPtr&) {
  errors::AbstractMethodError::raise();
}
std::shared_ptr<SubGeometryBase> SubGeometryBase::clone() const { errors::AbstractMethodError::raise(); }
std::shared_ptr<SubGeometry> SubGeometryBase::cloneWithSeperateBuffers() { errors::AbstractMethodError::raise(); }
void SubGeometryBase::fromVectors(const FloatList&, const FloatList&, const FloatList&, const FloatList&) {
  errors::AbstractMethodError::raise();
}
int SubGeometryBase::get_UVStride() const { errors::AbstractMethodError::raise(); }
FloatList SubGeometryBase::get_vertexData() { errors::AbstractMethodError::raise(); }
FloatList SubGeometryBase::get_vertexPositionData() { errors::AbstractMethodError::raise(); }
FloatList SubGeometryBase::get_vertexNormalData() { errors::AbstractMethodError::raise(); }
FloatList SubGeometryBase::get_vertexTangentData() { errors::AbstractMethodError::raise(); }
FloatList SubGeometryBase::get_UVData() { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_vertexStride() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_vertexNormalStride() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_vertexTangentStride() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_vertexOffset() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_vertexNormalOffset() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_vertexTangentOffset() const { errors::AbstractMethodError::raise(); }
int SubGeometryBase::get_UVOffset() const { errors::AbstractMethodError::raise(); }

nme::display3D::IndexBuffer3DPtr SubGeometryBase::getIndexBuffer(const managers::Stage3DProxyPtr& proxy) {
  Stage3DProxy& p = rt::deref(proxy);
  return _indexBuffer.use(
      p, [&] { return p.createIndexBuffer(_numIndices); },
      [&](nme::display3D::IndexBuffer3D& b) { b.uploadFromVector(rt::deref(_indices), 0, _numIndices); },
      Stage3DProxy::disposeIndexBuffer);
}

// Six indices make two triangles. A changed triangle count disposes the buffers, which were
// created for the old list; otherwise they are only marked for a refill. Normals and tangents
// depend on which vertices form a face, so derived ones go stale.
void SubGeometryBase::updateIndexData(const IndexList& indices) {
  _indices = indices;
  _numIndices = static_cast<int>(rt::deref(indices).size());
  const int count = _numIndices / 3;
  if (count != _numTriangles) disposeIndexBuffers();
  _numTriangles = count;
  invalidateBuffers();
  _faceNormalsDirty = true;
  if (_autoDeriveVertexNormals) _vertexNormalsDirty = true;
  if (_autoDeriveVertexTangents) _vertexTangentsDirty = true;
}

// The normal is the normalised cross product of two edges from the first corner. Corners (0,0,0),
// (1,0,0), (0,1,0) give edges (1,0,0) and (0,1,0) and the normal (0,0,1). Swapping the last two
// corners flips it to (0,0,-1), so the winding order decides the side.
void SubGeometryBase::updateFaceNormals() {
  const auto& idx = indicesOrNone();
  const auto& v = rt::deref(_vertexData);
  const long stride = get_vertexStride(), offset = get_vertexOffset();
  const std::size_t n = idx.size();
  if (!_faceNormals) _faceNormals = std::make_shared<std::vector<double>>(n, 0.0);
  if (!_faceWeights) _faceWeights = std::make_shared<std::vector<double>>(n / 3, 0.0);
  auto& fn = *_faceNormals;
  auto& fw = *_faceWeights;
  std::size_t k = 0;
  // Only whole triangles are visited: with 7 indices the loop runs at 0 and 3, and the last index
  // is ignored.
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    const long a = offset + idx[i] * stride, b = offset + idx[i + 1] * stride, c = offset + idx[i + 2] * stride;
    const double d1x = at(v, b) - at(v, a), d1y = at(v, b + 1) - at(v, a + 1), d1z = at(v, b + 2) - at(v, a + 2);
    const double d2x = at(v, c) - at(v, a), d2y = at(v, c + 1) - at(v, a + 1), d2z = at(v, c + 2) - at(v, a + 2);
    double cx = d1y * d2z - d1z * d2y, cy = d1z * d2x - d1x * d2z, cz = d1x * d2y - d1y * d2x;
    const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // The length of the cross product is twice the triangle's area, so large faces weigh more in
    // the vertex sum. A length of 1 gives 10000, while 0.00005 would give 0.5 and is raised to 1,
    // so a tiny face still counts.
    if (_useFaceWeights) put(fw, static_cast<long>(k++)) = std::max(1.0, len * 10000);
    unit(cx, cy, cz);  // a degenerate triangle has no normal of its own
    put(fn, static_cast<long>(i)) = cx;
    put(fn, static_cast<long>(i + 1)) = cy;
    put(fn, static_cast<long>(i + 2)) = cz;
  }
  _faceNormalsDirty = false;
}

// Combines the two edges so that the change in the second texture coordinate cancels, leaving the
// surface direction along which that coordinate is constant. With edges (1,0,0) and (0,1,0) and
// changes of 0 and 1, the result is (1,0,0).
void SubGeometryBase::updateFaceTangents() {
  const auto& idx = indicesOrNone();
  const auto& v = rt::deref(_vertexData);
  // The getter may generate dummy coordinates first. If there is still no list, all coordinates
  // read as 0 and the tangents come out as zero.
  const FloatList uvList = get_UVData();
  static const std::vector<double> none;
  const auto& uv = uvList ? *uvList : none;
  const long stride = get_vertexStride(), offset = get_vertexOffset(), uvStride = get_UVStride(),
             uvOffset = get_UVOffset() + 1;
  const std::size_t n = idx.size();
  if (!_faceTangents) _faceTangents = std::make_shared<std::vector<double>>(n, 0.0);
  auto& ft = *_faceTangents;
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    const long ia = idx[i], ib = idx[i + 1], ic = idx[i + 2];
    const double va = at(uv, uvOffset + ia * uvStride), vb = at(uv, uvOffset + ib * uvStride),
                 vc = at(uv, uvOffset + ic * uvStride);
    const double dv1 = vb - va, dv2 = vc - va;
    const long a = offset + ia * stride, b = offset + ib * stride, c = offset + ic * stride;
    const double d1x = at(v, b) - at(v, a), d1y = at(v, b + 1) - at(v, a + 1), d1z = at(v, b + 2) - at(v, a + 2);
    const double d2x = at(v, c) - at(v, a), d2y = at(v, c + 1) - at(v, a + 1), d2z = at(v, c + 2) - at(v, a + 2);
    double tx = d1x * dv2 - d2x * dv1, ty = d1y * dv2 - d2y * dv1, tz = d1z * dv2 - d2z * dv1;
    unit(tx, ty, tz);
    put(ft, static_cast<long>(i)) = tx;
    put(ft, static_cast<long>(i + 1)) = ty;
    put(ft, static_cast<long>(i + 2)) = tz;
  }
  _faceTangentsDirty = false;
}

// Turns one direction per triangle into one per vertex: clear, add each face to its three corners,
// normalise. Just three values per stride are written, so the target may be an interleaved list
// whose other values stay intact. A vertex shared by faces (0,0,1) and (1,0,0) of equal weight
// sums to (1,0,1) and ends near (0.707, 0, 0.707); one that no face uses stays zero.
FloatList SubGeometryBase::accumulate(FloatList target, const std::vector<double>& face, int offset, int stride) {
  const auto& idx = indicesOrNone();
  const long m = static_cast<long>(rt::deref(_vertexData).size());
  if (!target) target = std::make_shared<std::vector<double>>(static_cast<std::size_t>(m), 0.0);
  auto& t = *target;
  // Old values must be cleared, or each run would add to the last. The right-most put is evaluated
  // first, so any growth happens before the other two references are taken.
  for (long p = offset; p < m; p += stride) put(t, p) = put(t, p + 1) = put(t, p + 2) = 0;
  const auto* weights = _useFaceWeights && _faceWeights ? _faceWeights.get() : nullptr;
  std::size_t k = 0;
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
    const double w = weights ? at(*weights, static_cast<long>(k++)) : 1;
    const double fx = at(face, static_cast<long>(i)) * w, fy = at(face, static_cast<long>(i + 1)) * w,
                 fz = at(face, static_cast<long>(i + 2)) * w;
    for (std::size_t c = 0; c < 3; ++c) {
      const long q = offset + static_cast<long>(idx[i + c]) * stride;
      put(t, q) += fx;
      put(t, q + 1) += fy;
      put(t, q + 2) += fz;
    }
  }
  // The clearing loop has already made the list long enough for these positions, so no put grows
  // it here and the three references stay valid together.
  for (long p = offset; p < m; p += stride) unit(put(t, p), put(t, p + 1), put(t, p + 2));
  return target;
}

// The face normals must exist before they are dereferenced, and their refresh also rewrites the
// weights while those are in use. The target is filled in place and returned; null makes a new
// list.
FloatList SubGeometryBase::updateVertexNormals(FloatList target) {
  if (_faceNormalsDirty) updateFaceNormals();
  target = accumulate(std::move(target), *_faceNormals, get_vertexNormalOffset(), get_vertexNormalStride());
  _vertexNormalsDirty = false;
  return target;
}

FloatList SubGeometryBase::updateVertexTangents(FloatList target) {
  if (_faceTangentsDirty) updateFaceTangents();
  // The weights come with the face normals.
  if (_useFaceWeights && (_faceNormalsDirty || !_faceWeights)) updateFaceNormals();
  target = accumulate(std::move(target), *_faceTangents, get_vertexTangentOffset(), get_vertexTangentStride());
  _vertexTangentsDirty = false;
  return target;
}

// Writes a repeating pattern of three pairs, (0,1), (0.5,0), (1,1), so that three consecutive
// vertices span a triangle of the texture. The fourth vertex starts again at (0,1).
FloatList SubGeometryBase::updateDummyUVs(FloatList target) {
  _uvsDirty = false;
  const long uvStride = get_UVStride();
  // Room for one stride per vertex: 12 position values at stride 3 are 4 vertices, and a texture
  // stride of 2 then gives a length of 8.
  const long len = static_cast<long>(uvStride * (static_cast<double>(rt::deref(_vertexData).size()) / get_vertexStride()));
  if (!target) target = std::make_shared<std::vector<double>>();
  target->resize(static_cast<std::size_t>(std::max(0L, len)), 0.0);
  int k = 0;
  for (long p = get_UVOffset(); p < len; p += uvStride) {
    put(*target, p) = k * 0.5;
    put(*target, p + 1) = 1 - (k & 1);
    if (++k == 3) k = 0;
  }
  return target;
}

// Does nothing without a living parent, since the weak reference does not keep one alive. With a
// parent, shared_from_this needs this object to be held by a shared pointer.
void SubGeometryBase::invalidateBounds() {
  if (auto g = _parentGeometry.lock()) g->invalidateBounds(std::static_pointer_cast<SubGeometryBase>(shared_from_this()));
}

void SubGeometryBase::scaleUV(double scaleU, double scaleV) {
  const long offset = get_UVOffset(), stride = get_UVStride();
  FloatList uvs = get_UVData();
  if (uvs) {
    // The list already carries the current scale, so it is multiplied by the ratio: going from 2
    // to 3 multiplies by 1.5, and asking for 3 again changes nothing.
    const double ru = scaleU / _scaleU, rv = scaleV / _scaleV;
    for (long p = offset; p < static_cast<long>(uvs->size()); p += stride) {
      put(*uvs, p) *= ru;
      put(*uvs, p + 1) *= rv;
    }
  }
  _scaleU = scaleU;
  _scaleV = scaleV;
}

// Keeps no record of the factor, unlike scaleUV, so calls build up: scaling by 2 twice gives 4
// times the size.
void SubGeometryBase::scale(double factor) {
  auto& v = rt::deref(_vertexData);
  const long stride = get_vertexStride();
  for (long p = get_vertexOffset(); p < static_cast<long>(v.size()); p += stride) {
    put(v, p) *= factor;
    put(v, p + 1) *= factor;
    put(v, p + 2) *= factor;
  }
}

void SubGeometryBase::applyTransformation(const nme::geom::Matrix3DPtr& transform) {
  const nme::geom::Matrix3D& m = rt::deref(transform);
  // Fetched before the positions change, so that stale derived lists are computed from the old
  // positions and then transformed along with them.
  FloatList normals = get_vertexNormalData();
  FloatList tangents = get_vertexTangentData();
  const long stride = get_vertexStride(), nStride = get_vertexNormalStride(), tStride = get_vertexTangentStride();
  long vi = get_vertexOffset(), ni = get_vertexNormalOffset(), ti = get_vertexTangentOffset();
  auto& v = rt::deref(_vertexData);
  const long count = static_cast<long>(static_cast<double>(v.size()) / stride);
  // Normals go through the inverse transpose, so that they stay
  // perpendicular under a non-uniform scale; tangents lie in the surface
  // and go through the transform itself.
  auto normalMatrix = m.clone();
  // For a scale by 2 along x the inverse transpose turns a normal (1,1,0) into (0.5,1,0), still
  // perpendicular to the surface direction (1,-1,0) once that has become (2,-1,0). Working on a
  // clone leaves the caller's matrix unchanged.
  normalMatrix->invert();
  normalMatrix->transpose();
  const auto& r = m.raw();
  const auto& nr = normalMatrix->raw();
  // Uses only the 3 by 3 part of the matrix, as a direction has no position to translate, and
  // restores unit length afterwards.
  auto direction = [](const std::vector<double>& a, std::vector<double>& list, long i) {
    double x = at(list, i), y = at(list, i + 1), z = at(list, i + 2);
    double ox = a[0] * x + a[4] * y + a[8] * z, oy = a[1] * x + a[5] * y + a[9] * z, oz = a[2] * x + a[6] * y + a[10] * z;
    unit(ox, oy, oz);
    put(list, i) = ox;
    put(list, i + 1) = oy;
    put(list, i + 2) = oz;
  };
  for (long k = 0; k < count; ++k) {
    // The old values are read first, because each new coordinate depends on all three. Elements 12
    // to 14 hold the translation.
    const double x = at(v, vi), y = at(v, vi + 1), z = at(v, vi + 2);
    put(v, vi) = r[0] * x + r[4] * y + r[8] * z + r[12];
    put(v, vi + 1) = r[1] * x + r[5] * y + r[9] * z + r[13];
    put(v, vi + 2) = r[2] * x + r[6] * y + r[10] * z + r[14];
    vi += stride;
    if (normals) {
      direction(nr, *normals, ni);
      ni += nStride;
    }
    if (tangents) {
      direction(r, *tangents, ti);
      ti += tStride;
    }
  }
}

// Covers the index buffers and the lists held here; SubGeometry disposes its vertex buffers in its
// own override.
void SubGeometryBase::dispose() {
  disposeIndexBuffers();
  _vertexData.reset();
  _faceTangents.reset();
  _indices.reset();
  _faceNormals.reset();
  _faceWeights.reset();
}

void SubGeometryBase::markPositionsChanged() {
  if (_autoDeriveVertexNormals) _vertexNormalsDirty = true;
  if (_autoDeriveVertexTangents) _vertexTangentsDirty = true;
  _faceNormalsDirty = true;
}

namespace {
rt::Dynamic listValue(const FloatList& list) {
  if (!list) return rt::Dynamic();
  return rt::Conv<std::vector<double>>::to(*list);
}
}  // namespace

QN_REGISTER_CLASS(SubGeometryBase, "q3d.core.base.SubGeometryBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.prop("autoGenerateDummyUVs", &SubGeometryBase::get_autoGenerateDummyUVs, &SubGeometryBase::set_autoGenerateDummyUVs);
  c.prop("autoDeriveVertexNormals", &SubGeometryBase::get_autoDeriveVertexNormals,
         &SubGeometryBase::set_autoDeriveVertexNormals);
  c.prop("autoDeriveVertexTangents", &SubGeometryBase::get_autoDeriveVertexTangents,
         &SubGeometryBase::set_autoDeriveVertexTangents);
  c.prop("useFaceWeights", &SubGeometryBase::get_useFaceWeights, &SubGeometryBase::set_useFaceWeights);
  c.prop("numTriangles", &SubGeometryBase::get_numTriangles);
  c.prop("scaleU", &SubGeometryBase::get_scaleU);
  c.prop("scaleV", &SubGeometryBase::get_scaleV);
  c.prop("parentGeometry", &SubGeometryBase::get_parentGeometry);
  // The list properties go through the virtual getters, so a mere read can trigger a derivation.
  c.propFn("vertexData", [](rt::Object* o) { return listValue(static_cast<SubGeometryBase*>(o)->get_vertexData()); });
  c.propFn("vertexNormalData",
           [](rt::Object* o) { return listValue(static_cast<SubGeometryBase*>(o)->get_vertexNormalData()); });
  c.propFn("vertexTangentData",
           [](rt::Object* o) { return listValue(static_cast<SubGeometryBase*>(o)->get_vertexTangentData()); });
  c.propFn("UVData", [](rt::Object* o) { return listValue(static_cast<SubGeometryBase*>(o)->get_UVData()); });
  c.propFn("faceNormals", [](rt::Object* o) { return listValue(static_cast<SubGeometryBase*>(o)->get_faceNormals()); });
  c.prop("vertexStride", &SubGeometryBase::get_vertexStride);
  c.prop("vertexOffset", &SubGeometryBase::get_vertexOffset);
  c.prop("UVStride", &SubGeometryBase::get_UVStride);
  c.prop("UVOffset", &SubGeometryBase::get_UVOffset);
  c.prop("numVertices", &SubGeometryBase::get_numVertices);
  c.prop("vertexNormalStride", &SubGeometryBase::get_vertexNormalStride);
  c.prop("vertexNormalOffset", &SubGeometryBase::get_vertexNormalOffset);
  c.prop("vertexTangentStride", &SubGeometryBase::get_vertexTangentStride);
  c.prop("vertexTangentOffset", &SubGeometryBase::get_vertexTangentOffset);
  c.prop("secondaryUVStride", &SubGeometryBase::get_secondaryUVStride);
  c.prop("secondaryUVOffset", &SubGeometryBase::get_secondaryUVOffset);
  c.method("activateVertexBuffer", &SubGeometryBase::activateVertexBuffer);
  c.method("activateUVBuffer", &SubGeometryBase::activateUVBuffer);
  c.method("activateSecondaryUVBuffer", &SubGeometryBase::activateSecondaryUVBuffer);
  c.method("activateVertexNormalBuffer", &SubGeometryBase::activateVertexNormalBuffer);
  c.method("activateVertexTangentBuffer", &SubGeometryBase::activateVertexTangentBuffer);
  c.method("clone", &SubGeometryBase::clone);
  c.method("cloneWithSeperateBuffers", &SubGeometryBase::cloneWithSeperateBuffers);
  c.method("getIndexBuffer", &SubGeometryBase::getIndexBuffer);
  c.method("scaleUV", &SubGeometryBase::scaleUV);
  c.method("scale", &SubGeometryBase::scale);
  c.method("applyTransformation", &SubGeometryBase::applyTransformation);
  c.method("invalidateBounds", &SubGeometryBase::invalidateBounds);
  c.method("dispose", &SubGeometryBase::dispose);
  c.method("updateFaceNormals", &SubGeometryBase::updateFaceNormals);
  c.method("updateFaceTangents", &SubGeometryBase::updateFaceTangents);
  // The derivations fill the list given (a new one when none is) and return it.
  auto derived = [](FloatList (SubGeometryBase::*step)(FloatList)) {
    // The argument is converted into a new list first, so the caller receives the filled values
    // through the return value.
    return [step](rt::Object* o, rt::DynamicArgs a) { return listValue((static_cast<SubGeometryBase*>(o)->*step)(floatListArg(a, 0))); };
  };
  c.methodFn("updateVertexNormals", 1, derived(&SubGeometryBase::updateVertexNormals));
  c.methodFn("updateVertexTangents", 1, derived(&SubGeometryBase::updateVertexTangents));
  c.methodFn("updateDummyUVs", 1, derived(&SubGeometryBase::updateDummyUVs));
  // The using declarations make the two members accessible by name here. Their pointers still have
  // the type of SubGeometryBase members, so no Steps object is needed.
  struct Steps : SubGeometryBase {
    using SubGeometryBase::disposeIndexBuffers;
    using SubGeometryBase::invalidateBuffers;
  };
  c.method("disposeIndexBuffers", &Steps::disposeIndexBuffers);
  c.method("invalidateBuffers", &Steps::invalidateBuffers);
  c.methodFn("get_vertexPositionData", 0, [](rt::Object* o, rt::DynamicArgs) {
    return listValue(static_cast<SubGeometryBase*>(o)->get_vertexPositionData());
  });
  c.propFn("vertexPositionData", [](rt::Object* o) { return listValue(static_cast<SubGeometryBase*>(o)->get_vertexPositionData()); });
  c.propFn("indexData", [](rt::Object* o) -> rt::Dynamic {
    const IndexList& data = static_cast<SubGeometryBase*>(o)->get_indexData();
    return data ? rt::Conv<std::vector<std::uint32_t>>::to(*data) : rt::Dynamic();
  });
}

}  // namespace q3d::core::base
