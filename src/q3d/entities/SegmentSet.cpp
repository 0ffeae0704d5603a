/*
 * Stores line segments as quads in batches and feeds those batches to the renderer. Adding a
 * segment picks a batch and a slot, and updateSegment writes its numbers; removing one closes the
 * gap in the vertices, the indices and the records. Edits only raise dirty flags: a draw calls
 * activateVertexBuffer, which chooses and uploads a batch, then getIndexBuffer, which works on the
 * chosen one. New segments go to the last batch, so the records stay sorted by batch, and removal
 * relies on that order.
 */
#include "q3d/entities/SegmentSet.h"

#include <algorithm>
#include <limits>

#include "nme/display3D/Enums.h"
#include "q3d/animators/IAnimator.h"
#include "q3d/bounds/BoundingSphere.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/partition/EntityNode.h"
#include "q3d/core/partition/Partition3D.h"
#include "q3d/materials/MaterialBase.h"
#include "q3d/materials/SegmentMaterial.h"
#include "q3d/primitives/data/Segment.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::entities {

using core::managers::Stage3DProxy;
using nme::display3D::Context3DVertexBufferFormat;
using primitives::data::Segment;

namespace {
// A batch never holds more numbers than this, however LIMIT is set: its
// vertex numbers then fit the 16 bits of an index.
constexpr int MAX_LIMIT = 3 * 65535;
constexpr std::size_t BLOCK = SegmentSet::NUMBERS_PER_SEGMENT;
}  // namespace

SegmentSet::SegmentSet() {
  _bounds = std::make_shared<bounds::BoundingSphere>();
  _worldBounds = std::make_shared<bounds::BoundingSphere>();
  addSubSet();
  set_material(std::make_shared<materials::SegmentMaterial>());
}

SegmentSet::~SegmentSet() {
  // Segments are shared and may outlive the set, to which they keep a plain pointer; clearing it
  // stops them from reaching a destroyed set.
  for (const auto& ref : _segments)
    if (ref && ref->segment && ref->segment->get_segmentsBase() == this) ref->segment->set_segmentsBase(nullptr);
  if (_material) _material->removeOwner(this);
}

SubSetPtr SegmentSet::addSubSet() {
  auto s = std::make_shared<SubSet>();
  s->vertices = std::make_shared<std::vector<double>>();
  s->indices = std::make_shared<std::vector<std::uint32_t>>();
  s->vertexBufferDirty = s->indexBufferDirty = true;
  _subSets.push_back(s);
  ++_subSetCount;
  return s;
}

// Index -1 marks a segment without a block: removeSegment then returns at once and updateSegment
// throws.
void SegmentSet::setFree(Segment& segment) {
  segment.set_index(-1);
  segment.set_segmentsBase(nullptr);
}

void SegmentSet::addSegment(const SegmentPtr& segmentPtr) {
  Segment& segment = rt::deref(segmentPtr);
  // A segment has one block in one set: a second one would be left behind
  // when it is removed.
  if (SegmentSet* owner = segment.get_segmentsBase()) owner->removeSegment(segmentPtr);
  segment.set_segmentsBase(this);
  _hasData = true;
  // A disposed set has given its batches back: a new segment starts one.
  if (_subSets.empty()) addSubSet();
  // Read after the owner has let the segment go: if that owner is this set, the removal may have
  // dropped its last batch.
  int k = static_cast<int>(_subSets.size()) - 1;
  SubSetPtr s = _subSets.back();
  // With LIMIT at 196605 a batch takes 4468 segments: they fill 196592 numbers, and 44 more would
  // make 196636. LIMIT is read on each call, so a new value leaves existing batches as they are.
  if (static_cast<int>(s->vertices->size()) + static_cast<int>(BLOCK) > std::min(LIMIT, MAX_LIMIT)) {
    k = static_cast<int>(_subSets.size());
    s = addSubSet();
  }
  // The place must be set before updateSegment, which reads it to find the block. It counts
  // numbers, not segments: the third segment of a batch gets 88.
  segment.set_index(static_cast<int>(s->vertices->size()));
  segment.set_subSetIndex(k);
  updateSegment(segmentPtr);
  // With two segments already in the batch, i is 8 and the triangles are 8, 9, 10 and 11, 10, 9.
  // lineCount must still be the old count here.
  const auto i = static_cast<std::uint32_t>(s->lineCount * 4);
  s->indices->insert(s->indices->end(), {i, i + 1, i + 2, i + 3, i + 2, i + 1});
  s->numVertices = static_cast<int>(s->vertices->size() / VERTEX_STRIDE);
  s->numIndices = static_cast<int>(s->indices->size());
  ++s->lineCount;
  s->indexBufferDirty = true;
  auto ref = std::make_shared<SegRef>();
  ref->index = _indexSegments;  // its key
  ref->subSetIndex = k;
  ref->segment = segmentPtr;
  _segments.push_back(std::move(ref));
  ++_indexSegments;
}

void SegmentSet::updateSegment(const SegmentPtr& segmentPtr) {
  const Segment& g = rt::deref(segmentPtr);
  const auto& s = rt::deref(g.get_start());
  const auto& e = rt::deref(g.get_end());
  const int subSetIndex = g.get_subSetIndex();
  // A freed segment has index -1, which the cast to size_t below would turn into a huge offset.
  if (subSetIndex < 0 || subSetIndex >= static_cast<int>(_subSets.size()) || g.get_index() < 0) rt::throwNullReference();
  SubSet& subSet = rt::deref(_subSets[static_cast<std::size_t>(subSetIndex)]);
  auto& v = rt::deref(subSet.vertices);
  const double t = g.get_thickness();
  // Each vertex holds its own end, the opposite end, a signed thickness, the colour and 1. Seen
  // from the far end the line runs the other way, so the sign flips to stay on the same side:
  // thickness 2 gives 2, -2, -2, 2.
  const double block[BLOCK] = {
      s.x, s.y, s.z, e.x, e.y, e.z, t,  g.startR(), g.startG(), g.startB(), 1,
      e.x, e.y, e.z, s.x, s.y, s.z, -t, g.endR(),   g.endG(),   g.endB(),   1,
      s.x, s.y, s.z, e.x, e.y, e.z, -t, g.startR(), g.startG(), g.startB(), 1,
      e.x, e.y, e.z, s.x, s.y, s.z, t,  g.endR(),   g.endG(),   g.endB(),   1,
  };
  const auto a = static_cast<std::size_t>(g.get_index());
  // Grows for a segment being added, whose index equals the list's size; a block already there is
  // overwritten in place, so the indices stay valid and only the vertex flag is raised.
  if (v.size() < a + BLOCK) v.resize(a + BLOCK, 0.0);
  std::copy(block, block + BLOCK, v.begin() + static_cast<long>(a));
  subSet.vertexBufferDirty = true;
  invalidateBounds();
}

void SegmentSet::removeSegmentByIndex(int index, bool dispose) {
  if (index < 0 || index >= _indexSegments || index >= static_cast<int>(_segments.size()) || !_segments[static_cast<std::size_t>(index)])
    return;
  const SegRef& ref = *_segments[static_cast<std::size_t>(index)];
  // A copy, because reOrderIndices erases the record while the batch number is still needed after
  // it.
  const int k = ref.subSetIndex;
  if (k < 0 || k >= static_cast<int>(_subSets.size()) || !_subSets[static_cast<std::size_t>(k)]) return;
  SubSet& s = *_subSets[static_cast<std::size_t>(k)];
  const SegmentPtr g = ref.segment;
  const std::size_t p = static_cast<std::size_t>(g->get_index()) / BLOCK;
  auto& indices = *s.indices;
  // Later quads move down by four vertices. Removing slot 1 of three turns the third quad's 8 to
  // 11 into 4 to 7, then erases index entries 6 to 11 and numbers 44 to 87. The removed quad's own
  // entries are lowered too, and wrap round for slot 0, but the erase discards them.
  for (std::size_t i = 6 * p; i < indices.size(); ++i) indices[i] -= 4;
  indices.erase(indices.begin() + static_cast<long>(6 * p), indices.begin() + static_cast<long>(6 * p + 6));
  auto& vertices = *s.vertices;
  vertices.erase(vertices.begin() + static_cast<long>(BLOCK * p), vertices.begin() + static_cast<long>(BLOCK * p + BLOCK));
  s.numVertices = static_cast<int>(vertices.size() / VERTEX_STRIDE);
  s.numIndices = static_cast<int>(indices.size());
  s.vertexBufferDirty = s.indexBufferDirty = true;
  --s.lineCount;
  if (dispose)
    g->dispose();
  else
    setFree(*g);
  bool subSetRemoved = false;
  // Batch 0 stays even when empty, so there is still a batch to append to. After the erase of a
  // later batch, s must not be used.
  if (s.lineCount == 0 && k > 0) {
    s.dispose();
    if (_activeSubSet == _subSets[static_cast<std::size_t>(k)]) _activeSubSet.reset();
    _subSets.erase(_subSets.begin() + k);
    subSetRemoved = true;
  }
  // Must run before the batch numbers shift, as it compares records with the old k. If batch k + 1
  // were renumbered first, its segments would wrongly lose 44 from their index.
  reOrderIndices(k, index);
  if (subSetRemoved) {
    --_subSetCount;
    for (const auto& r : _segments) {
      if (r->subSetIndex > k) {
        --r->subSetIndex;
        r->segment->set_subSetIndex(r->subSetIndex);
      }
    }
  }
  --_indexSegments;
  // Segments left in later batches are still drawn when the first one empties.
  _hasData = _indexSegments > 0;
  invalidateBounds();
}

// Later records all get a new key, but only those in the same batch had their block moved, so only
// their index drops by 44.
void SegmentSet::reOrderIndices(int subSetIndex, int index) {
  if (index < 0 || index >= static_cast<int>(_segments.size())) return;
  _segments.erase(_segments.begin() + index);
  for (std::size_t i = static_cast<std::size_t>(index); i < _segments.size(); ++i) {
    SegRef& r = rt::deref(_segments[i]);
    r.index = static_cast<int>(i);
    if (r.subSetIndex == subSetIndex) r.segment->set_index(r.segment->get_index() - static_cast<int>(BLOCK));
  }
}

// Computes the key without a search: the segments in earlier batches plus the slot. With 4468
// segments in batch 0, index 88 in batch 1 gives 4468 + 2 = 4470.
void SegmentSet::removeSegment(const SegmentPtr& segmentPtr, bool dispose) {
  const Segment& segment = rt::deref(segmentPtr);
  if (segment.get_index() == -1 || segment.get_segmentsBase() != this) return;
  int key = segment.get_index() / static_cast<int>(BLOCK);
  for (int s = 0; s < segment.get_subSetIndex() && s < static_cast<int>(_subSets.size()); ++s)
    key += _subSets[static_cast<std::size_t>(s)]->lineCount;
  removeSegmentByIndex(key, dispose);
}

// The segments are detached, not disposed, so they can be added again. The count is zeroed before
// addSubSet raises it to 1.
void SegmentSet::removeAllSegments() {
  for (const auto& ref : _segments) setFree(*ref->segment);
  for (const auto& s : _subSets) {
    SubSet& subSet = rt::deref(s);
    subSet.dispose();
    subSet.indices.reset();
  }
  _subSets.clear();
  _segments.clear();
  _subSetCount = 0;
  _activeSubSet.reset();
  _indexSegments = 0;
  addSubSet();
  _hasData = false;
  invalidateBounds();
}

SegmentSet::SegmentPtr SegmentSet::getSegment(int index) const {
  if (index >= _indexSegments) return nullptr;
  if (index < 0 || index >= static_cast<int>(_segments.size())) rt::throwNullReference();
  return rt::deref(_segments[static_cast<std::size_t>(index)]).segment;
}

// Setting the current material again leaves its owner entry alone; otherwise the old one is
// released before the new one is given this owner.
SegmentSet::MaterialPtr SegmentSet::set_material(const MaterialPtr& m) {
  if (m == _material) return m;
  if (_material) _material->removeOwner(this);
  _material = m;
  if (_material) _material->addOwner(this);
  return m;
}

const nme::geom::Matrix3DPtr& SegmentSet::getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>&) {
  return ObjectContainer3D::get_sceneTransform();
}

void SegmentSet::activateVertexBuffer(int index, const core::managers::Stage3DProxyPtr& proxyPtr) {
  _activeSubSet = index >= 0 && index < static_cast<int>(_subSets.size()) ? _subSets[static_cast<std::size_t>(index)] : nullptr;
  SubSet& s = rt::deref(_activeSubSet);
  // Taken before the early return, so that an empty batch reports zero triangles; 10 segments have
  // 60 indices and report 20.
  _numIndices = s.numIndices;
  // An empty batch has nothing to upload or bind: it draws no triangle.
  if (s.numVertices == 0) return;
  Stage3DProxy& proxy = rt::deref(proxyPtr);
  const auto& context = proxy.get_context3D();
  // The context is held weakly: once it is gone, lock() yields null, which differs from a live
  // context and forces a new buffer.
  if (s.vertexContext3D.lock() != context || s.vertexBufferDirty || !s.vertexBuffer) {
    if (s.vertexBuffer) Stage3DProxy::disposeVertexBuffer(std::exchange(s.vertexBuffer, nullptr));
    s.vertexBuffer = proxy.createVertexBuffer(s.numVertices, VERTEX_STRIDE);
    s.vertexBuffer->uploadFromVector(*s.vertices, 0, s.numVertices);
    s.vertexBufferDirty = false;
    s.vertexContext3D = context;
  }
  auto& c = rt::deref(context);
  // The offsets follow the block written by updateSegment: own end, opposite end, signed
  // thickness, then the colour with its trailing 1, 11 numbers in all.
  c.setVertexBufferAt(0, s.vertexBuffer, 0, Context3DVertexBufferFormat::FLOAT_3);
  c.setVertexBufferAt(1, s.vertexBuffer, 3, Context3DVertexBufferFormat::FLOAT_3);
  c.setVertexBufferAt(2, s.vertexBuffer, 6, Context3DVertexBufferFormat::FLOAT_1);
  c.setVertexBufferAt(3, s.vertexBuffer, 7, Context3DVertexBufferFormat::FLOAT_4);
}

// Needs activateVertexBuffer first, which chooses the batch. The indices have their own dirty
// flag, so a segment that only moved or changed colour refills the vertices and reuses this
// buffer.
nme::display3D::IndexBuffer3DPtr SegmentSet::getIndexBuffer(const core::managers::Stage3DProxyPtr& proxyPtr) {
  SubSet& s = rt::deref(_activeSubSet);
  Stage3DProxy& proxy = rt::deref(proxyPtr);
  const auto& context = proxy.get_context3D();
  if (s.indexBuffer && s.indexContext3D.lock() == context && !s.indexBufferDirty) return s.indexBuffer;
  if (s.indexBuffer) Stage3DProxy::disposeIndexBuffer(std::exchange(s.indexBuffer, nullptr));
  s.indexBuffer = proxy.createIndexBuffer(s.numIndices);
  s.indexBuffer->uploadFromVector(*s.indices, 0, s.numIndices);
  s.indexBufferDirty = false;
  s.indexContext3D = context;
  return s.indexBuffer;
}

// removeAllSegments leaves a fresh empty batch, hence the second clearing below. With the material
// reset, the destructor does not remove this owner again.
void SegmentSet::dispose() {
  ObjectContainer3D::dispose();
  removeAllSegments();
  _segments.clear();
  if (_material) _material->removeOwner(this);
  _material.reset();
  for (const auto& s : _subSets) s->dispose();
  _subSets.clear();
  _subSetCount = 0;
}

core::partition::EntityNodePtr SegmentSet::createEntityPartitionNode() {
  return std::make_shared<core::partition::RenderableNode>(this);
}

// The first three numbers of each vertex are enough: both ends of a segment come first in two of
// its vertices.
void SegmentSet::updateBounds() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
  for (const auto& s : _subSets) {
    const auto& v = rt::deref(rt::deref(s).vertices);
    for (std::size_t i = 0; i + 2 < v.size(); i += VERTEX_STRIDE) {
      for (std::size_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], v[i + k]);
        hi[k] = std::max(hi[k], v[i + k]);
      }
    }
  }
  // Still infinite means no vertex was seen: an empty set gets a unit cube around its origin.
  if (lo[0] == inf) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = -0.5;
      hi[k] = 0.5;
    }
  }
  _bounds->fromExtremes(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  _boundsInvalid = false;
}

namespace {
SegmentSet& setOf(rt::Object* o) { return *static_cast<SegmentSet*>(o); }
}  // namespace

QN_REGISTER_CLASS(SegmentSet, "q3d.entities.SegmentSet", Entity) {
  c.ctor<>();
  c.field("LIMIT", &SegmentSet::LIMIT);
  c.method("addSubSet", &SegmentSet::addSubSet);
  c.method("addSegment", &SegmentSet::addSegment);
  c.method("updateSegment", &SegmentSet::updateSegment);
  c.method("removeSegmentByIndex", &SegmentSet::removeSegmentByIndex);
  c.method("removeSegment", &SegmentSet::removeSegment);
  c.method("removeAllSegments", &SegmentSet::removeAllSegments);
  c.method("reOrderIndices", &SegmentSet::reOrderIndices);
  c.method("getSegment", &SegmentSet::getSegment);
  c.method("activateVertexBuffer", &SegmentSet::activateVertexBuffer);
  c.method("getIndexBuffer", &SegmentSet::getIndexBuffer);
  c.prop("segmentCount", &SegmentSet::get_segmentCount);
  c.prop("subSetCount", &SegmentSet::get_subSetCount);
  c.prop("hasData", &SegmentSet::get_hasData);
  c.prop("material", &SegmentSet::get_material, &SegmentSet::set_material);
  c.prop("animator", &SegmentSet::get_animator);
  c.prop("castsShadows", &SegmentSet::get_castsShadows);
  // Stored for the children, read as false: segments are never picked.
  c.prop("mouseEnabled", &SegmentSet::get_mouseEnabled, &containers::ObjectContainer3D::set_mouseEnabled);
  c.prop("numTriangles", &SegmentSet::get_numTriangles);
  c.prop("numVertices", &SegmentSet::get_numVertices);
  c.prop("vertexStride", &SegmentSet::get_vertexStride);
  c.prop("vertexOffset", &SegmentSet::get_vertexOffset);
  c.prop("vertexNormalOffset", &SegmentSet::get_vertexNormalOffset);
  c.prop("vertexTangentOffset", &SegmentSet::get_vertexTangentOffset);
  c.propFn("sourceEntity", [](rt::Object* o) { return setOf(o).self(); });
  c.propFn("uvTransform", [](rt::Object*) { return rt::Dynamic(); });
  c.propFn("uvTransform2", [](rt::Object*) { return rt::Dynamic(); });
  // These read as null, as the class's own getters do: the numbers are held by the batches.
  for (const char* none : {"vertexData", "indexData", "UVData", "vertexNormalData", "vertexTangentData"})
    c.propFn(none, [](rt::Object*) { return rt::Dynamic(); });
  c.method("activateSecondaryUVBuffer", &SegmentSet::activateSecondaryUVBuffer);
  c.method("activateUVBuffer", &SegmentSet::activateUVBuffer);
  c.method("activateVertexNormalBuffer", &SegmentSet::activateVertexNormalBuffer);
  c.method("activateVertexTangentBuffer", &SegmentSet::activateVertexTangentBuffer);
  c.method("getRenderSceneTransform", &SegmentSet::getRenderSceneTransform);
}

}  // namespace q3d::entities
