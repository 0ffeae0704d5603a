#pragma once

#include <memory>
#include <vector>

#include "q3d/filters/tasks/Filter3DTaskBase.h"

namespace q3d::filters {

// A post filter: an ordered list of full-screen steps. The view's filter
// renderer renders into the first step's input and points the last step at
// the next filter's input, or at the screen.
class Filter3DBase : public rt::Object {
  QN_OBJECT(Filter3DBase)
 public:
  using TaskPtr = tasks::Filter3DTaskBasePtr;
  using TexturePtr = nme::display3D::textures::TexturePtr;
  using ProxyPtr = core::managers::Stage3DProxyPtr;

  Filter3DBase() = default;

  const std::vector<TaskPtr>& get_tasks() const { return _tasks; }
  bool get_requireDepthRender() const { return _requireDepthRender; }
  int get_textureWidth() const { return _textureWidth; }
  int set_textureWidth(int value);
  int get_textureHeight() const { return _textureHeight; }
  int set_textureHeight(int value);

  void addTask(const TaskPtr& task);
  TexturePtr getMainInputTexture(const ProxyPtr& stage3DProxy);
  void setRenderTargets(const TexturePtr& mainTarget, const ProxyPtr& stage3DProxy);
  virtual void update(const ProxyPtr& stage, const std::shared_ptr<cameras::Camera3D>& camera) {}
  virtual void dispose();

  std::vector<TaskPtr> _tasks;
  bool _requireDepthRender = false;
  int _textureWidth = 0;
  int _textureHeight = 0;
};

using Filter3DBasePtr = std::shared_ptr<Filter3DBase>;

}  // namespace q3d::filters
