#include "nme/display/Stage3D.h"

#include "nme/display3D/Context3D.h"
#include "nme/events/ErrorEvent.h"
#include "nme/events/ReflectHelpers.h"

namespace nme::display {

Stage3D::Stage3D(Stage* stage) : stage_(stage) {}

Stage3D::~Stage3D() = default;

void Stage3D::requestContext3D(const std::string&, const std::string&) {
  std::shared_ptr<display3D::Context3D> ctx;
  try {
    ctx = std::make_shared<display3D::Context3D>(this);
  } catch (const std::exception& e) {
    dispatchEvent(std::make_shared<events::ErrorEvent>(events::ErrorEvent::ERROR, false, false, e.what()));
    return;
  }
  restorePending_ = false;
  context3D_ = std::move(ctx);
  dispatchEvent(std::make_shared<events::Event>(events::Event::CONTEXT3D_CREATE));
}

void Stage3D::nmeLoseContext() {
  if (!context3D_) return;
  context3D_->dispose();
  restorePending_ = true;
}

void Stage3D::nmeRestoreContext() {
  if (restorePending_) requestContext3D();
}

QN_REGISTER_CLASS(Stage3D, "nme.display.Stage3D", events::EventDispatcher) {
  c.field("x", &Stage3D::x);
  c.field("y", &Stage3D::y);
  c.field("visible", &Stage3D::visible);
  c.prop("context3D", &Stage3D::get_context3D);
  c.methodFn("requestContext3D", 2, [](rt::Object* o, rt::DynamicArgs a) {
    static_cast<Stage3D*>(o)->requestContext3D(detail::argOr<std::string>(a, 0, "AUTO"),
                                               detail::argOr<std::string>(a, 1, "baseline"));
    return rt::Dynamic();
  });
}

}  // namespace nme::display
