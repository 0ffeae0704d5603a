#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sys/io/FileOutput.h"

namespace sys {

class Sys {
 public:
  // Called once from main; args() then gives the arguments after the program path.
  static void setArgs(int argc, char** argv);
  static std::vector<std::string> args();

  static std::optional<std::string> getEnv(const std::string& name);
  // An empty optional removes the variable.
  static void putEnv(const std::string& name, const std::optional<std::string>& value);

  // Wall-clock seconds since 1970-01-01 UTC.
  static double time();
  // Seconds on a clock that never goes back; only differences mean anything.
  static double stamp();
  static void sleep(double seconds);
  static std::string systemName();
  [[noreturn]] static void exit(int code);

  // Runs program with exactly these arguments, with no shell in between, and
  // returns its exit code (128 + the signal number when a signal ended it).
  // The program is looked up on PATH unless it contains a "/".
  static int command(const std::string& program, const std::vector<std::string>& args = {});

  static std::string programPath();
  // The working directory, ending with "/".
  static std::string getCwd();
  static void setCwd(const std::string& path);

  static io::FileOutput& stdout();
  static io::FileOutput& stderr();

  // Opens a URL in the desktop's browser. The default opener runs xdg-open
  // without a shell and does not wait for it; tests replace it to record.
  using UrlOpener = std::function<void(const std::string& url)>;
  static void openURL(const std::string& url);
  // Returns the previous opener; an empty function restores the default.
  static UrlOpener setUrlOpener(UrlOpener opener);
};

}  // namespace sys
