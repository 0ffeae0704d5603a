#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace db {
class SqliteConnection;
}

namespace sys::io {
class FileOutput;
}

namespace view {

// Copies between disk files and the content BLOBs of a project, in pieces
// of a fixed size through one buffer, on the calling thread. Neither
// direction ever holds a whole file in memory, and neither leaves half a
// copy behind:
//  - an import runs in one transaction, so a failure, a cancel or the end
//    of the process leaves the project as it was (a new file absent, an
//    existing one with its old content);
//  - an export writes a temporary file beside the target and renames it
//    over the target once complete; a failure removes it, and the next
//    export to the same target removes those that a killed process left
//    (a live export holds a lock on its own).
// progress(share) follows every piece, with the share done (0 to 1);
// cancel, when given, is read between pieces and ends the copy with the
// error "Cancelled".
class ContentCopy {
 public:
  using Progress = std::function<void(double share)>;
  struct NewFile {
    int parentId = -1;
    std::string name;
    std::optional<std::string> extension;
    std::string contentType;
  };

  static constexpr const char* CANCELLED = "Cancelled";

  // Into the content of the file id, or of a new file made in the same
  // transaction when newFile is given; returns the file's id.
  static int importFile(const std::shared_ptr<db::SqliteConnection>& connection,
                        const std::optional<NewFile>& newFile, int id, const std::string& path, int chunk,
                        const Progress& progress, const std::atomic<bool>* cancel = nullptr);
  // A failed write is said for path, the file the user chose, never for
  // the temporary beside it.
  static void exportFile(const std::shared_ptr<db::SqliteConnection>& connection, int id, const std::string& path,
                         int chunk, const Progress& progress, const std::atomic<bool>* cancel = nullptr);
  // Opens the export's temporary for writing: the file itself when unset.
  // Tests put a writer here that fails as a full disk does.
  static std::function<std::shared_ptr<sys::io::FileOutput>(const std::string& temporary)> openOutput;

  // The statements that mark a file as being written and give it a
  // zero-filled content of its size, and the one that releases it; they
  // run inside the caller's transaction.
  static void lockAndReserve(const std::shared_ptr<db::SqliteConnection>& connection, int id, std::int64_t size);
  static void unlock(const std::shared_ptr<db::SqliteConnection>& connection, int id);
};

}  // namespace view
