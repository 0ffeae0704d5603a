#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "editor/EditorRequest.h"
#include "sys/thread/Deque.h"

namespace editor {

// The worker thread of one editor and its two queues: requests from the
// editor, replies to that editor alone. No other editor can take a reply
// meant for this one, and a worker that fails still replies, so the editor
// may wait for it without spinning.
class EditorWorker {
 public:
  using StopQuery = std::function<bool()>;
  // What a pass does; run on the worker thread.
  struct Hooks {
    // Highlights text from the changed character (-1: all); false when it
    // stopped early.
    std::function<bool(const std::string& text, int beginIndex, const StopQuery& shouldStop)> highlight;
    std::function<bool(const std::string& pattern, const std::string& text, SearchResult& result,
                       const StopQuery& shouldStop)>
        search;
    // After each pass, with the search pattern in force.
    std::function<void(const std::optional<std::string>& pattern)> passDone;
  };

  // Starts the thread; fails with the platform's error when it cannot.
  static std::shared_ptr<EditorWorker> start(Hooks hooks);

  // Main thread.
  void post(EditorRequestPtr request) { requests_.add(std::move(request)); }
  std::optional<EditorReply> poll();
  // Blocks until a reply arrives; nothing once the worker has ended and
  // every reply it sent has been taken.
  std::optional<EditorReply> wait();
  // Posts an exit request and waits until the thread has left its loop.
  void stop();
  bool ended();

  EditorWorker() = default;
  EditorWorker(const EditorWorker&) = delete;
  EditorWorker& operator=(const EditorWorker&) = delete;

 private:
  void run(const Hooks& hooks);
  void loop(const Hooks& hooks);
  void reply(EditorReply r);

  sys::thread::Deque<EditorRequestPtr> requests_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<EditorReply> replies_;
  bool ended_ = false;
};

using EditorWorkerPtr = std::shared_ptr<EditorWorker>;

}  // namespace editor
