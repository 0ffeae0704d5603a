// The start-up of the main class on a headless window: the settings file,
// the theme, the window placement, the samples project and the home screen.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "nme/app/Application.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"

namespace {

using app::Quarnel;
using shelltest::readFile;
using shelltest::writeFile;

class StartupTest : public shelltest::ShellTest {};

TEST_F(StartupTest, Debug) {
  writeSettings();
  writeFile(documents / "Alpha.quarnel", "");
  auto main = start();
  ASSERT_NE(main->projectListView, nullptr);
  EXPECT_EQ(main->projectListView->projectsList->numItems(), 1);
  headless->stepFrames(2);
  auto row = main->projectListView->projectsList->getItemAtIndex(0);
  auto l = row->getLabel();
  printf("text=%s h=%f w=%f y=%f tw=%f rowy=%f rowh=%f vis=%d stage=%d font=%s\n", l->get_text().c_str(), l->get_height(), l->get_width(), l->get_y(), l->get_textWidth(), row->get_y(), row->get_itemHeight(), row->get_visible(), row->get_stage()!=nullptr, app::Env::defaultSystemFontName.c_str());
  auto b = main->projectListView->btnNewProject;
  printf("btn svg=%d sprite=%p\n", (int)b->get_svg().has_value(), (void*)b->get_svgSprite().get());
  headless->capture("/tmp/qn-debug.png");
}

}  // namespace
