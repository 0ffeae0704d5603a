/*
 * Draws each renderable into its own depth texture from the light's side and keeps texture and
 * projection in a map keyed by the renderable's address. activate first drops invalidated or
 * orphaned entries and loads the offset shared by the draws; render then finds or makes the entry,
 * switches the render target and draws. getDepthMap and getProjection look up the same entries
 * without creating any. As an address can be reused, entries also watch the renderable's lifetime.
 */
#include "q3d/materials/passes/SingleObjectDepthPass.h"

#include "q3d/core/base/IRenderable.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/lights/LightBase.h"
#include "q3d/materials/lightpickers/LightPickerBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::materials::passes {

using nme::display3D::Context3DProgramType;

SingleObjectDepthPass::SingleObjectDepthPass(int textureSize, double polyOffset)
    : MaterialPassBase(true),
      _polyOffset{polyOffset, 0, 0, 0},
      _enc{1, 255, 65025, 16581375, 1.0 / 255, 1.0 / 255, 1.0 / 255, 0},
      _textureSize(textureSize) {
  _numUsedStreams = 2;
  _numUsedVertexConstants = 7;
  // The vertex program never reads va0 or va1 itself: it expects position in vt0 and normal in
  // vt1, so these names must match its text and the streams bound in render.
  _animatableAttributes = {"va0", "va1"};
  _animationTargetRegisters = {"vt0", "vt1"};
}

SingleObjectDepthPass::~SingleObjectDepthPass() { disposeTextures(); }

const SingleObjectDepthPass::Entry* SingleObjectDepthPass::find(core::base::IRenderable* renderable) const {
  auto it = _entries.find(renderable);
  // An expired owner means the entry belonged to an earlier renderable at this address, so its map
  // must not be handed out.
  if (it == _entries.end() || (it->second.owned && it->second.owner.expired())) return nullptr;
  return &it->second;
}

SingleObjectDepthPass::Entry& SingleObjectDepthPass::entryFor(core::base::IRenderable* renderable) {
  Entry& e = _entries[renderable];
  auto* object = dynamic_cast<rt::Object*>(renderable);
  if (e.owned && e.owner.expired()) e = Entry{};  // a new renderable at the address of a gone one
  // A null projection marks an entry just created or just reset. A renderable that is no
  // rt::Object cannot be watched, so its entry stays until disposeTextures clears the map.
  if (!e.projection) {
    e.owned = object != nullptr;
    if (object) e.owner = object->weak_from_this();
    e.projection = std::make_shared<nme::geom::Matrix3D>();
  }
  return e;
}

void SingleObjectDepthPass::pruneGone() {
  for (auto it = _entries.begin(); it != _entries.end();) {
    if (it->second.owned && it->second.owner.expired()) {
      for (auto& map : it->second.maps)
        if (map.texture) map.texture->dispose();
      // erase returns the next iterator, so only the other branch advances.
      it = _entries.erase(it);
    } else {
      ++it;
    }
  }
}

nme::display3D::textures::TexturePtr SingleObjectDepthPass::getDepthMap(core::base::IRenderable* renderable,
                                                                        const Stage3DProxyPtr& stage3DProxy) const {
  const Entry* e = find(renderable);
  const auto slot = static_cast<std::size_t>(rt::deref(stage3DProxy).get_stage3DIndex());
  // The list grows only as far as the highest slot drawn, so a slot beyond it has no map yet.
  if (!e || slot >= e->maps.size()) return nullptr;
  return e->maps[slot].texture;
}

nme::geom::Matrix3DPtr SingleObjectDepthPass::getProjection(core::base::IRenderable* renderable) const {
  const Entry* e = find(renderable);
  return e ? e->projection : nullptr;
}

// Textures are disposed explicitly because a caller of getDepthMap may still share the pointer.
// The map is empty afterwards, so the destructor can run this again after dispose.
void SingleObjectDepthPass::disposeTextures() {
  for (auto& [renderable, e] : _entries)
    for (auto& map : e.maps)
      if (map.texture) map.texture->dispose();
  _entries.clear();
}

void SingleObjectDepthPass::updateProjectionTextures() {
  disposeTextures();
  _projectionTexturesInvalid = false;
}

void SingleObjectDepthPass::dispose() {
  disposeTextures();
  MaterialPassBase::dispose();
}

// The offset is applied in the object's own units, before the light's projection. The w is copied
// back because the sum alters it too: with both w at 1 and an offset of 15 it would be 16.
std::string SingleObjectDepthPass::getVertexCode() {
  // Pushed out along the normal, so that the object does not shade itself.
  return "mul vt7, vt1, vc4.x\t\n"
         "add vt7, vt7, vt0\t\t\n"
         "mov vt7.w, vt0.w\t\t\n"
         "m44 vt2, vt7, vc0\t\t\n"
         "mov op, vt2\t\t\t\n"
         "div v0, vt2, vt2.w \n";
}

std::string SingleObjectDepthPass::getFragmentCode(const std::string&) {
  return "mul ft0, fc0, v0.z     \n"
         "frc ft0, ft0           \n"
         "mul ft1, ft0.yzww, fc1 \n"
         "sub ft0, ft0, ft1      \n"
         "mov oc, ft0            \n";
}

void SingleObjectDepthPass::activate(const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr& camera) {
  // The flag starts out true, and setting it later delays the disposal until here, before the pass
  // draws again.
  if (_projectionTexturesInvalid) updateProjectionTextures();
  pruneGone();
  MaterialPassBase::activate(stage3DProxy, camera);
  rt::deref(stage3DProxy->get_context3D()).setProgramConstantsFromVector(Context3DProgramType::VERTEX, 4, _polyOffset, 1);
}

void SingleObjectDepthPass::render(core::base::IRenderable* renderable, const Stage3DProxyPtr& stage3DProxy, const Camera3DPtr&,
                                   const nme::geom::Matrix3DPtr&) {
  auto& r = rt::deref(renderable);
  const auto& contextPtr = rt::deref(stage3DProxy).get_context3D();
  auto& context = rt::deref(contextPtr);
  // Without a light there is nothing to see the object from.
  if (!_lightPicker || _lightPicker->get_allPickedLights().empty()) return;
  auto& light = rt::deref(_lightPicker->get_allPickedLights().front().get());
  Entry& e = entryFor(renderable);
  // The entry's own matrix is passed in, the one getProjection returns later.
  const auto& projection = light.getObjectProjectionMatrix(renderable, e.projection);

  const auto slot = static_cast<std::size_t>(stage3DProxy->get_stage3DIndex());
  // A first draw in slot 2 makes three elements, the first two without a texture.
  if (e.maps.size() <= slot) e.maps.resize(slot + 1);
  DepthMap& map = e.maps[slot];
  // A texture belongs to the context that made it. If that context is gone, lock gives null, which
  // differs from the current one, and the map is made anew.
  if (!map.texture || map.context.lock() != contextPtr) {
    if (map.texture) map.texture->dispose();
    map.texture = context.createTexture(_textureSize, _textureSize, nme::display3D::Context3DTextureFormat::BGRA, true);
    map.context = contextPtr;
  }
  stage3DProxy->setRenderTarget(map.texture, true);
  // Clears the target just set, so it must follow setRenderTarget. White leaves uncovered texels
  // at the far end of the depth range.
  context.clear(1, 1, 1);
  context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, projection, true);
  // Two registers: the eight values fill fc0 with the multipliers and fc1 with the 1/255 factors.
  context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _enc, 2);
  r.activateVertexBuffer(0, stage3DProxy);
  r.activateVertexNormalBuffer(1, stage3DProxy);
  stage3DProxy->drawTriangles(r.getIndexBuffer(stage3DProxy), 0, r.get_numTriangles());
}

QN_REGISTER_CLASS(SingleObjectDepthPass, "q3d.materials.passes.SingleObjectDepthPass", MaterialPassBase) {
  using P = SingleObjectDepthPass;
  c.ctor<int, double>(P::DEFAULT_TEXTURE_SIZE, P::DEFAULT_POLY_OFFSET);
  c.field("_polyOffset", &P::_polyOffset);
  c.field("_enc", &P::_enc);
  c.field("_projectionTexturesInvalid", &P::_projectionTexturesInvalid);
  c.prop("textureSize", &P::get_textureSize);
  c.method("updateProjectionTextures", &P::updateProjectionTextures);
  c.method("getDepthMap", &SingleObjectDepthPass::getDepthMap);
  c.method("getProjection", &SingleObjectDepthPass::getProjection);
}

}  // namespace q3d::materials::passes
