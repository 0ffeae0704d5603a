/*
 * Passes the sizes, targets and disposal of a post filter on to its tasks. The image enters
 * through the first task's input texture and leaves through the last task's target, so
 * getMainInputTexture and setRenderTargets address the two ends of the same list. A size setter
 * reaches the tasks listed at that moment, so tasks are added before the sizes are set.
 */
#include "q3d/filters/Filter3DBase.h"

#include "q3d/cameras/Camera3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::filters {

namespace {
// With a single task both ends are that task. The reference points into the vector, so it holds
// only until the list changes.
const Filter3DBase::TaskPtr& task(const std::vector<Filter3DBase::TaskPtr>& tasks, bool last) {
  if (tasks.empty()) throw rt::Error("Null Object Reference: the filter has no tasks");
  const Filter3DBase::TaskPtr& t = last ? tasks.back() : tasks.front();
  rt::deref(t);
  return t;
}
}  // namespace

int Filter3DBase::set_textureWidth(int value) {
  _textureWidth = value;
  for (const auto& t : _tasks) rt::deref(t).set_textureWidth(value);
  return value;
}

int Filter3DBase::set_textureHeight(int value) {
  _textureHeight = value;
  for (const auto& t : _tasks) rt::deref(t).set_textureHeight(value);
  return value;
}

void Filter3DBase::addTask(const TaskPtr& value) {
  rt::deref(value);
  _tasks.push_back(value);
  // One task that needs depth is enough: once true, the flag is not cleared by later tasks.
  if (!_requireDepthRender) _requireDepthRender = value->get_requireDepthRender();
}

Filter3DBase::TexturePtr Filter3DBase::getMainInputTexture(const ProxyPtr& stage3DProxy) {
  return task(_tasks, false)->getMainInputTexture(stage3DProxy);
}

// Only the last task is retargeted; the targets that link earlier tasks stay as they are.
void Filter3DBase::setRenderTargets(const TexturePtr& mainTarget, const ProxyPtr&) {
  task(_tasks, true)->set_target(mainTarget);
}

void Filter3DBase::dispose() {
  // Null entries are skipped here, and the disposed tasks stay in the list.
  for (const auto& t : _tasks)
    if (t) t->dispose();
}

QN_REGISTER_CLASS(Filter3DBase, "q3d.filters.Filter3DBase", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Filter3DBase;
  c.ctor<>();
  c.prop("tasks", &T::get_tasks);
  c.prop("requireDepthRender", &T::get_requireDepthRender);
  c.prop("textureWidth", &T::get_textureWidth, &T::set_textureWidth);
  c.prop("textureHeight", &T::get_textureHeight, &T::set_textureHeight);
  c.field("_tasks", &T::_tasks);
  c.field("_requireDepthRender", &T::_requireDepthRender);
  c.field("_textureWidth", &T::_textureWidth);
  c.field("_textureHeight", &T::_textureHeight);
  c.method("addTask", &T::addTask);
  c.method("getMainInputTexture", &T::getMainInputTexture);
  c.method("setRenderTargets", &T::setRenderTargets);
  c.method("update", &T::update);
  c.method("dispose", &T::dispose);
}

}  // namespace q3d::filters
