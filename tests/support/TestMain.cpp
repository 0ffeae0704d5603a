#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Every test binary runs with its own storage and documents directories, so
// no test ever touches the real home of whoever runs it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string base = std::filesystem::temp_directory_path() / ("qn-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(base + "/storage");
  std::filesystem::create_directories(base + "/documents");
  setenv("QN_STORAGE_DIR", (base + "/storage").c_str(), 0);
  setenv("QN_DOCUMENTS_DIR", (base + "/documents").c_str(), 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return rc;
}
