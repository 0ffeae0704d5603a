/*
 * Draws a texture as a quad straight in clip space, with no camera or matrix. render() compares
 * the current context with the one in _builtFor and, when they differ, drops the old program and
 * buffers and has initBuffers() make new ones. The shaders come from getVertexCode() and
 * getFragmentCode(), and the latter needs the texture, so render() checks for one before it
 * builds.
 */
#include "q3d/core/render/BackgroundImageRenderer.h"

#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "q3d/Q3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/textures/Texture2DBase.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::core::render {

using nme::display3D::Context3DProgramType;
using nme::display3D::Context3DTextureFormat;
using nme::display3D::Context3DVertexBufferFormat;

BackgroundImageRenderer::BackgroundImageRenderer(const managers::Stage3DProxyPtr& stage3DProxy) {
  set_stage3DProxy(stage3DProxy);
}

BackgroundImageRenderer::~BackgroundImageRenderer() { removeBuffers(); }

managers::Stage3DProxyPtr BackgroundImageRenderer::set_stage3DProxy(const managers::Stage3DProxyPtr& value) {
  // Setting the same proxy again must not throw away buffers that are still good.
  if (value == _stage3DProxy) return value;
  _stage3DProxy = value;
  removeBuffers();
  return value;
}

void BackgroundImageRenderer::removeBuffers() {
  // The vertex buffer stands for the whole set, because initBuffers() makes it first: without it
  // there is no program or index buffer to free.
  if (!_vertexBuffer) return;
  managers::Stage3DProxy::disposeVertexBuffer(_vertexBuffer);
  _vertexBuffer = nullptr;
  if (_program3d) _program3d->dispose();
  _program3d = nullptr;
  if (_indexBuffer) managers::Stage3DProxy::disposeIndexBuffer(_indexBuffer);
  _indexBuffer = nullptr;
}

// The positions are already in clip space, so they pass through unchanged; the texture coordinates
// go on to the fragment stage.
std::string BackgroundImageRenderer::getVertexCode() const { return "mov op, va0\nmov v0, va1"; }

std::string BackgroundImageRenderer::getFragmentCode() const {
  const auto format = rt::deref(_texture).get_format();
  // A compressed texture has to be named as such in the sampler flags; other formats add nothing.
  const char* flag = format == Context3DTextureFormat::COMPRESSED_ALPHA ? "dxt5,"
                     : format == Context3DTextureFormat::COMPRESSED   ? "dxt1,"
                                                                      : "";
  return std::string("tex ft0, v0, fs0 <2d, ") + flag + "linear>\t\nmov oc, ft0";
}

void BackgroundImageRenderer::initBuffers(const nme::display3D::Context3DPtr& context) {
  auto& proxy = rt::deref(_stage3DProxy);
  _vertexBuffer = proxy.createVertexBuffer(4, 4);
  _program3d = rt::deref(context).createProgram();
  _indexBuffer = proxy.createIndexBuffer(6);
  // Two triangles, 2-1-0 and 3-2-0, share the diagonal between corners 0 and 2.
  _indexBuffer->uploadFromVector({2, 1, 0, 3, 2, 0}, 0, 6);
  const bool high = Q3D::GL_ES_FRAGMENT_PRECISION_HIGH;
  using nme::display3D::shaders::AGLSLShaderUtils;
  auto vertex = AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, getVertexCode(), high);
  auto fragment = AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, getFragmentCode(), high);
  _program3d->upload(vertex, fragment);
  // Without a scissor the quad covers all of clip space, from -1 to 1 on both axes, starting at
  // the top left.
  double x = -1, y = 1, w = 2, h = 2;
  if (const auto& s = proxy.get_scissorRect()) {
    const nme::geom::Rectangle& vp = *proxy.get_viewPort();
    // Maps the scissor from pixels to clip space. In an 800 by 600 viewport a scissor at (200,
    // 150) of 400 by 300 gives x = -0.5, y = 0.5, w = 1 and h = 1. The sign of y flips because
    // pixels count downwards.
    x = (s->x * 2 - vp.width) / vp.width;
    y = -(s->y * 2 - vp.height) / vp.height;
    w = 2 / (vp.width / s->width);
    h = 2 / (vp.height / s->height);
  }
  // Each corner holds x, y, u, v, from the bottom left round to the top left. The bottom corners
  // take v = 1, so the image's first row is at the top.
  _vertexBuffer->uploadFromVector({x, y - h, 0, 1, x + w, y - h, 1, 1, x + w, y, 1, 0, x, y, 0, 0}, 0, 4);
  // Recorded last, so a build that throws is tried again at the next render. The weak reference
  // does not keep the context alive.
  _builtFor = context;
}

void BackgroundImageRenderer::render() {
  if (!_stage3DProxy || !_texture) return;
  const auto& context = _stage3DProxy->get_context3D();
  if (!context) return;
  if (_builtFor.lock() != context) {
    removeBuffers();
    initBuffers(context);
  }
  // The quad is drawn whatever the last pass of the previous frame left.
  context->setCulling(nme::display3D::Context3DTriangleFace::NONE);
  // The image replaces what is in the target instead of blending with it.
  context->setBlendFactors(nme::display3D::Context3DBlendFactor::ONE, nme::display3D::Context3DBlendFactor::ZERO);
  context->setProgram(_program3d);
  context->setTextureAt(0, _texture->getTextureForStage3D(_stage3DProxy));
  context->setVertexBufferAt(0, _vertexBuffer, 0, Context3DVertexBufferFormat::FLOAT_2);
  // The texture coordinates start two floats into each vertex, after x and y.
  context->setVertexBufferAt(1, _vertexBuffer, 2, Context3DVertexBufferFormat::FLOAT_2);
  _stage3DProxy->drawTriangles(_indexBuffer, 0, 2);
  // Both streams and the texture are unbound so that the next draw does not inherit them.
  context->setVertexBufferAt(0, nullptr);
  context->setVertexBufferAt(1, nullptr);
  context->setTextureAt(0, nullptr);
}

QN_REGISTER_CLASS(BackgroundImageRenderer, "q3d.core.render.BackgroundImageRenderer", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = BackgroundImageRenderer;
  c.ctor<managers::Stage3DProxyPtr>(rt::declared);
  c.prop("stage3DProxy", &T::get_stage3DProxy, &T::set_stage3DProxy);
  c.prop("texture", &T::get_texture, &T::set_texture);
  c.field("_context", &T::_context);
  c.method("removeBuffers", &T::removeBuffers);
  c.method("getVertexCode", &T::getVertexCode);
  c.method("getFragmentCode", &T::getFragmentCode);
  c.method("initBuffers", &T::initBuffers);
  c.method("render", &T::render);
  c.method("dispose", &T::dispose);
  c.prop("_stage3DProxy", [](const BackgroundImageRenderer* o) -> const auto& { return o->_stage3DProxy; });
}

}  // namespace q3d::core::render
