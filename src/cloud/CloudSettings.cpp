#include "cloud/CloudSettings.h"

#include <sys/stat.h>

#include <fstream>

#include "rt/StringTools.h"

namespace cloud {

CloudSettings::CloudSettings(const std::string& storagePath) : path_(storagePath + "/" + FILE_NAME) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    refused_ = true;
    return;
  }
  std::ifstream in(path_);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = rt::StringTools::trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    values_[rt::StringTools::trim(t.substr(0, eq))] = rt::StringTools::trim(t.substr(eq + 1));
  }
}

std::optional<std::string> CloudSettings::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

std::string CloudSettings::get(const std::string& key, const std::string& fallback) const {
  return get(key).value_or(fallback);
}

}  // namespace cloud
