/*
 * Obtains, loses and restores the GPU context of a stage layer. One factory behind a mutex serves
 * all Stage3D objects; requestContext3D calls it, stores the result and reports the outcome by
 * event. nmeLoseContext sets a pending flag, and nmeRestoreContext repeats the request while that
 * flag is set.
 */
#include "nme/display/Stage3D.h"

#include <mutex>

#include "nme/display3D/Context3D.h"
#include "nme/events/ErrorEvent.h"
#include "rt/Bind.h"

namespace nme::display {

namespace {
std::mutex& factoryMutex() {
  static std::mutex m;
  return m;
}
Stage3D::ContextFactory& factory() {
  static Stage3D::ContextFactory f;
  return f;
}
}  // namespace

Stage3D::Stage3D(Stage* stage) : stage_(stage) {}

void Stage3D::setContextFactory(ContextFactory f) {
  std::lock_guard<std::mutex> lock(factoryMutex());
  factory() = std::move(f);
}

void Stage3D::requestContext3D(const std::string& mode, const std::string&) {
  ContextFactory f;
  {
    // Only the copy is made under the lock. The factory runs unlocked, so it may call
    // setContextFactory itself without deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> lock(factoryMutex());
    f = factory();
  }
  rt::ObjectPtr ctx;
  std::string failure = "No GPU context is available";
  if (f) {
    try {
      ctx = f(*this, mode);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  // On failure context3D_ and restorePending_ stay as they were, so a pending restore is tried
  // again at the next nmeRestoreContext.
  if (!ctx) {
    dispatchEvent(std::make_shared<events::ErrorEvent>(events::ErrorEvent::ERROR, false, false, failure));
    return;
  }
  restorePending_ = false;
  context3D_ = std::move(ctx);
  // Dispatched last, so that listeners already find the new context in place.
  dispatchEvent(std::make_shared<events::Event>(events::Event::CONTEXT3D_CREATE));
}

std::shared_ptr<display3D::Context3D> Stage3D::nmeContext3D() const {
  return std::dynamic_pointer_cast<display3D::Context3D>(context3D_);
}

void Stage3D::nmeLoseContext() {
  auto ctx = nmeContext3D();
  if (!ctx) return;
  ctx->dispose();
  restorePending_ = true;
}

void Stage3D::nmeRestoreContext() {
  if (restorePending_) requestContext3D();
}

QN_REGISTER_CLASS(Stage3D, "nme.display.Stage3D", events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.field("x", &Stage3D::x);
  c.field("y", &Stage3D::y);
  c.field("visible", &Stage3D::visible);
  c.prop("context3D", &Stage3D::get_context3D);
  c.methodFn("requestContext3D", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Stage3D*>(o)->requestContext3D(rt::argOr<std::string>(a, 0, "AUTO"),
                                               rt::argOr<std::string>(a, 1, "baseline"));
    return rt::Dynamic();
  });
}

}  // namespace nme::display
