/*
 * Keeps a cached matrix from scene space to the projector's clip space and rebuilds it lazily. Two
 * paths mark it stale: the scene graph through invalidateSceneTransform(), and the lens through
 * its MATRIX_CHANGED event. The next get_viewProjection() then recomputes it once, however many
 * changes came before. Aspect ratio and field of view are stored in the lens alone, so their
 * setters rely on that event to reach the cache.
 */
#include "q3d/entities/TextureProjector.h"

#include "q3d/cameras/lenses/PerspectiveLens.h"
#include "q3d/events/LensEvent.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"

namespace q3d::entities {

TextureProjector::TextureProjector(const TexturePtr& texture)
    : _viewProjection(std::make_shared<nme::geom::Matrix3D>()) {
  _sceneHooks = true;  // a move of any ancestor must reach the cached matrix
  _lens = std::make_shared<cameras::lenses::PerspectiveLens>();
  _lensListener = EventDispatcher::makeListener([this](events::LensEvent&) { _viewProjectionInvalid = true; });
  listenTo(_lens);
  _texture = texture;
  const auto& t = rt::deref(texture);
  // Casting first keeps the division in floating point: a 512 by 1024 texture gives 0.5, where
  // whole numbers would give 0. The texture must not be null here, as its size is read at once.
  _lens->set_aspectRatio(static_cast<double>(t.get_width()) / static_cast<double>(t.get_height()));
  set_rotationX(-90);
}

// The listener captures a raw this, and the lens is shared and may outlive the projector, so the
// listener has to come off first.
TextureProjector::~TextureProjector() { listenTo(nullptr); }

// Moves the one listener from the old lens to the new one; null only detaches. _listenedLens
// records where it was added, so removal does not depend on _lens.
void TextureProjector::listenTo(const LensPtr& lens) {
  if (_listenedLens) _listenedLens->removeEventListener(events::LensEvent::MATRIX_CHANGED, _lensListener);
  _listenedLens = lens;
  if (lens) lens->addEventListener(events::LensEvent::MATRIX_CHANGED, _lensListener, false, 0, true);
}

double TextureProjector::get_aspectRatio() const { return rt::deref(_lens).get_aspectRatio(); }

double TextureProjector::set_aspectRatio(double value) {
  rt::deref(_lens).set_aspectRatio(value);
  return value;
}

double TextureProjector::get_fieldOfView() const { return rt::deref(_lens).get_fieldOfView(); }

double TextureProjector::set_fieldOfView(double value) {
  rt::deref(_lens).set_fieldOfView(value);
  return value;
}

// Swaps the texture only: the aspect ratio stays as it is, since the constructor alone derives it
// from a texture.
TextureProjector::TexturePtr TextureProjector::set_texture(const TexturePtr& value) {
  if (value != _texture) _texture = value;
  return value;
}

const nme::geom::Matrix3DPtr& TextureProjector::get_viewProjection() {
  if (_viewProjectionInvalid) {
    // Order matters: the inverse scene transform takes a scene point into the projector's space,
    // then the appended lens matrix takes it to clip space. Writing in place keeps the matrix
    // object the same for holders of the pointer.
    _viewProjection->copyFrom(get_inverseSceneTransform());
    _viewProjection->append(rt::deref(_lens).get_matrix());
    _viewProjectionInvalid = false;
  }
  return _viewProjection;
}

void TextureProjector::invalidateSceneTransform() {
  ObjectContainer3D::invalidateSceneTransform();
  _viewProjectionInvalid = true;
}

// Does the same as the lens listener and ignores its argument; it is bound by name below.
void TextureProjector::onInvalidateLensMatrix(const rt::Dynamic&) { _viewProjectionInvalid = true; }

QN_REGISTER_CLASS(TextureProjector, "q3d.entities.TextureProjector", containers::ObjectContainer3D) {
  using T = TextureProjector;
  c.ctor<T::TexturePtr>();
  c.prop("aspectRatio", &T::get_aspectRatio, &T::set_aspectRatio);
  c.prop("fieldOfView", &T::get_fieldOfView, &T::set_fieldOfView);
  c.prop("texture", &T::get_texture, &T::set_texture);
  c.prop("viewProjection", &T::get_viewProjection);
  c.field("_lens", &T::_lens, rt::notNull);
  c.field("_viewProjectionInvalid", &T::_viewProjectionInvalid);
  c.field("_viewProjection", &T::_viewProjection, rt::notNull);
  c.field("_texture", &T::_texture);
  c.method("onInvalidateLensMatrix", &T::onInvalidateLensMatrix);
}

}  // namespace q3d::entities
