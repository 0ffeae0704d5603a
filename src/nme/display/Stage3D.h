#pragma once

#include <functional>
#include <string>

#include "nme/events/EventDispatcher.h"

namespace nme::display {

class Stage;

// A GPU layer slot of the stage. It has no context until requestContext3D,
// which creates the context through the installed factory, stores it and
// dispatches "context3DCreate" before it returns; without a factory (or when
// the factory gives null) it dispatches an ErrorEvent "error".
class Stage3D : public events::EventDispatcher {
  QN_OBJECT(Stage3D)
 public:
  explicit Stage3D(Stage* stage = nullptr);

  double x = 0;
  double y = 0;
  bool visible = true;

  rt::ObjectPtr get_context3D() const { return context3D_; }
  // Drops the context (after its disposal).
  void nmeSetContext3D(rt::ObjectPtr context) { context3D_ = std::move(context); }
  void requestContext3D(const std::string& mode = "AUTO", const std::string& profile = "baseline");
  Stage* nmeStage() const { return stage_; }
  void nmeClearStage() { stage_ = nullptr; }

  // Made by the GPU layer: gives the context for a Stage3D and mode.
  using ContextFactory = std::function<rt::ObjectPtr(Stage3D&, const std::string& mode)>;
  static void setContextFactory(ContextFactory factory);

 private:
  rt::ObjectPtr context3D_;
  Stage* stage_;
};

using Stage3DPtr = std::shared_ptr<Stage3D>;

}  // namespace nme::display
