/*
 * Stores each vertex attribute in a list of its own and mirrors it into its own set of per-context
 * vertex buffers. The update methods swap a list in and mark its buffers stale; the activate
 * methods fetch the list, have the buffer created or refilled, and bind it to an attribute index.
 * Normals, tangents and dummy texture coordinates may be derived instead of given: their getters
 * run the base class's derivation while a dirty flag is set, and the overrides here mark the
 * matching buffers stale first.
 */
#include "q3d/core/base/SubGeometry.h"

#include "nme/display3D/Context3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::base {

using managers::Stage3DProxy;
using nme::display3D::Context3DVertexBufferFormat;

namespace {
// Copies the values, not the pointer, so that a clone and its source can be edited separately;
// null stays null.
FloatList copyOf(const FloatList& l) { return l ? std::make_shared<std::vector<double>>(*l) : nullptr; }
}  // namespace

SubGeometry::SubGeometry() = default;

SubGeometry::~SubGeometry() { disposeAllVertexBuffers(); }

// Four vertices come as 12 values. Buffers are created for a fixed vertex count, so a new count
// disposes them all, while the same count only causes a new upload. The other attribute lists are
// left as they are, so a new count calls for matching lists.
void SubGeometry::updateVertexData(const FloatList& vertices) {
  markPositionsChanged();
  _vertexData = vertices;
  const int count = static_cast<int>(rt::deref(vertices).size() / 3);
  if (count != _numVertices) disposeAllVertexBuffers();
  _numVertices = count;
  _vertexBuffer.invalidateAll();
  invalidateBounds();
}

// Derived tangents depend on how the texture runs across the surface, so they go stale with new
// coordinates; normals do not depend on them.
void SubGeometry::updateUVData(const FloatList& uvs) {
  if (_autoDeriveVertexTangents) _vertexTangentsDirty = true;
  _faceTangentsDirty = true;
  _uvs = uvs;
  _uvBuffer.invalidateAll();
}

void SubGeometry::updateSecondaryUVData(const FloatList& uvs) {
  _secondaryUvs = uvs;
  _secondaryUvBuffer.invalidateAll();
}

// A given list turns derivation off, so later changes to positions or indices no longer touch it.
void SubGeometry::updateVertexNormalData(const FloatList& normals) {
  // Without a list the normals are derived, and so stale until they are.
  _autoDeriveVertexNormals = !normals;
  _vertexNormalsDirty = !normals;
  _vertexNormals = normals;
  _vertexNormalBuffer.invalidateAll();
}

void SubGeometry::updateVertexTangentData(const FloatList& tangents) {
  _autoDeriveVertexTangents = !tangents;
  _vertexTangentsDirty = !tangents;
  _vertexTangents = tangents;
  _vertexTangentBuffer.invalidateAll();
}

void SubGeometry::fromVectors(const FloatList& vertices, const FloatList& uvs, const FloatList& normals,
                              const FloatList& tangents) {
  updateVertexData(vertices);
  updateUVData(uvs);
  updateVertexNormalData(normals);
  updateVertexTangentData(tangents);
}

// The width, 2 or 3 values a vertex, decides both the buffer size and the format. The data must
// cover _numVertices: 4 vertices at width 3 need 12 values.
void SubGeometry::bind(int index, Stage3DProxy& proxy, Buffers& buffers, const FloatList& data, int width) {
  const auto& buffer = buffers.use(
      proxy, [&] { return proxy.createVertexBuffer(_numVertices, width); },
      [&](nme::display3D::VertexBuffer3D& b) { b.uploadFromVector(rt::deref(data), 0, _numVertices); },
      Stage3DProxy::disposeVertexBuffer);
  rt::deref(proxy.get_context3D())
      .setVertexBufferAt(index, buffer, 0, width == 2 ? Context3DVertexBufferFormat::FLOAT_2 : Context3DVertexBufferFormat::FLOAT_3);
}

void SubGeometry::activateVertexBuffer(int index, const managers::Stage3DProxyPtr& proxy) {
  bind(index, rt::deref(proxy), _vertexBuffer, _vertexData, 3);
}
void SubGeometry::activateUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) {
  // The getter runs before bind looks at the slots, so dummy coordinates generated here have
  // already marked the buffers stale and are uploaded in this same call. The normal and tangent
  // methods rely on the same order.
  bind(index, rt::deref(proxy), _uvBuffer, get_UVData(), 2);
}
void SubGeometry::activateSecondaryUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) {
  bind(index, rt::deref(proxy), _secondaryUvBuffer, _secondaryUvs, 2);
}
void SubGeometry::activateVertexNormalBuffer(int index, const managers::Stage3DProxyPtr& proxy) {
  bind(index, rt::deref(proxy), _vertexNormalBuffer, get_vertexNormalData(), 3);
}
void SubGeometry::activateVertexTangentBuffer(int index, const managers::Stage3DProxyPtr& proxy) {
  bind(index, rt::deref(proxy), _vertexTangentBuffer, get_vertexTangentData(), 3);
}

FloatList SubGeometry::get_UVData() {
  if (_autoGenerateUVs && _uvsDirty) _uvs = updateDummyUVs(_uvs);
  return _uvs;
}
FloatList SubGeometry::get_vertexNormalData() {
  if (_autoDeriveVertexNormals && _vertexNormalsDirty) _vertexNormals = updateVertexNormals(_vertexNormals);
  return _vertexNormals;
}
FloatList SubGeometry::get_vertexTangentData() {
  if (_autoDeriveVertexTangents && _vertexTangentsDirty) _vertexTangents = updateVertexTangents(_vertexTangents);
  return _vertexTangents;
}

FloatList SubGeometry::updateVertexNormals(FloatList target) {
  _vertexNormalBuffer.invalidateAll();
  return SubGeometryBase::updateVertexNormals(std::move(target));
}
FloatList SubGeometry::updateVertexTangents(FloatList target) {
  // Refreshing stale normals also brings dirty face normals and weights up to date, which a
  // weighted tangent sum reads.
  if (_vertexNormalsDirty) get_vertexNormalData();
  _vertexTangentBuffer.invalidateAll();
  return SubGeometryBase::updateVertexTangents(std::move(target));
}
FloatList SubGeometry::updateDummyUVs(FloatList target) {
  _uvBuffer.invalidateAll();
  return SubGeometryBase::updateDummyUVs(std::move(target));
}

std::shared_ptr<SubGeometry> SubGeometry::cloneWithSeperateBuffers() {
  // The cast holds because clone makes a SubGeometry, where each attribute already has buffers of
  // its own.
  return std::static_pointer_cast<SubGeometry>(clone());
}

std::shared_ptr<SubGeometryBase> SubGeometry::clone() const {
  // Absent lists stay absent in the copy.
  auto copy = std::make_shared<SubGeometry>();
  // Positions cannot be absent here because updateVertexData reads their size, so an empty list
  // takes their place.
  copy->updateVertexData(_vertexData ? copyOf(_vertexData) : std::make_shared<std::vector<double>>());
  copy->updateUVData(copyOf(_uvs));
  if (_indices) copy->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(*_indices));
  if (_secondaryUvs) copy->updateSecondaryUVData(copyOf(_secondaryUvs));
  // Only given normals and tangents are handed on, because passing derived ones would turn
  // derivation off in the copy.
  if (!_autoDeriveVertexNormals) copy->updateVertexNormalData(copyOf(_vertexNormals));
  if (!_autoDeriveVertexTangents) copy->updateVertexTangentData(copyOf(_vertexTangents));
  return copy;
}

void SubGeometry::disposeAllVertexBuffers() {
  for (Buffers* b : {&_vertexBuffer, &_vertexNormalBuffer, &_uvBuffer, &_secondaryUvBuffer, &_vertexTangentBuffer})
    b->disposeAll(Stage3DProxy::disposeVertexBuffer);
}

// Frees the buffers of one context only and keeps the lists, so a later activation can build them
// again.
void SubGeometry::disposeForStage3D(const managers::Stage3DProxyPtr& proxy) {
  const int slot = rt::deref(proxy).get_stage3DIndex();
  _indexBuffer.disposeSlot(slot, Stage3DProxy::disposeIndexBuffer);
  for (Buffers* b : {&_vertexBuffer, &_vertexNormalBuffer, &_uvBuffer, &_secondaryUvBuffer, &_vertexTangentBuffer})
    b->disposeSlot(slot, Stage3DProxy::disposeVertexBuffer);
}

void SubGeometry::scaleUV(double scaleU, double scaleV) {
  SubGeometryBase::scaleUV(scaleU, scaleV);
  _uvBuffer.invalidateAll();
}

void SubGeometry::scale(double factor) {
  SubGeometryBase::scale(factor);
  _vertexBuffer.invalidateAll();
}

void SubGeometry::applyTransformation(const nme::geom::Matrix3DPtr& transform) {
  SubGeometryBase::applyTransformation(transform);
  // The base rewrites these lists in place, which the slots cannot notice, so each changed
  // attribute is marked stale here. Texture coordinates are not transformed.
  _vertexBuffer.invalidateAll();
  _vertexNormalBuffer.invalidateAll();
  _vertexTangentBuffer.invalidateAll();
}

void SubGeometry::dispose() {
  SubGeometryBase::dispose();
  disposeAllVertexBuffers();
  // The base drops positions and indices; the lists held by this class are dropped here.
  _uvs = _secondaryUvs = _vertexNormals = _vertexTangents = nullptr;
}

QN_REGISTER_CLASS(SubGeometry, "q3d.core.base.SubGeometry", SubGeometryBase) {
  c.ctor<>();
  c.methodFn("updateVertexData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<SubGeometry*>(o)->updateVertexData(floatListArg(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("updateUVData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<SubGeometry*>(o)->updateUVData(floatListArg(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("updateVertexNormalData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    // A missing or null argument arrives as null, which asks for derived normals.
    static_cast<SubGeometry*>(o)->updateVertexNormalData(floatListArg(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("updateVertexTangentData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<SubGeometry*>(o)->updateVertexTangentData(floatListArg(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("updateIndexData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    if (a.empty() || a[0].isNull()) rt::throwNullReference();
    auto values = rt::Conv<std::vector<double>>::from(a[0]);
    auto idx = std::make_shared<std::vector<std::uint32_t>>();
    // Indices arrive as doubles, and the cast drops any fraction.
    for (double v : values) idx->push_back(static_cast<std::uint32_t>(v));
    static_cast<SubGeometry*>(o)->updateIndexData(idx);
    return rt::Dynamic();
  });
  c.method("disposeAllVertexBuffers", &SubGeometry::disposeAllVertexBuffers);
  c.method("disposeForStage3D", &SubGeometry::disposeForStage3D);
  c.methodFn("get_secondaryUVData", 0, [](rt::Object* o, rt::DynamicArgs) {
    const FloatList& data = static_cast<SubGeometry*>(o)->get_secondaryUVData();
    return data ? rt::Conv<std::vector<double>>::to(*data) : rt::Dynamic();
  });
  c.methodFn("updateSecondaryUVData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<SubGeometry*>(o)->updateSecondaryUVData(floatListArg(a, 0));
    return rt::Dynamic();
  });
}

}  // namespace q3d::core::base
