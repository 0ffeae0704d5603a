// "quarnel -a project file [title]": the real program runs one file of a
// project in the run screen, without the home screen, and ends with the
// run's exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "E2eSupport.h"
#include "WindowClose.h"

namespace {

using e2e::Child;
using e2e::Xvfb;
using e2e::waitFor;

constexpr double MM = 72 / 25.4;

class CommandLineRunTest : public ::testing::Test {
 protected:
  CommandLineRunTest() {
    dir = fs::temp_directory_path() / ("qn-e2e-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "documents");
    fs::create_directories(dir / "sources");
    // A project of a runnable script and a file that is not to be run, made
    // the way the samples project is made.
    std::ofstream(dir / "sources" / "main.lua") << "print('run from the command line')\n";
    std::ofstream(dir / "sources" / "notes.txt") << "not a program\n";
    std::ofstream(dir / "sources" / "loop.lua") << "print('looping')\nwhile true do end\n";
    // Two short tones made in memory, one after the other.
    std::ofstream(dir / "sources" / "sound.lua")
        << "local M = Lib.Media\n"
           "local function tone(n)\n"
           "  local bytes = M.Utils.ByteArray.new()\n"
           "  for i = 0, 4409 do\n"
           "    local v = math.floor(8000 * math.sin(i * n / 20))\n"
           "    bytes.writeShort(v) bytes.writeShort(v)\n"
           "  end\n"
           "  bytes.position = 0\n"
           "  local s = M.Audio.Sound.new()\n"
           "  s.loadPCMFromByteArray(bytes, 4410, 'short', true, 44100)\n"
           "  return s\n"
           "end\n"
           "local first, second = tone(1), tone(2)\n"
           "local c = first.play()\n"
           "c.addEventListener(M.Events.Event.SOUND_COMPLETE, function()\n"
           "  second.play().addEventListener(M.Events.Event.SOUND_COMPLETE, function()\n"
           "    local f = io.open('" + (dir / "played").string() + "', 'w') f:write('both played') f:close()\n"
           "  end)\n"
           "end)\n";
    project = dir / "documents" / "Tool.quarnel";
    EXPECT_EQ(e2e::run({std::string(QN_SOURCE_DIR) + "/scripts/make-samples", (dir / "sources").string(),
                        std::string(QN_SOURCE_DIR) + "/assets", project.string()}),
              0);
  }
  ~CommandLineRunTest() override {
    program.reset();
    if (!HasFailure()) fs::remove_all(dir);
  }
  void start(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {}) {
    args.insert(args.begin(), std::string(QN_BINARY_DIR) + "/quarnel");
    std::vector<std::string> env{"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER=x11", "QN_SCREEN_DPI=72",
                                 "QN_STORAGE_DIR=" + (dir / "storage").string(),
                                 "QN_DOCUMENTS_DIR=" + (dir / "documents").string()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    program = std::make_unique<Child>(args, env, -1, (dir / "stderr.txt").string(), (dir / "stdout.txt").string());
    ASSERT_TRUE(program->started());
  }
  // The window of that title is there.
  int windowTitled(const std::string& title) {
    return e2e::run({"timeout", "20", "xdotool", "search", "--sync", "--name", "^" + title + "$"},
                    {"DISPLAY=" + xvfb.display()});
  }

  Xvfb xvfb;
  fs::path dir, project;
  std::unique_ptr<Child> program;
};

TEST_F(CommandLineRunTest, FlaggedFileRunsWithoutTheHomeScreenAndTheProcessEndsWithTheRun) {
  ASSERT_FALSE(xvfb.display().empty());
  // Found in the documents folder by its name alone.
  start({"-a", "Tool.quarnel", "/main.lua", "Tool Run"});
  ASSERT_EQ(windowTitled("Tool Run"), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(program->running());
  EXPECT_FALSE(fs::exists(dir / "documents" / "Samples.quarnel")) << "no samples check in this mode";
  // The console's back button ends the run: exit code 0.
  double backX = 800 / 10.0 + MM * 4.5, backY = 600 - 600 / 3.0 + MM * 4.5;
  e2e::run({"xdotool", "search", "--name", "^Tool Run$", "mousemove", "--window", "%1", std::to_string(int(backX)),
            std::to_string(int(backY)), "click", "1"},
           {"DISPLAY=" + xvfb.display()});
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20));
  EXPECT_EQ(program->exitCode(), 0);
}

// Closing the window while a script holds the main thread stops the script,
// and the close ends the process.
TEST_F(CommandLineRunTest, ClosingTheWindowEndsAScriptThatNeverReturns) {
  ASSERT_FALSE(xvfb.display().empty());
  start({"-a", "Tool.quarnel", "/loop.lua", "Tool Loop"});
  ASSERT_EQ(windowTitled("Tool Loop"), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(program->running());
  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Tool Loop"));
  EXPECT_TRUE(waitFor([&] { return !program->running(); }, 20)) << "the process stays after the window closed";
}

// A file that may not be run, or is not there: the alert says why and stays
// until it is closed; then the process ends with an error and the reason.
TEST_F(CommandLineRunTest, FileThatCannotRunShowsWhyThenTheProcessEndsWithAnError) {
  ASSERT_FALSE(xvfb.display().empty());
  struct Case {
    std::string file, reason;
  };
  for (const Case& c : {Case{"/notes.txt", "File: /notes.txt not executable."},
                        Case{"/absent.lua", "Can't find file: /absent.lua in project."}}) {
    SCOPED_TRACE(c.file);
    start({"-a", project.string(), c.file, "Refused"});
    ASSERT_EQ(windowTitled("Refused"), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(program->running()) << "the alert stays on screen";
    EXPECT_FALSE(fs::exists(dir / "documents" / "Samples.quarnel"));
    e2e::run({"xdotool", "search", "--name", "^Refused$", "windowfocus", "--sync", "key", "Escape"},
             {"DISPLAY=" + xvfb.display()});
    ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20)) << "the process stays after the alert";
    EXPECT_NE(program->exitCode(), 0);
    EXPECT_NE(e2e::readAll(dir / "stderr.txt").find(c.reason), std::string::npos) << e2e::readAll(dir / "stderr.txt");
  }
}

// The program as it is linked for its users, with the GL driver loaded
// beside the libraries linked into it once a script asks for 3D, draws a
// 3D sample and keeps running.
TEST_F(CommandLineRunTest, A3DSampleDrawsItsSceneInTheProgramAsBuilt) {
  ASSERT_FALSE(xvfb.display().empty());
  fs::path shot = dir / "lit.png";
  start({"-a", std::string(QN_SOURCE_DIR) + "/assets/Samples.quarnel", "/3D/LitScene.lua", "Lit"},
        {"QN_SCREENSHOT=" + shot.string() + ":30"});
  ASSERT_TRUE(waitFor([&] { return fs::exists(shot); }, 60)) << e2e::readAll(dir / "stderr.txt");
  EXPECT_TRUE(program->running());
  e2e::Pixels image(shot);
  ASSERT_TRUE(image.ok());
  // The scene's light floor and shapes over the view's dark background.
  EXPECT_GT(image.count(100, 60, 700, 390, [](int r, int g, int b) { return r + g + b > 3 * 120; }), 8000);
}

TEST_F(CommandLineRunTest, IncompleteOptionStartsAsUsual) {
  ASSERT_FALSE(xvfb.display().empty());
  start({"-a", "Tool.quarnel"});
  EXPECT_TRUE(waitFor([&] { return fs::exists(dir / "documents" / "Samples.quarnel"); }, 20));
}

// A script that plays sound on a machine without a sound device: the sound
// plays silently and its events come; the sound system's own complaints
// stay out of the terminal, and the log says once that sound is silent.
TEST_F(CommandLineRunTest, SoundWithoutADeviceKeepsTheSoundSystemsMessagesOutOfTheTerminal) {
  ASSERT_FALSE(xvfb.display().empty());
  // No device whatever the machine has: ALSA with an empty configuration
  // (it complains of every device it is asked for) and no sound servers.
  std::ofstream(dir / "asound.conf") << "\n";
  start({"-a", "Tool.quarnel", "/sound.lua", "Tool Sound"},
        {"ALSA_CONFIG_PATH=" + (dir / "asound.conf").string(), "PULSE_SERVER=unix:" + (dir / "no-pulse").string(),
         "PIPEWIRE_REMOTE=" + (dir / "no-pipewire").string(), "SDL_AUDIODRIVER="});
  ASSERT_EQ(windowTitled("Tool Sound"), 0);
  EXPECT_TRUE(waitFor([&] { return e2e::readAll(dir / "played") == "both played"; }, 20))
      << "the sounds' ends did not come:\n" << e2e::readAll(dir / "stdout.txt");
  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Tool Sound"));
  ASSERT_TRUE(waitFor([&] { return !program->running(); }, 20));
  const std::string err = e2e::readAll(dir / "stderr.txt"), out = e2e::readAll(dir / "stdout.txt");
  EXPECT_EQ(err.find("ALSA"), std::string::npos) << "on the terminal:\n" << err;
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(out, "sounds play silently"), 1) << out;
  EXPECT_EQ(count(out, "Sound system, looking for an audio device: "), 1)
      << "the sound system's messages, once in the log:\n" << out;
}

}  // namespace
