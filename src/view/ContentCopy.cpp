/*
 * Moves bytes between disk files and SQLite content BLOBs in two loops of the same shape: look for
 * a cancel, move one piece, advance the offset, report the share done. An import sizes the BLOB
 * first and then fills it by offset, since SQLite's incremental BLOB writes can't change a BLOB's
 * length. An export fills a temporary and lets it take the target's place only after the output is
 * closed.
 */
#include "view/ContentCopy.h"

#include <climits>

#include "db/SqliteBlob.h"
#include "db/SqliteConnection.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/ScopeGuard.h"
#include "sys/FileSystem.h"
#include "sys/io/File.h"
#include "sys/io/FileInput.h"
#include "sys/io/FileOutput.h"
#include "sys/io/IoError.h"
#include "view/TemporaryFile.h"

namespace view {

namespace {

// A null pointer means the caller offers no cancel, so the copy just goes on.
void checkCancel(const std::atomic<bool>* cancel) {
  if (cancel && cancel->load()) throw rt::Error(ContentCopy::CANCELLED);
}

}  // namespace

std::function<std::shared_ptr<sys::io::FileOutput>(const std::string&)> ContentCopy::openOutput;

void ContentCopy::lockAndReserve(const std::shared_ptr<db::SqliteConnection>& c, int id, std::int64_t size) {
  c->request("UPDATE ProjectStructure SET locked=1 WHERE id=?", {id});
  c->request("UPDATE ProjectStructureContent SET content=? WHERE content_id=?",
             {rt::makeRecord({{"zeroBlobSize", size}}), id});
}

void ContentCopy::unlock(const std::shared_ptr<db::SqliteConnection>& c, int id) {
  c->request("UPDATE ProjectStructure SET locked=0 WHERE id=?", {id});
}

int ContentCopy::importFile(const std::shared_ptr<db::SqliteConnection>& c, const std::optional<NewFile>& newFile,
                            int id, const std::string& path, int chunk, const Progress& progress,
                            const std::atomic<bool>* cancel) {
  // The size is taken once: a file that grows meanwhile is copied up to it.
  std::int64_t size = sys::FileSystem::stat(path).size;
  // BLOB offsets are 32-bit.
  if (size > INT_MAX) throw rt::Error("File too large: " + path);
  auto input = sys::io::File::read(path);
  // The guard stands outside the transaction, so a throw from within it closes the input too.
  auto closeInput = rt::onExit([&] { input->close(); });
  db::inTransaction(*c, [&] {
    if (newFile) {
      c->request(
          "INSERT INTO ProjectStructure (parentId, type, name, extension, content_type, locked) VALUES (?,?,?,?,?,?)",
          {newFile->parentId, 1, newFile->name,
           newFile->extension ? rt::Dynamic(*newFile->extension) : rt::Dynamic(), newFile->contentType, 1});
      // Taken before the content row goes in, because that INSERT could change SQLite's last
      // insert id.
      id = c->lastInsertId();
      c->request("INSERT INTO ProjectStructureContent (content_id) VALUES (?)", {id});
    }
    lockAndReserve(c, id, size);
    {
      auto blob = db::SqliteBlob::open(c, "ProjectStructureContent", "content", id);
      // The blob is closed at the end of this inner block, before the row is unlocked and the
      // transaction ends.
      auto closeBlob = rt::onExit([&] { blob->close(); });
      auto buffer = rt::Bytes::alloc(static_cast<std::size_t>(chunk));
      std::int64_t done = 0;
      while (done < size) {
        checkCancel(cancel);
        // With a chunk of 4096, a size of 10000 goes in pieces of 4096, 4096 and 1808. A size of 0
        // skips the loop, so progress is not called.
        int n = static_cast<int>(std::min<std::int64_t>(chunk, size - done));
        int r = 0;
        try {
          r = input->readBytes(buffer->data, 0, n);
        } catch (const sys::io::Eof&) {
          r = 0;
        }
        // A file cut short under the copy would never reach its size.
        if (r <= 0) throw rt::Error("Can't read " + path + ": the file is shorter than when the copy began");
        blob->write(buffer, r, 0, static_cast<int>(done));
        // Advances by what was read, not by n: a short read just leads to another round.
        done += r;
        if (progress) progress(static_cast<double>(done) / static_cast<double>(size));
      }
    }
    unlock(c, id);
  });
  return id;
}

void ContentCopy::exportFile(const std::shared_ptr<db::SqliteConnection>& c, int id, const std::string& path,
                             int chunk, const Progress& progress, const std::atomic<bool>* cancel) {
  auto blob = db::SqliteBlob::open(c, "ProjectStructureContent", "content", id);
  auto closeBlob = rt::onExit([&] { blob->close(); });
  int size = blob->size();
  TemporaryFile held(path);
  const std::string& temporary = held.path();
  try {
    auto output = openOutput ? openOutput(temporary) : sys::io::File::write(temporary);
    auto closeOutput = rt::onExit([&] { output->close(); });
    auto buffer = rt::Bytes::alloc(static_cast<std::size_t>(chunk));
    for (int done = 0; done < size;) {
      checkCancel(cancel);
      int n = std::min(chunk, size - done);
      blob->read(buffer, n, 0, done);
      output->writeFullBytes(buffer->data, 0, n);
      done += n;
      if (progress) progress(static_cast<double>(done) / size);
    }
    // Flushed inside the try, so that a failure on the last buffered bytes gets the handler's
    // wording.
    output->flush();
  } catch (const sys::io::IoError& e) {
    // "Can't write <file>: <cause>": the user knows the file they chose,
    // not the hidden temporary.
    const std::string& text = e.message();
    // The last ": " splits off the cause, so "Can't write a.tmp: No space left" gives "No space
    // left".
    std::size_t colon = text.rfind(": ");
    throw rt::Error("Can't write " + path + ": " + (colon == std::string::npos ? text : text.substr(colon + 2)));
  }
  held.replaceTarget();
}

}  // namespace view
