/*
 * Keeps a cache of GPU textures, one slot per Stage3D index, and refills it on demand.
 * getTextureForStage3D drives the subclass hooks createTexture and uploadContent, while the
 * invalidate methods only change slot state and leave the work to the next request. _textures and
 * _dirty are parallel lists and must have equal length whenever a slot is indexed.
 */
#include "q3d/textures/TextureProxyBase.h"

#include <algorithm>

#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/errors/AbstractMethodError.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::textures {

TextureProxyBase::TextureProxyBase() : NamedAssetBase("null") {
  _textures.assign(SLOTS, nullptr);
  _dirty.assign(SLOTS, SlotState{});
}

TextureProxyBase::~TextureProxyBase() = default;

int TextureProxyBase::set_width(int value) {
  if (value != _width) _width = value;
  return value;
}

int TextureProxyBase::set_height(int value) {
  if (value != _height) _height = value;
  return value;
}

TextureProxyBase::TextureBasePtr TextureProxyBase::getTextureForStage3D(
    const std::shared_ptr<core::managers::Stage3DProxy>& stage3DProxy) {
  const int index = rt::deref(stage3DProxy).get_stage3DIndex();
  if (index < 0) throw rt::Error("Invalid Stage3D index " + std::to_string(index));
  const auto i = static_cast<std::size_t>(index);
  ensureSlots(i + 1);
  const Context3DPtr& context = stage3DProxy->get_context3D();
  SlotState& state = _dirty[i];
  TextureBasePtr& tex = _textures[i];
  // A null context never matches; otherwise it would equal an expired weak pointer. Since the slot
  // holds its context weakly, a new context at a reused address is not mistaken for the old one.
  const bool sameContext = context && tex && state.context.lock() == context;
  if (sameContext && state.uploaded) return tex;
  if (tex && !sameContext) {
    // The slot's context is gone or replaced: its texture goes with it.
    tex->dispose();
    tex = nullptr;
  }
  if (!tex) {
    // The slot is written only after creation succeeds, so a throwing createTexture leaves it
    // empty.
    TextureBasePtr made = createTexture(context);
    _textures[i] = made;
    state.context = context;
  }
  // Stays false until the upload has returned: if uploadContent throws, the next request fills the
  // same texture again instead of returning it half filled.
  state.uploaded = false;
  TextureBasePtr result = _textures[i];
  uploadContent(result);
  _dirty[i].uploaded = true;
  return result;
}

void TextureProxyBase::setSize(int width, int height) {
  // Compared before the new sides are stored; an equal size keeps every texture.
  if (width != _width || height != _height) invalidateSize();
  _width = width;
  _height = height;
}

void TextureProxyBase::ensureSlots(std::size_t count) {
  // The texture list may have been written by name: both lists keep one length.
  count = std::max({count, _textures.size(), _dirty.size(), static_cast<std::size_t>(SLOTS)});
  _textures.resize(count);
  _dirty.resize(count);
}

void TextureProxyBase::invalidateContent() {
  ensureSlots(SLOTS);
  // Texture and context stay in the slot, so the next request uploads into the existing texture.
  for (auto& state : _dirty) state.uploaded = false;
}

void TextureProxyBase::invalidateSize() {
  ensureSlots(SLOTS);
  for (std::size_t i = 0; i < _textures.size(); ++i) {
    if (_textures[i]) _textures[i]->dispose();
    _textures[i] = nullptr;
    // Clears the context together with the texture, so the slot is as good as new.
    _dirty[i] = SlotState{};
  }
}

void TextureProxyBase::dispose() { invalidateSize(); }

TextureProxyBase::Context3DPtr TextureProxyBase::dirtyContext(int slot) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= _dirty.size()) return nullptr;
  const SlotState& state = _dirty[static_cast<std::size_t>(slot)];
  // Also null when the context itself no longer exists.
  return state.uploaded ? state.context.lock() : nullptr;
}

void TextureProxyBase::uploadContent(const TextureBasePtr&) { errors::AbstractMethodError::raise(); }

TextureProxyBase::TextureBasePtr TextureProxyBase::createTexture(const Context3DPtr&) {
  errors::AbstractMethodError::raise();
}

QN_REGISTER_CLASS(TextureProxyBase, "q3d.textures.TextureProxyBase", library::assets::NamedAssetBase) {
  using T = TextureProxyBase;
  c.field("_format", &T::_format);
  c.field("_hasMipmaps", &T::_hasMipmaps);
  c.field("_textures", &T::_textures);
  c.field("_width", &T::_width);
  c.field("_height", &T::_height);
  // By name, _dirty reads as a list of contexts, one per texture slot, with null where the slot
  // needs work.
  c.propFn("_dirty", [](rt::Object* o) {
    auto* t = static_cast<T*>(o);
    std::vector<T::Context3DPtr> contexts;
    for (int i = 0; i < static_cast<int>(t->_textures.size()); ++i) contexts.push_back(t->dirtyContext(i));
    return rt::Conv<std::vector<T::Context3DPtr>>::to(contexts);
  });
  c.prop("hasMipMaps", &T::get_hasMipMaps);
  c.prop("format", &T::get_format);
  c.prop("assetType", &T::get_assetType);
  c.prop("width", &T::get_width, &T::set_width);
  c.prop("height", &T::get_height, &T::set_height);
  c.method("set_width", &T::set_width);
  c.method("set_height", &T::set_height);
  c.method("getTextureForStage3D", &T::getTextureForStage3D);
  c.method("uploadContent", &T::uploadContent);
  c.method("createTexture", &T::createTexture);
  c.method("setSize", &T::setSize);
  c.method("invalidateContent", &T::invalidateContent);
  c.method("invalidateSize", &T::invalidateSize);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::textures
