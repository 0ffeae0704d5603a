#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/Object.h"

namespace nme::filesystem {

class File;
using FilePtr = std::shared_ptr<File>;

// A path on the local disk and what can be asked of it. The special
// directories follow the desktop rules, and the variables QN_STORAGE_DIR and
// QN_DOCUMENTS_DIR override them so that tests never touch a real home:
//  - applicationStorageDirectory: $XDG_CONFIG_HOME/quarnel or ~/.config/quarnel;
//  - documentsDirectory: $XDG_DOCUMENTS_DIR or ~/Documents;
//  - applicationDirectory: the directory of the executable.
// The storage and documents directories are created when missing.
class File : public rt::Object {
  QN_OBJECT(File)
 public:
  explicit File(const std::optional<std::string>& path = std::nullopt);

  static FilePtr get_applicationStorageDirectory();
  static FilePtr get_documentsDirectory();
  static FilePtr get_applicationDirectory();

  std::string get_nativePath() const { return path_; }
  std::string set_nativePath(const std::string& path);
  bool get_exists() const;
  bool get_isDirectory() const;
  // The last path component.
  std::string get_name() const;
  // The text after the last "." of the name; null when the name has none.
  std::optional<std::string> get_extension() const;
  // Null for the root and for an empty path.
  FilePtr get_parent() const;
  // An absolute path stands for itself; anything else is joined to this path.
  FilePtr resolvePath(const std::string& path) const;
  // The entries of this directory sorted by name; a file or a missing path
  // raises the file system's error.
  std::vector<FilePtr> getDirectoryListing() const;

  // Backups are the desktop's business; the flag is kept for callers.
  bool preventBackup = false;

 private:
  std::string path_;
};

}  // namespace nme::filesystem
