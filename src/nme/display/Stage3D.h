#pragma once

#include <memory>
#include <string>

#include "nme/events/EventDispatcher.h"

namespace nme::display3D {
class Context3D;
}

namespace nme::display {

class Stage;

// A GPU layer slot of the stage. requestContext3D creates the context,
// stores it and dispatches "context3DCreate" before it returns; when no GPU
// context can be made it dispatches an ErrorEvent "error" instead.
class Stage3D : public events::EventDispatcher {
  QN_OBJECT(Stage3D)
 public:
  explicit Stage3D(Stage* stage = nullptr);
  ~Stage3D() override;

  double x = 0;
  double y = 0;
  bool visible = true;

  std::shared_ptr<display3D::Context3D> get_context3D() const { return context3D_; }
  // mode: "AUTO" or "SOFTWARE" (the same renderer here); the profile is not used.
  void requestContext3D(const std::string& mode = "AUTO", const std::string& profile = "baseline");
  Stage* nmeStage() const { return stage_; }

  // Device loss, for tests and recovery paths: the context is disposed as a
  // lost device leaves it (its driverInfo reads "Disposed", its resources are
  // gone) and stays in context3D; the next frame of the GPU layer makes a new
  // one and announces it with "context3DCreate".
  void nmeLoseContext();
  bool nmeRestorePending() const { return restorePending_; }
  void nmeRestoreContext();

 private:
  std::shared_ptr<display3D::Context3D> context3D_;
  Stage* stage_;
  bool restorePending_ = false;
};

using Stage3DPtr = std::shared_ptr<Stage3D>;

}  // namespace nme::display
