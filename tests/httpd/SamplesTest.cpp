// Every program of the samples project runs in a session as the run view
// makes one, the web server among the program's parts, without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "hlua/SessionTestSupport.h"
#include "support/TestUtil.h"

namespace {

// Every sample program runs without an error for a few frames.
class Samples : public qntest::SessionTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Samples, RunWithoutAnError) {
  std::string script = qntest::readFixture("../../samples/" + GetParam());
  ASSERT_FALSE(script.empty()) << GetParam();
  // The project's other files, which samples read by their paths.
  std::filesystem::path root = std::filesystem::path(QN_SOURCE_DIR) / "samples";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().extension() != ".lua") {
      std::string path = std::filesystem::relative(entry.path(), root).string();
      addFile("/" + path, qntest::readFixture("../../samples/" + path));
    }
  run(script, GetParam());
  app->stepFrames(5);
  app->click(60, 60);
  app->pressKey(32);
  app->stepFrames(5);
  for (const std::string& line : console.lines()) EXPECT_EQ(line.rfind("1|", 0), std::string::npos) << line;
}

// The Lua files under samples/, as the samples project holds them.
std::vector<std::string> samplePrograms() {
  std::vector<std::string> out;
  std::filesystem::path root = std::filesystem::path(QN_SOURCE_DIR) / "samples";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().extension() == ".lua")
      out.push_back(std::filesystem::relative(entry.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, Samples, ::testing::ValuesIn(samplePrograms()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           std::string name = p.param.substr(0, p.param.rfind('.'));
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
