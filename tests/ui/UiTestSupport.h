#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/app/Headless.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"
#include "nme/events/EventDispatcher.h"
#include "rt/Function.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/window/Alert.h"
#include "ui/window/Confirm.h"
#include "ui/window/ConfirmPanel.h"

namespace uitest {

// An 800 × 600 headless window at 72 dpi (1 mm = 72 / 25.4 pixels) with the
// program's assets, in the theme given. The boxes a test leaves open are
// closed after it.
class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(int theme = 0, int width = 800, int height = 600) : app(width, height) {
    env::Env::UNIT_TESTING = true;
    env::Env::setScreenDpi(72);
    nme::Assets::setRoot(QN_SOURCE_DIR);
    theme::Theme::THEME_ID = theme;
    theme::Settings::makeCongigXml();
    theme::Theme::updateTheme();
    app.stepFrames(1);
  }
  ~UiTest() override {
    ui::window::Alert::destroy();
    ui::window::Confirm::destroy();
    ui::window::ConfirmPanel::destroy();
    env::Env::setScreenDpi(0);
    theme::Theme::THEME_ID = 0;
    theme::Settings::makeCongigXml();
  }

  static double mm(double v) { return env::Env::mmToPixels(v); }

  // Input goes in, then one frame delivers it.
  void click(double x, double y) {
    app.click(x, y);
    app.stepFrames(1);
  }
  void press(int keyCode) {
    app.pressKey(keyCode);
    app.stepFrames(1);
  }
  void drag(double x, double y, double toX, double toY) {
    app.mouseDown(x, y);
    app.mouseMove(toX, toY);
    app.mouseUp(toX, toY);
    app.stepFrames(1);
  }

  nme::app::Headless app;
};

// Listeners registered on a dispatcher for one event type.
inline std::size_t listeners(const nme::events::EventDispatcher& d, const std::string& type) {
  auto it = d.nmeEventMap.find(type);
  return it == d.nmeEventMap.end() ? 0 : it->second.size();
}

inline std::size_t allListeners(const nme::events::EventDispatcher& d) {
  std::size_t n = 0;
  for (const auto& [type, list] : d.nmeEventMap) n += list.size();
  return n;
}

// The drawing items of a graphics by kind (those whose path draws more
// than a move).
inline std::vector<const nme::display::Graphics::Item*> items(const nme::display::Graphics& g,
                                                              nme::display::Graphics::Item::Kind kind) {
  std::vector<const nme::display::Graphics::Item*> out;
  for (const auto& item : g.nmeItems())
    if (item.kind == kind && std::any_of(item.path.ops.begin(), item.path.ops.end(), [](auto op) {
          return op != nme::display::Graphics::Path::Move;
        }))
      out.push_back(&item);
  return out;
}

}  // namespace uitest

namespace uitest {

// The middle of a display object on the stage.
inline std::pair<double, double> centreOf(const std::shared_ptr<nme::display::DisplayObject>& o,
                                          const std::shared_ptr<nme::display::Stage>& stage) {
  auto r = o->getBounds(stage);
  return {r->x + r->width / 2, r->y + r->height / 2};
}

// A function value that counts its calls (and may do more).
struct Counter {
  int calls = 0;
  rt::Dynamic fn(std::function<void()> also = nullptr) {
    return rt::makeFunction(
        [this, also](rt::DynamicArgs) {
          ++calls;
          if (also) also();
          return rt::Dynamic();
        },
        0);
  }
};

}  // namespace uitest
