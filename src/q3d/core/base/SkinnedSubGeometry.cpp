/*
 * Adds joint references and weights to a compact sub-geometry and sends them to the graphics
 * context as two vertex buffers of their own. The update methods store a list and mark the
 * affected buffers stale; the activate methods create or refill them on demand and bind them.
 * Condensing renumbers the references so that fewer matrix rows are needed. New references or
 * weights discard that numbering, so condensing has to be run again after such an update. Animated
 * vertices, when set, replace the stored ones at upload.
 */
#include "q3d/core/base/SkinnedSubGeometry.h"

#include <unordered_map>

#include "nme/display3D/Context3D.h"
#include "nme/errors/Error.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::base {

namespace {
[[noreturn]] void refuseFormat(int joints) {
  nme::errors::Error::raise(
      std::make_shared<nme::errors::Error>("No vertex format for " + std::to_string(joints) + " joints per vertex"));
}
}  // namespace

using managers::Stage3DProxy;
using nme::display3D::Context3DVertexBufferFormat;

// An unsupported joint count is not refused here: the format stays empty and the activate methods
// raise the error.
SkinnedSubGeometry::SkinnedSubGeometry(int jointsPerVertex)
    : _bufferFormat(getVertexBufferFormat(jointsPerVertex)), _jointsPerVertex(jointsPerVertex) {}

SkinnedSubGeometry::~SkinnedSubGeometry() {
  _jointWeightsBuffer.disposeAll(Stage3DProxy::disposeVertexBuffer);
  _jointIndexBuffer.disposeAll(Stage3DProxy::disposeVertexBuffer);
}

// Each joint takes one float component of the vertex attribute, so one to four joints fit and any
// other count gives no format.
std::optional<Context3DVertexBufferFormat> SkinnedSubGeometry::getVertexBufferFormat(int jointsPerVertex) {
  switch (jointsPerVertex) {
    case 1: return Context3DVertexBufferFormat::FLOAT_1;
    case 2: return Context3DVertexBufferFormat::FLOAT_2;
    case 3: return Context3DVertexBufferFormat::FLOAT_3;
    case 4: return Context3DVertexBufferFormat::FLOAT_4;
    default: return std::nullopt;
  }
}

// Without animated vertices the caller gets a fresh copy of the stored ones, so writing to it
// leaves the geometry alone. A list that was set is returned itself, shared with this object.
FloatList SkinnedSubGeometry::get_animatedData() const {
  if (_animatedData) return _animatedData;
  return std::make_shared<std::vector<double>>(rt::deref(_vertexData));
}

// A count of zero is what tells activateJointIndexBuffer to send the original references, so it is
// cleared together with both lists.
void SkinnedSubGeometry::resetCondensing() {
  _numCondensedJoints = 0;
  _condensedIndexLookUp.reset();
  _condensedJointIndexData.reset();
}

void SkinnedSubGeometry::updateJointIndexData(const IndexList& data) {
  // Condensed references of the old list would send the wrong joints.
  resetCondensing();
  _jointIndexData = data;
  _jointIndexBuffer.invalidateAll();
}

// Dropping the condensed numbering changes which references are sent, so the index buffers go
// stale along with the weight buffers.
void SkinnedSubGeometry::updateJointWeightsData(const FloatList& data) {
  resetCondensing();
  _jointWeightsData = data;
  _jointWeightsBuffer.invalidateAll();
  _jointIndexBuffer.invalidateAll();
}

// A null list goes back to the stored vertices; either way the vertex buffers have to be filled
// again through uploadData.
void SkinnedSubGeometry::updateAnimatedData(const FloatList& data) {
  _animatedData = data;
  invalidateVertexBuffers();
}

// Gives each distinct reference the next free block of three rows and records which original rows
// belong there. References 6, 0, 6, 9 become 0, 3, 0, 6, the look-up becomes 6, 7, 8, 0, 1, 2, 9,
// 10, 11, and the count is 3.
void SkinnedSubGeometry::condenseIndexData() {
  const auto& refs = rt::deref(_jointIndexData);
  auto condensed = std::make_shared<std::vector<std::uint32_t>>(refs.size(), 0u);
  auto lookUp = std::make_shared<std::vector<std::uint32_t>>();
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const std::uint32_t r = refs[i];
    auto [it, fresh] = map.try_emplace(r, next);
    if (fresh) {
      lookUp->insert(lookUp->end(), {r, r + 1, r + 2});
      next += 3;
    }
    (*condensed)[i] = it->second;
  }
  _condensedJointIndexData = std::move(condensed);
  _condensedIndexLookUp = std::move(lookUp);
  _numCondensedJoints = static_cast<int>(next / 3);
  _jointIndexBuffer.invalidateAll();
}

void SkinnedSubGeometry::uploadData(nme::display3D::VertexBuffer3D& buffer) {
  if (!_animatedData) {
    CompactSubGeometry::uploadData(buffer);
    return;
  }
  // The animated list must hold _numVertices vertices in the layout of the buffer it fills.
  buffer.uploadFromVector(*_animatedData, 0, _numVertices);
}

void SkinnedSubGeometry::activateJointWeightsBuffer(int index, const managers::Stage3DProxyPtr& proxyPtr) {
  Stage3DProxy& proxy = rt::deref(proxyPtr);
  const auto& buffer = _jointWeightsBuffer.use(
      proxy, [&] { return proxy.createVertexBuffer(_numVertices, _jointsPerVertex); },
      [&](nme::display3D::VertexBuffer3D& b) {
        const auto& w = rt::deref(_jointWeightsData);
        // The vertex count follows from the list: 12 weights at 4 joints per vertex upload 3
        // vertices.
        b.uploadFromVector(w, 0, static_cast<int>(w.size() / static_cast<std::size_t>(_jointsPerVertex)));
      },
      Stage3DProxy::disposeVertexBuffer);
  if (!_bufferFormat) refuseFormat(_jointsPerVertex);
  rt::deref(proxy.get_context3D()).setVertexBufferAt(index, buffer, 0, *_bufferFormat);
}

void SkinnedSubGeometry::activateJointIndexBuffer(int index, const managers::Stage3DProxyPtr& proxyPtr) {
  Stage3DProxy& proxy = rt::deref(proxyPtr);
  const auto& buffer = _jointIndexBuffer.use(
      proxy, [&] { return proxy.createVertexBuffer(_numVertices, _jointsPerVertex); },
      [&](nme::display3D::VertexBuffer3D& b) {
        // The condensed list has one entry per original reference, so the count below, taken from
        // the original list, holds for both.
        const auto& refs = rt::deref(_numCondensedJoints > 0 ? _condensedJointIndexData : _jointIndexData);
        // References are whole numbers but travel as float attributes, so they are widened to
        // doubles for the upload.
        const std::vector<double> values(refs.begin(), refs.end());
        b.uploadFromVector(values, 0,
                           static_cast<int>(rt::deref(_jointIndexData).size() / static_cast<std::size_t>(_jointsPerVertex)));
      },
      Stage3DProxy::disposeVertexBuffer);
  if (!_bufferFormat) refuseFormat(_jointsPerVertex);
  rt::deref(proxy.get_context3D()).setVertexBufferAt(index, buffer, 0, *_bufferFormat);
}

std::shared_ptr<SubGeometryBase> SkinnedSubGeometry::clone() const {
  auto copy = std::make_shared<SkinnedSubGeometry>(_jointsPerVertex);
  copy->updateData(std::make_shared<std::vector<double>>(rt::deref(_vertexData)));
  copy->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(rt::deref(_indices)));
  copy->updateJointIndexData(std::make_shared<std::vector<std::uint32_t>>(rt::deref(_jointIndexData)));
  copy->updateJointWeightsData(std::make_shared<std::vector<double>>(rt::deref(_jointWeightsData)));
  copy->_autoDeriveVertexNormals = _autoDeriveVertexNormals;
  copy->_autoDeriveVertexTangents = _autoDeriveVertexTangents;
  // Copied last because the two joint updates above reset the condensed state. The condensed lists
  // can be shared, since condensing and resetting replace them and do not edit them in place.
  copy->_numCondensedJoints = _numCondensedJoints;
  copy->_condensedIndexLookUp = _condensedIndexLookUp;
  copy->_condensedJointIndexData = _condensedJointIndexData;
  return copy;
}

void SkinnedSubGeometry::dispose() {
  CompactSubGeometry::dispose();
  _jointWeightsBuffer.disposeAll(Stage3DProxy::disposeVertexBuffer);
  _jointIndexBuffer.disposeAll(Stage3DProxy::disposeVertexBuffer);
}

namespace {
rt::Dynamic intList(const IndexList& l) {
  if (!l) return rt::Dynamic();
  return rt::Conv<std::vector<double>>::to(std::vector<double>(l->begin(), l->end()));
}
}  // namespace

QN_REGISTER_CLASS(SkinnedSubGeometry, "q3d.core.base.SkinnedSubGeometry", CompactSubGeometry) {
  c.ctor<int>(rt::declared);
  c.propFn("jointIndexData", [](rt::Object* o) { return intList(static_cast<SkinnedSubGeometry*>(o)->get_jointIndexData()); });
  c.propFn("condensedIndexLookUp",
           [](rt::Object* o) { return intList(static_cast<SkinnedSubGeometry*>(o)->get_condensedIndexLookUp()); });
  c.prop("numCondensedJoints", &SkinnedSubGeometry::get_numCondensedJoints);
  c.methodFn("updateJointIndexData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    // A missing or null argument is refused before the conversion, so it does not reach the
    // geometry as a null list.
    if (a.empty() || a[0].isNull()) rt::throwNullReference();
    auto values = rt::Conv<std::vector<double>>::from(a[0]);
    static_cast<SkinnedSubGeometry*>(o)->updateJointIndexData(
        std::make_shared<std::vector<std::uint32_t>>(values.begin(), values.end()));
    return rt::Dynamic();
  });
  c.methodFn("updateJointWeightsData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    if (a.empty() || a[0].isNull()) rt::throwNullReference();
    static_cast<SkinnedSubGeometry*>(o)->updateJointWeightsData(
        std::make_shared<std::vector<double>>(rt::Conv<std::vector<double>>::from(a[0])));
    return rt::Dynamic();
  });
  c.method("condenseIndexData", &SkinnedSubGeometry::condenseIndexData);
  c.method("activateJointIndexBuffer", &SkinnedSubGeometry::activateJointIndexBuffer);
  c.method("activateJointWeightsBuffer", &SkinnedSubGeometry::activateJointWeightsBuffer);
  c.staticMethod("getVertexBufferFormat", &SkinnedSubGeometry::getVertexBufferFormat);
  c.methodFn("get_animatedData", 0, [](rt::Object* o, rt::DynamicArgs) {
    FloatList data = static_cast<SkinnedSubGeometry*>(o)->get_animatedData();
    return data ? rt::Conv<std::vector<double>>::to(*data) : rt::Dynamic();
  });
  c.methodFn("get_jointWeightsData", 0, [](rt::Object* o, rt::DynamicArgs) {
    const FloatList& data = static_cast<SkinnedSubGeometry*>(o)->get_jointWeightsData();
    return data ? rt::Conv<std::vector<double>>::to(*data) : rt::Dynamic();
  });
  c.methodFn("updateAnimatedData", 1, [](rt::Object* o, rt::DynamicArgs a) {
    // Null passes through here and clears the animated vertices, unlike the joint updates above,
    // which refuse it.
    static_cast<SkinnedSubGeometry*>(o)->updateAnimatedData(floatListArg(a, 0));
    return rt::Dynamic();
  });
}

}  // namespace q3d::core::base
