#pragma once

#include <functional>
#include <memory>
#include <string>

#include "nme/events/EventDispatcher.h"

namespace nme::display3D {
class Context3D;
}

namespace nme::display {

class Stage;

// A GPU layer slot of the stage. It has no context until requestContext3D,
// which creates the context through the installed factory (the GPU layer's,
// see display3D::installGpuLayer), stores it and dispatches
// "context3DCreate" before it returns; without a factory (or when the factory
// fails) it dispatches an ErrorEvent "error".
class Stage3D : public events::EventDispatcher {
  QN_OBJECT(Stage3D)
 public:
  explicit Stage3D(Stage* stage = nullptr);

  double x = 0;
  double y = 0;
  bool visible = true;

  rt::ObjectPtr get_context3D() const { return context3D_; }
  // The context as the GPU layer's class (null for another kind of object).
  std::shared_ptr<display3D::Context3D> nmeContext3D() const;
  // Drops the context (after its disposal).
  void nmeSetContext3D(rt::ObjectPtr context) { context3D_ = std::move(context); }
  // mode: "AUTO" or "SOFTWARE" (one renderer serves both); the profile is not used.
  void requestContext3D(const std::string& mode = "AUTO", const std::string& profile = "baseline");
  Stage* nmeStage() const { return stage_; }
  void nmeClearStage() { stage_ = nullptr; }

  // Device loss: the context is disposed as a lost device leaves it (its
  // driverInfo reads "Disposed", its resources are gone) and stays in
  // context3D; the GPU layer's next frame asks for a new one, which is
  // announced with "context3DCreate".
  void nmeLoseContext();
  bool nmeRestorePending() const { return restorePending_; }
  void nmeRestoreContext();

  // Made by the GPU layer: gives the context for a Stage3D and mode.
  using ContextFactory = std::function<rt::ObjectPtr(Stage3D&, const std::string& mode)>;
  static void setContextFactory(ContextFactory factory);

 private:
  rt::ObjectPtr context3D_;
  Stage* stage_;
  bool restorePending_ = false;
};

using Stage3DPtr = std::shared_ptr<Stage3D>;

}  // namespace nme::display
