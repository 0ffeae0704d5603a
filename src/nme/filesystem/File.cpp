#include "nme/filesystem/File.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "rt/Bind.h"
#include "sys/FileSystem.h"
#include "sys/Sys.h"

namespace nme::filesystem {
namespace {

constexpr const char* APP_DIR_NAME = "quarnel";

std::string normalise(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> absoluteEnv(const char* name) {
  auto value = sys::Sys::getEnv(name);
  if (value && !value->empty() && (*value)[0] == '/') return normalise(*value);
  return std::nullopt;
}

std::string homeDirectory() {
  if (auto home = absoluteEnv("HOME")) return *home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return normalise(pw->pw_dir);
  return "/tmp";
}

FilePtr madeDirectory(const std::string& path) {
  try {
    sys::FileSystem::createDirectory(path);
  } catch (const std::exception&) {
    // Reported by whoever writes there; the path itself is still right.
  }
  return std::make_shared<File>(path);
}

}  // namespace

File::File(const std::optional<std::string>& path) : path_(normalise(path.value_or(""))) {}

FilePtr File::get_applicationStorageDirectory() {
  if (auto dir = absoluteEnv("QN_STORAGE_DIR")) return madeDirectory(*dir);
  std::string config = absoluteEnv("XDG_CONFIG_HOME").value_or(homeDirectory() + "/.config");
  return madeDirectory(config + "/" + APP_DIR_NAME);
}

FilePtr File::get_documentsDirectory() {
  if (auto dir = absoluteEnv("QN_DOCUMENTS_DIR")) return madeDirectory(*dir);
  if (auto dir = absoluteEnv("XDG_DOCUMENTS_DIR")) return madeDirectory(*dir);
  return madeDirectory(homeDirectory() + "/Documents");
}

FilePtr File::get_applicationDirectory() {
  std::string exe = sys::Sys::programPath();
  return std::make_shared<File>(exe.substr(0, std::max<std::size_t>(exe.rfind('/'), 1)));
}

std::string File::set_nativePath(const std::string& path) {
  path_ = normalise(path);
  return path_;
}

bool File::get_exists() const { return !path_.empty() && sys::FileSystem::exists(path_); }

bool File::get_isDirectory() const { return get_exists() && sys::FileSystem::isDirectory(path_); }

std::string File::get_name() const {
  if (path_ == "/") return "";
  auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::optional<std::string> File::get_extension() const {
  std::string name = get_name();
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return name.substr(dot + 1);
}

FilePtr File::get_parent() const {
  if (path_.empty() || path_ == "/") return nullptr;
  auto slash = path_.rfind('/');
  if (slash == std::string::npos) return nullptr;
  return std::make_shared<File>(slash == 0 ? "/" : path_.substr(0, slash));
}

FilePtr File::resolvePath(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return std::make_shared<File>(path);
  if (path.empty()) return std::make_shared<File>(path_);
  return std::make_shared<File>(path_ == "/" ? "/" + path : path_ + "/" + path);
}

std::vector<FilePtr> File::getDirectoryListing() const {
  std::vector<std::string> names = sys::FileSystem::readDirectory(path_);
  std::sort(names.begin(), names.end());
  std::vector<FilePtr> out;
  out.reserve(names.size());
  for (const std::string& n : names) out.push_back(resolvePath(n));
  return out;
}

QN_REGISTER_CLASS(File, "nme.filesystem.File", rt::Object) {
  c.ctor<std::optional<std::string>>();
  c.prop("nativePath", &File::get_nativePath, &File::set_nativePath);
  c.prop("exists", &File::get_exists);
  c.prop("isDirectory", &File::get_isDirectory);
  c.prop("name", &File::get_name);
  c.prop("extension", &File::get_extension);
  c.prop("parent", &File::get_parent);
  c.field("preventBackup", &File::preventBackup);
  c.method("resolvePath", &File::resolvePath);
  c.method("getDirectoryListing", &File::getDirectoryListing);
  c.staticProp("applicationStorageDirectory", &File::get_applicationStorageDirectory);
  c.staticProp("documentsDirectory", &File::get_documentsDirectory);
  c.staticProp("applicationDirectory", &File::get_applicationDirectory);
}

}  // namespace nme::filesystem
