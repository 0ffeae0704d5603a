#pragma once

#include <memory>

#include "nme/display/Sprite.h"

namespace nme::display {
class Stage;
}
namespace view {
class ProjectListView;
}

namespace app {

// The program's main class: put at the root of the display list once the
// window is ready, it runs the start-up (settings, theme, window placement,
// the samples project, the home screen). The settings and theme colours it
// reflects as its statics live below the widgets (theme::Settings,
// theme::Theme), which read them there.
class Quarnel : public nme::display::Sprite {
  QN_OBJECT(Quarnel)
 public:
  Quarnel();

  // The home screen; null until it is first built.
  std::shared_ptr<view::ProjectListView> projectListView;

  void addedToStage(const rt::Dynamic& event);
  // The start-up sequence, once.
  void defaultMode();
  // Builds a new home screen and shows it.
  void showProjects();

  // Blend factors of the stage's first GPU context, when it has one.
  static void setStage3D(const std::shared_ptr<nme::display::Stage>& stage);
  // Each puts a new main class on the root display object.
  static void main();
  static void create();
};

}  // namespace app
