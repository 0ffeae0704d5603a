#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "rt/Dynamic.h"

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
//
// browseForOpen and browseForSave show the desktop's own file dialog beside
// the loop, which keeps running; the chosen path becomes nativePath and
// "select" follows on the main thread. A cancelled dialog dispatches
// nothing.
class File : public events::EventDispatcher {
  QN_OBJECT(File)
 public:
  // What a dialog asks: its kind, its title and the path it starts from.
  struct DialogRequest {
    bool save = false;
    std::string title;
    std::string path;
  };
  // Stands in for the desktop's dialog when set (tests answer with it): the
  // chosen path, or null for a cancel. Called on the main thread.
  static std::function<std::optional<std::string>(const DialogRequest&)> dialogResponder;

  explicit File(const std::optional<std::string>& path = std::nullopt);

  // What a dialog chose comes from the loop.
  bool nmeDispatchedByMainLoop(const std::string& type) const override { return type == events::Event::SELECT; }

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

  void browseForOpen(const std::string& title, const rt::Dynamic& typeFilter = rt::Dynamic());
  void browseForSave(const std::string& title);

  // Backups are the desktop's business; the flag is kept for callers.
  bool preventBackup = false;

 private:
  void browse(DialogRequest request);
  std::string path_;
};

}  // namespace nme::filesystem
