// A program that cannot start says why on standard error and ends with a
// failure status, instead of opening a window it cannot serve.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "E2eSupport.h"
#include "WindowClose.h"

namespace {

struct Outcome {
  int status;
  std::string err;
};

// The program run to its end with the given environment and its standard
// error kept.
Outcome runProgram(const std::string& program, const std::vector<std::string>& env, const fs::path& errFile) {
  int status = e2e::run({"sh", "-c", "exec timeout 30 \"$0\" 2>\"$1\"", program, errFile.string()}, env);
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  return {status, ss.str()};
}

class StartFailureTest : public ::testing::Test {
 protected:
  StartFailureTest() {
    dir = fs::temp_directory_path() / ("qn-e2e-fail-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "storage");
    fs::create_directories(dir / "documents");
  }
  ~StartFailureTest() override { fs::remove_all(dir); }
  std::vector<std::string> sandbox(const std::string& display) {
    return {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "QN_STORAGE_DIR=" + (dir / "storage").string(),
            "QN_DOCUMENTS_DIR=" + (dir / "documents").string()};
  }
  fs::path dir;
  std::string program = std::string(QN_BINARY_DIR) + "/quarnel";
};

TEST_F(StartFailureTest, NoDisplay) {
  Outcome r = runProgram(program, sandbox(":9999"), dir / "err");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("quarnel: "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "storage" / "qn_config.xml"));
}

// A settings file that cannot be read is no reason not to start: the window
// comes up, closes as usual, and the file is left where it is.
TEST_F(StartFailureTest, SettingsFileThatCannotBeReadStillStarts) {
  e2e::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  fs::create_directories(dir / "storage" / "qn_config.xml" / "inside");
  e2e::Child quarnel({program}, sandbox(xvfb.display()), -1, (dir / "err").string());
  ASSERT_TRUE(quarnel.started());
  ASSERT_EQ(e2e::run({"sh", "-c", "exec timeout 60 xdotool search --sync --name '^Quarnel$' >/dev/null"},
                     {"DISPLAY=" + xvfb.display()}),
            0)
      << "no window";
  ASSERT_TRUE(e2e::closeAsTheWindowManagerDoes(xvfb.display(), "Quarnel"));
  ASSERT_TRUE(e2e::waitFor([&] { return !quarnel.running(); }, 20));
  EXPECT_EQ(quarnel.exitCode(), 0) << e2e::readAll(dir / "err");
  EXPECT_TRUE(fs::is_directory(dir / "storage" / "qn_config.xml" / "inside"));
}

TEST_F(StartFailureTest, MissingAssets) {
  e2e::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  // The program finds its assets beside itself: a copy without them.
  fs::path lone = fs::path(QN_BINARY_DIR) / "e2e-without-assets";
  fs::create_directories(lone);
  std::error_code linked;
  fs::remove(lone / "quarnel");
  fs::create_hard_link(program, lone / "quarnel", linked);
  if (linked) fs::copy_file(program, lone / "quarnel");
  Outcome r = runProgram((lone / "quarnel").string(), sandbox(xvfb.display()), dir / "err");
  fs::remove_all(lone);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("missing asset assets/"), std::string::npos) << r.err;
}

}  // namespace
