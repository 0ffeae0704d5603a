#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestUtil.h"

// Every test binary runs with its own storage and documents directories, so
// no test ever touches the real home of whoever runs it, and with a
// temporary folder of its own as $TMPDIR, so that nothing it or the
// programs it starts write lands at a name in /tmp that another user's run
// may hold.
int main(int argc, char** argv) {
  // A run of one test that another test starts (the end-to-end tests run
  // the program's window as a run of their own binary) is never one shard
  // of its parent's: it runs the test it is given.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--gtest_also_run_disabled_tests") {
      unsetenv("GTEST_TOTAL_SHARDS");
      unsetenv("GTEST_SHARD_INDEX");
    }
  ::testing::InitGoogleTest(&argc, argv);
  int rc = 1;
  {
    qntest::TempDir base("test");
    std::filesystem::create_directories(base.path("storage"));
    std::filesystem::create_directories(base.path("documents"));
    std::filesystem::create_directories(base.path("tmp"));
    setenv("QN_STORAGE_DIR", base.path("storage").c_str(), 0);
    setenv("QN_DOCUMENTS_DIR", base.path("documents").c_str(), 0);
    setenv("TMPDIR", base.path("tmp").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rc = RUN_ALL_TESTS();
  }
  return rc;
}
