/*
 * Hands out one render texture per eye and draws both through a full-screen quad with the method's
 * fragment program. Textures and program are built on demand behind invalid flags, which a resize,
 * a new method or dispose raises. In a frame the eye textures must be fetched and drawn into
 * before render, which binds them as they are. The buffer manager, found through the proxy on
 * first need, supplies the sizes and the quad.
 */
#include "q3d/stereo/StereoRenderer.h"

#include "nme/display3D/Context3D.h"
#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "nme/events/Event.h"
#include "q3d/Q3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::stereo {

using nme::display3D::Context3DProgramType;
using nme::display3D::Context3DVertexBufferFormat;
using nme::display3D::shaders::AGLSLShaderUtils;

StereoRenderer::StereoRenderer(const MethodPtr& renderMethod)
    : _method(renderMethod ? renderMethod : std::make_shared<methods::InterleavedStereoRenderMethod>()) {}

StereoRenderer::~StereoRenderer() { dispose(); }

// The old program stays allocated until getProgram3D next runs and replaces it. The eye textures
// do not depend on the method and are kept.
StereoRenderer::MethodPtr StereoRenderer::set_renderMethod(const MethodPtr& value) {
  _method = value;
  _program3DInvalid = true;
  return value;
}

void StereoRenderer::setupRTTManager(const ProxyPtr& stage3DProxy) {
  _rttManager = core::managers::RTTBufferManager::getInstance(stage3DProxy);
  // The listener captures a bare this, so it must be removed before the renderer goes away. It is
  // kept in a member so that dispose can remove the very same one.
  _resizeListener = nme::events::EventDispatcher::makeListener(
      [this](nme::events::Event&) { onRttBufferManagerResize(rt::Dynamic()); });
  _rttManager->addEventListener(nme::events::Event::RESIZE, _resizeListener);
}

// Raises flags only: the textures are replaced when the eyes are next fetched, and the method
// reads its sizes again on its next activate.
void StereoRenderer::onRttBufferManagerResize(const rt::Dynamic&) {
  _leftTextureInvalid = true;
  _rightTextureInvalid = true;
  rt::deref(_method).invalidateTextureSize();
}

StereoRenderer::TexturePtr StereoRenderer::eyeTexture(const ProxyPtr& stage3DProxy, TexturePtr& texture,
                                                      bool& invalid) {
  if (!invalid) return texture;
  if (!_rttManager) setupRTTManager(stage3DProxy);
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  // The new texture is made before the old one is disposed, so if creation throws, the old texture
  // and the raised flag are both still in place. The final true marks it for use as a render
  // target.
  auto fresh = context.createTexture(_rttManager->get_textureWidth(), _rttManager->get_textureHeight(),
                                     nme::display3D::Context3DTextureFormat::BGRA, true);
  if (texture) texture->dispose();
  texture = std::move(fresh);
  invalid = false;
  return texture;
}

StereoRenderer::TexturePtr StereoRenderer::getLeftInputTexture(const ProxyPtr& stage3DProxy) {
  return eyeTexture(stage3DProxy, _leftTexture, _leftTextureInvalid);
}

StereoRenderer::TexturePtr StereoRenderer::getRightInputTexture(const ProxyPtr& stage3DProxy) {
  return eyeTexture(stage3DProxy, _rightTexture, _rightTextureInvalid);
}

nme::display3D::Program3DPtr StereoRenderer::getProgram3D(const ProxyPtr& stage3DProxy) {
  if (!_program3DInvalid) return _program3D;
  // Passes the quad's position on in v0 and its texture coordinate in v1, the two varyings the
  // methods' fragment programs read.
  const std::string vertexCode = "mov op, va0\nmov v0, va0\nmov v1, va1\n";
  // Fetched before the old program is disposed, so a method that raises here leaves that program
  // intact.
  const std::string fragmentCode = rt::deref(_method).getFragmentCode();
  auto& context = rt::deref(rt::deref(stage3DProxy).get_context3D());
  if (_program3D) _program3D->dispose();
  _program3D = context.createProgram();
  const bool high = Q3D::GL_ES_FRAGMENT_PRECISION_HIGH;
  _program3D->upload(AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, vertexCode, high),
                     AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, fragmentCode, high));
  // Lowered only after the upload: if that throws, the next call disposes the half-made program
  // and starts again.
  _program3DInvalid = false;
  return _program3D;
}

void StereoRenderer::render(const ProxyPtr& stage3DProxy) {
  if (!_rttManager) setupRTTManager(stage3DProxy);
  auto& proxy = rt::deref(stage3DProxy);
  proxy.set_scissorRect(nullptr);
  // A null target selects the back buffer. The eye passes before this one left a texture as the
  // target.
  proxy.setRenderTarget(nullptr);
  auto& context = rt::deref(proxy.get_context3D());
  const auto& quad = _rttManager->get_renderToScreenVertexBuffer();
  const auto& indexBuffer = _rttManager->get_indexBuffer();
  context.setProgram(getProgram3D(stage3DProxy));
  _method->activate(stage3DProxy);
  // Position and texture coordinate share one buffer: two floats from offset 0 and two from offset
  // 2.
  context.setVertexBufferAt(0, quad, 0, Context3DVertexBufferFormat::FLOAT_2);
  context.setVertexBufferAt(1, quad, 2, Context3DVertexBufferFormat::FLOAT_2);
  context.setTextureAt(0, _leftTexture);
  context.setTextureAt(1, _rightTexture);
  // Stage3D wants a clear before the first draw of a frame on the back buffer.
  context.clear(0, 0, 0, 1);
  // Two triangles make the quad.
  proxy.drawTriangles(indexBuffer, 0, 2);
  _method->deactivate(stage3DProxy);
  // Unbinds both eye textures so that neither is still a sampler input when the next frame renders
  // into it.
  context.setTextureAt(0, nullptr);
  context.setTextureAt(1, nullptr);
  context.setVertexBufferAt(0, nullptr, 0);
  context.setVertexBufferAt(1, nullptr, 2);
}

// Can run more than once, as when the destructor follows an explicit call: released pointers are
// nulled and skipped. With all flags raised, a later use builds everything anew, including the
// resize listener.
void StereoRenderer::dispose() {
  if (_rttManager) _rttManager->removeEventListener(nme::events::Event::RESIZE, _resizeListener);
  _rttManager = nullptr;
  for (auto* texture : {&_leftTexture, &_rightTexture})
    if (*texture) {
      (*texture)->dispose();
      *texture = nullptr;
    }
  if (_program3D) _program3D->dispose();
  _program3D = nullptr;
  _leftTextureInvalid = _rightTextureInvalid = _program3DInvalid = true;
}

QN_REGISTER_CLASS(StereoRenderer, "q3d.stereo.StereoRenderer", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = StereoRenderer;
  c.ctor<T::MethodPtr>(rt::declared);
  c.prop("renderMethod", &T::get_renderMethod, &T::set_renderMethod);
  c.field("_method", &T::_method, rt::notNull);
  c.field("_rttManager", &T::_rttManager, rt::notNull);
  c.field("_leftTexture", &T::_leftTexture);
  c.field("_rightTexture", &T::_rightTexture);
  c.field("_program3D", &T::_program3D, rt::notNull);
  c.field("_program3DInvalid", &T::_program3DInvalid);
  c.field("_leftTextureInvalid", &T::_leftTextureInvalid);
  c.field("_rightTextureInvalid", &T::_rightTextureInvalid);
  c.method("getLeftInputTexture", &T::getLeftInputTexture);
  c.method("getRightInputTexture", &T::getRightInputTexture);
  c.method("render", &T::render);
  c.method("setupRTTManager", &T::setupRTTManager);
  c.method("getProgram3D", &T::getProgram3D);
  c.method("onRttBufferManagerResize", &T::onRttBufferManagerResize);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::stereo
