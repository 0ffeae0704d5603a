// The start-up of the main class on a headless window: the settings file,
// the theme, the window placement, the samples project and the home screen.
#include <gtest/gtest.h>

#include <functional>

#include "ShellTestSupport.h"
#include "db/ResultSet.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "nme/app/Application.h"
#include "nme/events/Event.h"
#include "rt/Xml.h"
#include "support/ViewProbe.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/list/List.h"
#include "ui/list/ListItem.h"
#include "ui/window/Box.h"

namespace {

using env::Env;
using app::Quarnel;
using shelltest::fs::path;
using shelltest::readFile;
using shelltest::writeFile;
using ui::window::Alert;
using ui::window::Confirm;

// Fixture for whole start-ups. ShellTest gives each test empty storage and documents folders, so
// what a test writes there before the main class reaches the root is all that the start-up finds.
// The helpers then read results from where the user would meet them: the labels on the home
// screen, the settings file on disk and the samples database.
class StartupTest : public shelltest::ShellTest {
 protected:
  // Reads the list's labels in row order. Without a home screen it returns no names, so a
  // comparison fails instead of following a null pointer.
  std::vector<std::string> listed(const std::shared_ptr<Quarnel>& main) {
    std::vector<std::string> names;
    if (!main->projectListView) return names;
    auto& list = *widgets(main->projectListView).list("projectsList");
    for (int i = 0; i < list.numItems(); ++i) names.push_back(list.getItemAtIndex(i)->getLabel()->get_text());
    return names;
  }
  // Parses the file anew at each call, so it shows what was saved and not what the program holds
  // in memory. The parse gives the document; its first element is the root, conf.
  std::shared_ptr<rt::Xml> storedSettings() {
    return rt::Xml::parse(readFile(storage / "qn_config.xml"))->firstElement();
  }
  // A samples project of the given version, with a marker in the file.
  void writeSamples(const path& file, const std::string& version) {
    auto connection = db::Sqlite::open(file.string());
    connection->request("CREATE TABLE ProjectConfiguration (version REAL, marker TEXT)");
    // The version goes into the statement unquoted: "0.0015" is stored as a number and "NULL" as a
    // real SQL null, which the null version case depends on.
    connection->request("INSERT INTO ProjectConfiguration VALUES (" + version + ", 'old')");
    // Closed before return, because SamplesCheck next reads the file's raw bytes to compare them
    // after the start-up.
    connection->close();
  }
  std::string samplesVersion(const path& file) {
    auto connection = db::Sqlite::open(file.string());
    auto row = connection->request("SELECT version FROM ProjectConfiguration")->next();
    connection->close();
    return row.get("version").toString();
  }
};

TEST_F(StartupTest, FirstStartWritesSettingsInstallsSamplesAndSaysWhatsNew) {
  auto main = start();
  EXPECT_EQ(listed(main), (std::vector<std::string>{"Samples"}));
  EXPECT_EQ(samplesVersion(documents / "Samples.quarnel"), "0.0018");
  EXPECT_TRUE(Alert::box().isOpen());
  EXPECT_NE(Alert::box().titleField->get_text().find("What's New"), std::string::npos);
  auto conf = storedSettings();
  EXPECT_EQ(conf->get_nodeName(), "conf");
  EXPECT_EQ(conf->get("qnversion"), theme::Settings::VERSION);
  EXPECT_EQ(conf->get("themeid"), "0");
  EXPECT_EQ(conf->get("uiscale"), "1");
  // 3.5 mm at 72 dpi is 9.92 pixels, under the 10 the settings dialog
  // takes at least: the first start uses 10.
  EXPECT_EQ(conf->get("editorFontSize"), "10");
  // The first child of conf holds the window's placement; 800 is the width the fixture gave its
  // headless window.
  ASSERT_NE(conf->firstElement(), nullptr);
  EXPECT_EQ(conf->firstElement()->get("w"), "800");
  EXPECT_EQ(nme::app::Application::get_window()->stage->color, 0x293955u);
}

TEST_F(StartupTest, SettingsOfThisVersionApplyWithoutWhatsNew) {
  // Each value differs from what the fixture set (theme 0, scale 1, font size 12, a window of 800
  // x 600), so a match below can only come from the file.
  writeSettings("themeid=\"1\" uiscale=\"1.25\" editorFontSize=\"100\"", "<window x=\"5\" y=\"6\" w=\"640\" h=\"480\"/>");
  auto main = start();
  EXPECT_FALSE(Alert::box().isOpen());
  EXPECT_EQ(theme::Theme::THEME_ID, 1);
  EXPECT_EQ(theme::Theme::BACKGROUND_COLOR, 0x515658);
  EXPECT_EQ(Env::SCALE, 1.25);
  // Only the dialog keeps the font size within its range.
  EXPECT_EQ(theme::Settings::EDITOR_FONT_SIZE, 100);
  auto window = nme::app::Application::get_window();
  EXPECT_EQ(window->get_width(), 640);
  EXPECT_EQ(window->get_height(), 480);
  EXPECT_EQ(window->get_x(), 5);
}

TEST_F(StartupTest, DamagedSettingsFileIsSetAsideAndReplaced) {
  // The text breaks off inside a tag, before the attribute's value, so it cannot be parsed as XML.
  writeFile(storage / "qn_config.xml", "<conf qnversion=\"2.2.0\" themeid=");
  auto main = start();
  EXPECT_EQ(readFile(storage / "qn_config.xml.damaged"), "<conf qnversion=\"2.2.0\" themeid=");
  EXPECT_EQ(storedSettings()->get("qnversion"), theme::Settings::VERSION);
  EXPECT_TRUE(Alert::box().isOpen());
  EXPECT_EQ(listed(main), (std::vector<std::string>{"Samples"}));
}

TEST_F(StartupTest, EveryDeactivationSavesTheSettings) {
  writeSettings();
  auto main = start();
  for (int i = 0; i < 2; ++i) {
    // With the file deleted first, its presence afterwards proves a write by this deactivation.
    // The second round catches a save that happens only once.
    shelltest::fs::remove(storage / "qn_config.xml");
    headless->focus(false);
    headless->stepFrames(1);
    EXPECT_TRUE(shelltest::fs::exists(storage / "qn_config.xml")) << i;
    headless->focus(true);
    headless->stepFrames(1);
  }
}

// Each case lays out the documents folder, starts the program and compares the files. A copy with
// a version below 0.0018, or with a null one, is moved aside and replaced; a newer one, or a file
// that is no database, stays byte for byte.
TEST_F(StartupTest, SamplesCheck) {
  struct Case {
    std::string name;
    std::vector<std::string> before;  // files already in the documents folder
    std::string installed;            // version in the installed copy, or raw bytes after "raw:"
    std::string movedTo;              // where the old copy goes, if anywhere
  };
  // The moved copy's name carries its version with the dot as an underscore: 0.0015 gives
  // Samples_old_v0_0015. If that is taken, _1 is tried, then _2, which is the free one in "names
  // taken". A null version counts as 0 and gives v0.
  for (const Case& c : {
           Case{"current copy", {}, "0.0018", ""},
           Case{"newer copy", {}, "0.5", ""},
           Case{"outdated copy", {}, "0.0015", "Samples_old_v0_0015.quarnel"},
           Case{"names taken",
                {"Samples_old_v0_0015.quarnel", "Samples_old_v0_0015_1.quarnel"},
                "0.0015",
                "Samples_old_v0_0015_2.quarnel"},
           Case{"null version", {}, "NULL", "Samples_old_v0.quarnel"},
           Case{"not a database", {}, "raw:plain text", ""},
       }) {
    shelltest::fs::remove_all(documents);
    shelltest::fs::create_directories(documents);
    for (const auto& f : c.before) writeFile(documents / f, "taken");
    path samples = documents / "Samples.quarnel";
    if (c.installed.rfind("raw:", 0) == 0)
      writeFile(samples, c.installed.substr(4));
    else
      writeSamples(samples, c.installed);
    std::string before = readFile(samples);
    // SQLite finds a rollback journal by the database's name plus "-journal", so one that belonged
    // to the old copy must not remain beside the fresh one.
    writeFile(documents / "Samples.quarnel-journal", "left over");
    writeSettings();
    // No frame is stepped here: the samples check and the home screen must be complete as soon as
    // addChild returns.
    auto main = std::make_shared<Quarnel>();
    nme::Lib::get_current()->addChild(main);
    if (c.movedTo.empty()) {
      EXPECT_EQ(readFile(samples), before) << c.name;
    } else {
      EXPECT_EQ(readFile(documents / c.movedTo), before) << c.name;
      EXPECT_EQ(samplesVersion(samples), "0.0018") << c.name;
      EXPECT_FALSE(shelltest::fs::exists(documents / "Samples.quarnel-journal")) << c.name;
    }
    for (const auto& f : c.before) EXPECT_EQ(readFile(documents / f), "taken") << c.name;
    EXPECT_NE(main->projectListView, nullptr) << c.name;
    // A free name was found wherever one was needed, so the user is not asked.
    EXPECT_FALSE(Confirm::box().isOpen()) << c.name;
    // The cases share one root and one window; this screen has to go before the next case adds its
    // own.
    main->projectListView->clearProjectListView();
    nme::Lib::get_current()->removeChild(main);
  }
}

TEST_F(StartupTest, NoFreeNameAsksBeforeReplacingTheSamples) {
  writeSamples(documents / "Samples.quarnel", "0.001");
  writeFile(documents / "Samples_old_v0_001.quarnel", "taken");
  // Together with the plain name this takes the suffixes _1 to _99, which leaves no name to move
  // the old copy to.
  for (int n = 1; n < 100; ++n) writeFile(documents / ("Samples_old_v0_001_" + std::to_string(n) + ".quarnel"), "taken");
  // Cancel has to come first: it leaves version 0.001 in place, so the second round asks again.
  // After a confirmed round the copy would be 0.0018 and no box would open.
  for (bool confirm : {false, true}) {
    auto main = std::make_shared<Quarnel>();
    nme::Lib::get_current()->addChild(main);
    ASSERT_TRUE(Confirm::box().isOpen());
    // The home screen waits for the answer; either button brings it up.
    EXPECT_EQ(main->projectListView, nullptr);
    // The version changed too: the alert comes after the box.
    EXPECT_TRUE(Alert::box().isOpen());
    Alert::destroy();
    if (confirm)
      Confirm::okClick();
    else
      Confirm::cancelClick();
    EXPECT_NE(main->projectListView, nullptr);
    EXPECT_EQ(samplesVersion(documents / "Samples.quarnel"), confirm ? "0.0018" : "0.001");
    main->projectListView->clearProjectListView();
    nme::Lib::get_current()->removeChild(main);
    // The next round needs a start without settings again, or its What's New alert would not open.
    shelltest::fs::remove(storage / "qn_config.xml");
  }
}

// A settings file that cannot be read at all (a directory in its place; its
// mode, where the test is not root) is the user's: start-up goes on with the
// defaults to the home screen, and neither start-up nor a later save moves
// or replaces it.
TEST_F(StartupTest, AnUnreadableSettingsFileIsLeftAndTheDefaultsApply) {
  path config = storage / "qn_config.xml";
  struct Case {
    std::string name;
    std::function<void()> make, check, undo;
  };
  // The inner folder makes the directory recognisable: if start-up or a save had moved or replaced
  // it, the check would not find "inside".
  std::vector<Case> cases = {{"a directory", [&] { shelltest::fs::create_directories(config / "inside"); },
                              [&] { EXPECT_TRUE(shelltest::fs::is_directory(config / "inside")); },
                              [&] { shelltest::fs::remove_all(config); }}};
  if (::geteuid() != 0)
    cases.push_back({"mode 000",
                     [&] {
                       // Theme 2 and scale 1.2 are not the defaults, so the expectations of 0 and
                       // 1 below would fail if these settings had been applied.
                       writeSettings("themeid=\"2\" uiscale=\"1.2\"");
                       shelltest::fs::permissions(config, shelltest::fs::perms::none);
                     },
                     [&] {
                       EXPECT_EQ(shelltest::fs::status(config).permissions(), shelltest::fs::perms::none);
                       // The mode is compared first, since the file must be made readable before
                       // its content can be checked.
                       shelltest::fs::permissions(config, shelltest::fs::perms::owner_read);
                       EXPECT_NE(readFile(config).find("themeid=\"2\""), std::string::npos);
                     },
                     [&] { shelltest::fs::remove(config); }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    // Theme and scale are statics that outlive a main class, so each case sets them back before it
    // starts.
    theme::Theme::THEME_ID = 0;
    Env::SCALE = 1;
    auto main = start();
    EXPECT_NE(main->projectListView, nullptr);
    EXPECT_EQ(theme::Theme::THEME_ID, 0);
    EXPECT_EQ(Env::SCALE, 1);
    EXPECT_EQ(theme::Settings::EDITOR_FONT_SIZE, theme::Settings::defaultEditorFontSize());
    // Losing the focus triggers a save, which must leave the unreadable file alone too.
    headless->focus(false);
    headless->stepFrames(1);
    EXPECT_FALSE(shelltest::fs::exists(storage / "qn_config.xml.damaged"));
    c.check();
    c.undo();
    Alert::destroy();
    main->projectListView->clearProjectListView();
    nme::Lib::get_current()->removeChild(main);
  }
}

// A documents folder the samples cannot be written to: the home screen
// still comes up, under an alert that names the folder and the cause.
TEST_F(StartupTest, SamplesThatCannotBeInstalledAreReportedOverTheHomeScreen) {
  struct Case {
    // The cause is the system's own error text, which the alert has to pass on to the user.
    std::string name, cause;
    std::function<void()> make, undo;
  };
  path samples = documents / "Samples.quarnel";
  // Root writes anywhere: a link into a folder that does not exist stands
  // in for a folder it cannot write.
  std::vector<Case> cases = {{"link into nowhere", "No such file or directory",
                              [&] { shelltest::fs::create_symlink(documents / "nowhere" / "Samples.quarnel", samples); },
                              [&] { shelltest::fs::remove(samples); }}};
  if (::geteuid() != 0)
    cases.push_back({"read-only folder", "Permission denied",
                     [&] {
                       // Read and search permission without write: the folder can still be listed,
                       // but no file can be created in it.
                       shelltest::fs::permissions(documents, shelltest::fs::perms::owner_read |
                                                                 shelltest::fs::perms::owner_exec);
                     },
                     [&] { shelltest::fs::permissions(documents, shelltest::fs::perms::owner_all); }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    // Settings of this version keep the What's New box away, so the alert found open is the one
    // about the samples.
    writeSettings();
    auto main = start();
    EXPECT_NE(main->projectListView, nullptr);
    ASSERT_TRUE(Alert::box().isOpen());
    EXPECT_EQ(Alert::box().titleField->get_text(), "Samples not installed");
    std::string message = Alert::box().messageField->get_text();
    EXPECT_NE(message.find(documents.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    // Undone before the next case, and so that the fixture can delete the folder's contents at the
    // end.
    c.undo();
    Alert::destroy();
    main->projectListView->clearProjectListView();
    nme::Lib::get_current()->removeChild(main);
  }
}

}  // namespace
