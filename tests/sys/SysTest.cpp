/*
 * Runs Sys against the real operating system: child processes, environment, working directory,
 * program facts and URL opening. These calls act on the whole process, so the test variable, the
 * directory and the URL hook are put back before a test ends, while the argument list stays set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "rt/Error.h"
#include "sys/FileSystem.h"
#include "sys/Sys.h"

using sys::Sys;

TEST(SysTest, CommandPassesArgumentsWithoutAShell) {
  auto dir = std::filesystem::temp_directory_path() / ("qn-sys-cmd-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Through a shell this name would run commands, redirect and split.
  std::string name = "a b; touch pwned $(touch pwned2) `touch pwned3` > c && echo *";
  // The name holds no slash, so it is one valid file name, and a single matching entry shows it
  // arrived as one argument.
  EXPECT_EQ(Sys::command("touch", {(dir / name).string()}), 0);
  auto entries = sys::FileSystem::readDirectory(dir.string());
  EXPECT_EQ(entries, std::vector<std::string>{name});

  EXPECT_EQ(Sys::command("false"), 1);
  EXPECT_EQ(Sys::command("/bin/sh", {"-c", "exit 7"}), 7);
  // $$ is the shell's own pid, so the child dies by signal 15 and the result is 143.
  EXPECT_EQ(Sys::command("/bin/sh", {"-c", "kill -TERM $$"}), 128 + 15);
  try {
    Sys::command("qn-no-such-program", {"x"});
    ADD_FAILURE() << "no error";
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), "Can't run qn-no-such-program: No such file or directory");
  }
  std::filesystem::remove_all(dir);
}

TEST(SysTest, EnvironmentAndWorkingDirectory) {
  Sys::putEnv("QN_SYS_TEST_VAR", "v 1");
  EXPECT_EQ(Sys::getEnv("QN_SYS_TEST_VAR"), "v 1");
  Sys::putEnv("QN_SYS_TEST_VAR", std::nullopt);
  EXPECT_FALSE(Sys::getEnv("QN_SYS_TEST_VAR").has_value());

  std::string before = Sys::getCwd();
  Sys::setCwd("/tmp");
  // canonical() allows for /tmp being a symbolic link.
  EXPECT_EQ(Sys::getCwd(), std::filesystem::canonical("/tmp").string() + "/");
  EXPECT_THROW(Sys::setCwd("/qn/none"), rt::Error);
  Sys::setCwd(before);
  EXPECT_EQ(Sys::getCwd(), before);
}

TEST(SysTest, ProgramFacts) {
  EXPECT_EQ(Sys::systemName(), "Linux");
  EXPECT_EQ(std::filesystem::path(Sys::programPath()).filename(), "sys_tests");
  EXPECT_GT(Sys::time(), 1.6e9);
  double a = Sys::stamp();
  EXPECT_LE(a, Sys::stamp());

  char prog[] = "/bin/quarnel", a1[] = "-a", a2[] = "two words";
  char* argv[] = {prog, a1, a2, nullptr};
  // A static initialiser runs once even when the test is repeated in one process, where a second
  // setArgs would throw as below.
  static bool once = (Sys::setArgs(3, argv), true);  // arguments are set once per process
  (void)once;
  EXPECT_EQ(Sys::args(), (std::vector<std::string>{"-a", "two words"}));
  EXPECT_THROW(Sys::setArgs(3, argv), rt::Error);
}

TEST(SysTest, OpenURLGoesThroughTheHook) {
  std::vector<std::string> opened;
  // The hook refers to the local vector, so the previous hook must be back before this test
  // returns.
  auto previous = Sys::setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  Sys::openURL("https://example.org/a?b=c&d");
  EXPECT_THROW(Sys::openURL("--help"), rt::Error) << "would reach xdg-open as an option";
  EXPECT_THROW(Sys::openURL(""), rt::Error);
  Sys::setUrlOpener(previous);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a?b=c&d"});
}
