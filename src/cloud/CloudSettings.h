#pragma once

#include <map>
#include <optional>
#include <string>

namespace cloud {

// The providers' settings: the application's client ids and secrets at
// each service and the service endpoints, as "key=value" lines ("#" starts
// a comment) in FILE_NAME of the application storage folder. The file holds
// secrets, so it is read only when its owner alone may read it; a file that
// others can read counts as absent (and `refused` says so). No secret is
// ever built into the program.
class CloudSettings {
 public:
  static constexpr const char* FILE_NAME = "cloud.conf";

  explicit CloudSettings(const std::string& storagePath);

  std::optional<std::string> get(const std::string& key) const;
  std::string get(const std::string& key, const std::string& fallback) const;

  const std::string& path() const { return path_; }
  bool refused() const { return refused_; }

 private:
  std::string path_;
  bool refused_ = false;
  std::map<std::string, std::string> values_;
};

}  // namespace cloud
