/*
 * Registers a camera type that reports no support, lists no names and returns null from getCamera
 * whatever name is asked for.
 */
#include "nme/media/Camera.h"

#include "rt/Bind.h"

namespace nme::media {

std::shared_ptr<Camera> Camera::getCamera(const std::optional<std::string>&) { return nullptr; }

QN_REGISTER_CLASS(Camera, "nme.media.Camera", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticProp("isSupported", &Camera::get_isSupported);
  c.staticProp("names", &Camera::get_names);
  c.staticMethod("getCamera", &Camera::getCamera);
}

}  // namespace nme::media
