#include "app/Quarnel.h"

#include "app/CloseLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>

#include "db/ResultSet.h"
#include "db/Sqlite.h"
#include "db/SqliteConnection.h"
#include "env/Env.h"
#include "nme/Assets.h"
#include "nme/Lib.h"
#include "nme/app/Application.h"
#include "nme/display/MovieClip.h"
#include "nme/display/Stage.h"
#include "nme/display/Stage3D.h"
#include "nme/display3D/Context3D.h"
#include "nme/events/Event.h"
#include "nme/filesystem/File.h"
#include "nme/utils/Timer.h"
#include "q3d/loaders/parsers/Parsers.h"
#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/NumberText.h"
#include "rt/Std.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"
#include "rt/Xml.h"
#include "sys/FileSystem.h"
#include "sys/Sys.h"
#include "sys/io/File.h"
#include "theme/Settings.h"
#include "theme/Theme.h"
#include "ui/window/Alert.h"
#include "ui/window/Box.h"
#include "ui/window/Confirm.h"
#include "view/ProjectHelper.h"
#include "view/ProjectListView.h"
#include "view/RunView.h"

namespace app {

using env::Env;
using theme::Settings;
using theme::Theme;

namespace {

constexpr const char* SAMPLES_NAME = "Samples";
constexpr const char* SAMPLES_ASSET = "assets/Samples.quarnel";
// An installed samples project older than this is replaced.
constexpr double SAMPLES_VERSION = 0.0018;
constexpr int SAMPLES_MOVE_ATTEMPTS = 100;

std::string samplesFile() { return std::string(SAMPLES_NAME) + view::ProjectListView::EXTENSION; }

// "Samples_old_v0_0015.quarnel", then with "_1", "_2" ... before the extension.
std::string movedAsideName(double version, int attempt) {
  std::string v = rt::StringTools::replace(rt::NumberText::floatToString(version), ".", "_");
  std::string suffix = attempt == 0 ? "" : "_" + std::to_string(attempt);
  return std::string(SAMPLES_NAME) + "_old_v" + v + suffix + view::ProjectListView::EXTENSION;
}

void installSamples(const std::string& documents) {
  std::string path = documents + "/" + samplesFile();
  std::string journal = path + "-journal";
  if (sys::FileSystem::exists(journal)) {
    try {
      sys::FileSystem::deleteFile(journal);
    } catch (const std::exception& e) {
      QN_TRACE("Can't delete journal " + std::string(e.what()));
    }
  }
  auto bytes = nme::Assets::getBytes(SAMPLES_ASSET);
  // Without the asset nothing is written: an empty file would pass for a
  // project.
  if (!bytes) {
    QN_TRACE("Missing asset " + std::string(SAMPLES_ASSET));
    return;
  }
  sys::io::File::saveBytes(path, bytes->data);
  // Backups are the desktop's business on this platform; the flag is set
  // for the record.
  nme::filesystem::File written(path);
  written.preventBackup = true;
}

// What the user is told of a settings file that start-up could not read;
// empty when it was read.
std::string settingsNotReadText(const Settings::StoredSettings& stored) {
  if (!stored.unreadable) return {};
  return "The settings could not be read (" + *stored.unreadable +
         "): the defaults are in use, and changes to the settings will not be kept until the file can be read.";
}

// Installs the samples project; when that fails (a documents folder the
// user cannot write, a full disk), an alert over the home screen shown
// first names the folder and the cause, and then what else start-up has
// to say (the one alert there is room for). False then.
bool installSamplesOrSay(const std::string& documents, const std::function<void()>& showHome,
                         const std::string& also = {}) {
  try {
    installSamples(documents);
    showHome();
    return true;
  } catch (const std::exception& e) {
    QN_TRACE(std::string(e.what()));
    showHome();
    ui::window::Alert::show("Samples not installed",
                            "The samples project could not be installed in the folder " + documents + ": " + e.what() +
                                (also.empty() ? "" : "\n\n" + also),
                            Env::mmToPixels(100), Env::mmToPixels(100));
    return false;
  }
}

// The version of the installed samples project; nothing when it cannot be
// read (left alone then). A null version counts as 0.
std::optional<double> installedSamplesVersion(const std::string& path) {
  std::shared_ptr<db::SqliteConnection> connection;
  std::optional<double> version;
  try {
    connection = db::Sqlite::open(path);
    auto result = connection->request("SELECT * FROM ProjectConfiguration");
    if (result && result->get_length() == 1 && result->hasNext()) {
      rt::Dynamic row = result->next();
      rt::Dynamic v = row.get("version");
      version = v.isNull() ? 0.0 : v.asFloat();
    }
  } catch (const std::exception& e) {
    QN_TRACE(std::string(e.what()));
    version.reset();
  }
  // Closed on every path, so no handle keeps the file busy.
  if (connection) {
    try {
      connection->close();
    } catch (const std::exception& e) {
      QN_TRACE(std::string(e.what()));
    }
  }
  return version;
}

// A command-line run that cannot go on: the alert shows why, and once it is
// closed (or the window is) the process ends with an error and the reason
// on standard error, rather than staying on as an empty window.
void endAfterAlert(const std::string& message) {
  auto end = [message] {
    std::fprintf(stderr, "quarnel: %s\n", message.c_str());
    std::fflush(stderr);
    sys::Sys::exit(1);
  };
  static std::shared_ptr<nme::utils::Timer> watch;
  watch = std::make_shared<nme::utils::Timer>(100);
  watch->addEventListener("timer", [end](nme::events::Event&) {
    if (!ui::window::Alert::box().isOpen()) end();
  });
  watch->start();
  if (auto current = nme::Lib::get_current())
    if (auto stage = current->get_stage())
      stage->addEventListener(nme::events::Event::CLOSE, [end](nme::events::Event&) { end(); });
}

void alertAndFail(const std::string& title, const std::string& message) {
  ui::window::Alert::show(title, message, Env::mmToPixels(100), Env::mmToPixels(100));
  endAfterAlert(message);
  throw rt::Error(message);
}

// "-a project file [title]": opens the project and runs the file in the run
// screen instead of showing the home screen, and ends the process with the
// program's exit code. False when the command line asks for no such run.
bool runFromCommandLine(const std::string& documents) {
  std::vector<std::string> args = sys::Sys::args();
  auto option = std::find(args.begin(), args.end(), "-a");
  if (option == args.end()) return false;
  std::size_t i = static_cast<std::size_t>(option - args.begin());
  if (i + 3 < args.size())
    if (auto window = nme::app::Application::get_window()) window->set_title(args[i + 3]);
  if (i + 2 >= args.size()) return false;
  std::string project = args[i + 1], file = args[i + 2];

  std::string path = project;
  if (!sys::FileSystem::exists(path)) {
    path = documents + "/" + project;
    if (!sys::FileSystem::exists(path)) alertAndFail("Error:", "Can't find project file: " + project);
  }
  rt::Dynamic record;
  try {
    record = view::ProjectHelper::openProject(path);
  } catch (const std::exception& e) {
    ui::window::Alert::show("Project load error", e.what(), Env::mmToPixels(100), Env::mmToPixels(100));
    endAfterAlert(std::string("Project load error: ") + e.what());
    throw;
  }
  auto connection = std::dynamic_pointer_cast<db::SqliteConnection>(record.get("connection").asObject());
  // The project screen reads the project it works on from the home screen.
  view::ProjectListView::project = record;
  int id = view::ProjectHelper::getProjectPathID(connection, file);
  if (id < 0) alertAndFail("Error:", "Can't find file: " + file + " in project.");

  Env::selectResultSet(
      connection, 1,
      "SELECT c.content, ps.flag FROM ProjectStructure ps, ProjectStructureContent c WHERE ps.id=? AND ps.id = "
      "c.content_id",
      nullptr,
      [file](const rt::Dynamic& row) {
        rt::Dynamic flag = row.get("flag");
        int bits = flag.isNull() ? 0 : flag.asInt();
        if ((bits & view::ProjectHelper::FILE_EXECUTABLE) == 0) alertAndFail("Error:", "File: " + file + " not executable.");
        std::string text = row.get("content").toString();
        bool console = (bits & view::ProjectHelper::FILE_EXECUTABLE_NO_CONSOLE) !=
                       view::ProjectHelper::FILE_EXECUTABLE_NO_CONSOLE;
        // The run screen and its exit handler keep each other for the rest
        // of the process.
        auto holder = std::make_shared<std::shared_ptr<view::RunView>>();
        *holder = std::make_shared<view::RunView>([holder, text, file](int code, bool again, bool withConsole) {
          if (!again) sys::Sys::exit(code);
          (*holder)->switchToRunMode(withConsole);
          std::weak_ptr<view::RunView> run = *holder;
          nme::utils::Timer::delay(
              [run, text, file] {
                if (auto r = run.lock()) r->runLua(text, file);
              },
              100);
        });
        (*holder)->switchToRunMode(console);
        (*holder)->runLua(text, file);
      },
      nullptr, rt::makeArray({id}));
  return true;
}

}  // namespace

Quarnel::Quarnel() {
  addEventListener(nme::events::Event::ADDED_TO_STAGE,
                   [this](nme::events::Event& e) { addedToStage(rt::Dynamic(e.self())); });
}

void Quarnel::addedToStage(const rt::Dynamic&) {
  if (auto stage = get_stage(); stage && !stage->get_stage3Ds().empty()) {
    stage->get_stage3Ds()[0]->addEventListener(nme::events::Event::CONTEXT3D_CREATE, [](nme::events::Event&) {
      if (auto current = nme::Lib::get_current()) setStage3D(current->get_stage());
    });
  }
  q3d::loaders::parsers::Parsers::enableAllBundled();
  defaultMode();
}

void Quarnel::setStage3D(const std::shared_ptr<nme::display::Stage>& stage) { Env::setStage3D(stage); }

void Quarnel::showProjects() {
  projectListView = std::make_shared<view::ProjectListView>();
  projectListView->switchToProjectListView();
}

void Quarnel::defaultMode() {
  Env::setup();
  Settings::EDITOR_FONT_SIZE = Settings::defaultEditorFontSize();
  Settings::StoredSettings stored = Settings::readCongigXml();
  Settings::makeCongigXml();
  Theme::updateTheme();

  if (stored.window) {
    try {
      auto number = [&](const char* name) { return Settings::settingInt(stored.window->get(name)); };
      auto window = nme::app::Application::get_window();
      if (!window) throw rt::Error(std::string("Null Object Reference"));
      window->setPosition(number("x"), number("y"));
      window->resize(number("w"), number("h"));
    } catch (const std::exception& e) {
      QN_TRACE(std::string(e.what()));
    }
  }

  addEventListener(nme::events::Event::DEACTIVATE, [](nme::events::Event&) { Settings::saveCongigXml(Settings::makeCongigXml()); });
  // Closing the window leaves the program as losing the focus does: whatever
  // saves on deactivation (the open file, the settings) saves before the end.
  if (auto stage = get_stage()) {
    std::weak_ptr<nme::display::Stage> weakStage = stage;
    stage->addEventListener(nme::events::Event::CLOSE, [weakStage](nme::events::Event&) {
      closeStep("close");
      if (auto s = weakStage.lock()) s->nmeBroadcast(std::make_shared<nme::events::Event>(nme::events::Event::DEACTIVATE));
      closeStep("saved");
    });
  }

  std::string documents = nme::filesystem::File::get_documentsDirectory()->get_nativePath();
  if (runFromCommandLine(documents)) return;

  std::weak_ptr<Quarnel> self = std::static_pointer_cast<Quarnel>(shared_from_this());
  auto showHome = [self] {
    if (auto me = self.lock()) me->showProjects();
  };
  std::string samples = documents + "/" + samplesFile();
  // Settings that could not be read are said once, over the home screen:
  // with the samples' failure when there is one, else on their own.
  const std::string settingsNote = settingsNotReadText(stored);
  if (!sys::FileSystem::exists(samples)) {
    installSamplesOrSay(documents, showHome, settingsNote);
  } else if (auto version = installedSamplesVersion(samples); !version || !(*version < SAMPLES_VERSION)) {
    showHome();
  } else {
    bool moved = false;
    try {
      for (int n = 0; n < SAMPLES_MOVE_ATTEMPTS; ++n) {
        std::string aside = documents + "/" + movedAsideName(*version, n);
        if (sys::FileSystem::exists(aside)) continue;
        sys::FileSystem::rename(samples, aside);
        moved = true;
        break;
      }
    } catch (const std::exception& e) {
      QN_TRACE(std::string(e.what()));
    }
    if (moved) {
      installSamplesOrSay(documents, showHome, settingsNote);
    } else {
      ui::window::Confirm::show(
          "Confirm",
          "New 'Samples' available. Replace old file? (if you want keep old samples cancel and rename this project)",
          rt::makeFunction(
              [documents, showHome](rt::DynamicArgs) {
                installSamplesOrSay(documents, showHome);
                return rt::Dynamic();
              },
              0),
          rt::makeFunction(
              [showHome](rt::DynamicArgs) {
                showHome();
                return rt::Dynamic();
              },
              0),
          Env::mmToPixels(100), Env::mmToPixels(50));
    }
  }

  if (!settingsNote.empty() && !ui::window::Alert::box().isOpen())
    ui::window::Alert::show("Settings not read", settingsNote, Env::mmToPixels(100), Env::mmToPixels(100));
  if (stored.version != Settings::VERSION) {
    ui::window::Alert::show("What's New:",
                            "<b>What's New in version: " + Settings::VERSION + "</b><br/><br/>" +
                                "<p>- minor fixes and UI improvements</p>" + "<p>- libraries and samples updated</p>" +
                                "<p>- new 3D samples: /3D/LitScene.lua, /3D/AnimatedModel.lua, /3D/Particles.lua, /3D/Picking.lua</p>",
                            Env::mmToPixels(100), Env::mmToPixels(100), true);
    Settings::saveCongigXml(Settings::makeCongigXml());
  }
}

void Quarnel::main() {
  if (auto current = nme::Lib::get_current()) current->addChild(std::make_shared<Quarnel>());
}

void Quarnel::create() { main(); }

// The settings and theme statics are reflected here, on the main class,
// and live in the theme package that the widgets read.
QN_REGISTER_CLASS(Quarnel, "Quarnel", nme::display::Sprite) {
  c.ctor<>();
  c.field("projectListView", &Quarnel::projectListView);
  c.method("addedToStage", &Quarnel::addedToStage);
  c.method("defaultMode", &Quarnel::defaultMode);
  c.method("showProjects", &Quarnel::showProjects);
  c.staticField("VERSION", &Settings::VERSION);
  c.staticField("EDITOR_FONT_SIZE", &Settings::EDITOR_FONT_SIZE);
  c.staticMethod("setStage3D", &Quarnel::setStage3D);
  c.staticMethod("main", &Quarnel::main);
  c.staticMethod("create", &Quarnel::create);
  c.staticField("THEME_ID", &Theme::THEME_ID);
#define QN_THEME_REFLECT(name) c.staticField(#name, &Theme::name);
  QN_THEME_COLOURS(QN_THEME_REFLECT, QN_THEME_REFLECT)
#undef QN_THEME_REFLECT
  c.staticMethod("makeCongigXml", &Settings::makeCongigXml);
  c.staticMethod("saveCongigXml", &Settings::saveCongigXml);
  c.staticMethod("updateTheme", &Theme::updateTheme);
}

}  // namespace app
