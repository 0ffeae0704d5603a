/*
 * Runs highlighting and search passes for one editor on a thread of its own. post() queues
 * requests, loop() folds waiting edits into one pass, and reply() queues one answer per batch for
 * poll() or wait() to take. mutex_ guards replies_ and ended_, which both threads use. An exit
 * request or an escaping exception ends the thread, and run() then sets ended_ so that blocked
 * callers wake.
 */
#include "editor/EditorWorker.h"

#include <exception>

#include "env/Env.h"
#include "nme/app/MainLoop.h"
#include "sys/thread/Thread.h"

namespace editor {

namespace {

void logFailure(const char* what, int line) {
  env::Env::log(rt::Dynamic(std::string("Highlighting error: ") + what),
                rt::PosInfos{"editor.Editor", "codeProcess", line, __FILE__});
}

}  // namespace

std::shared_ptr<EditorWorker> EditorWorker::start(Hooks hooks) {
  auto worker = std::make_shared<EditorWorker>();
  // The thread's own pointer keeps the worker alive until run() returns, even if the editor lets
  // go of it first.
  sys::thread::Thread::create([worker, hooks = std::move(hooks)] { worker->run(hooks); });
  return worker;
}

std::optional<EditorReply> EditorWorker::poll() {
  std::lock_guard lock(mutex_);
  if (replies_.empty()) return std::nullopt;
  EditorReply r = std::move(replies_.front());
  replies_.pop_front();
  return r;
}

std::optional<EditorReply> EditorWorker::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !replies_.empty() || ended_; });
  if (replies_.empty()) return std::nullopt;
  EditorReply r = std::move(replies_.front());
  replies_.pop_front();
  return r;
}

// A running pass can meet the exit through its stop query. Calling this from a hook would
// deadlock, as the worker would wait for itself.
void EditorWorker::stop() {
  auto exit = std::make_shared<EditorRequest>();
  exit->beginIndex = exit->endIndex = EditorRequest::EXIT;
  post(exit);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ended_; });
}

bool EditorWorker::ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

void EditorWorker::reply(EditorReply r) {
  {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(r));
  }
  changed_.notify_all();
  // The editor takes replies in its frames; an idle loop is woken for one.
  nme::app::MainLoop::post([] {});
}

void EditorWorker::run(const Hooks& hooks) {
  try {
    loop(hooks);
  } catch (const std::exception& e) {
    // Only a wait cut short by interruption gets here; the loop itself
    // survives failing passes.
    logFailure(e.what(), __LINE__);
  } catch (...) {
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

void EditorWorker::loop(const Hooks& hooks) {
  EditorRequestPtr pending;
  std::optional<std::string> pattern;
  EditorRequestPtr textOf;  // the request whose text the next pass processes
  int restartIndex = -1;
  SearchResultPtr passSearch;
  bool ready = false;
  int count = 0;
  // Asking moves a request from the queue into pending, so a hook has to return after the first
  // true: asking again could overwrite the request just taken.
  const StopQuery workerStop = [&] {
    auto next = requests_.pop(false);
    if (!next) return false;
    pending = *next;
    return true;
  };

  for (;;) {
    if (!pending) {
      pending = *requests_.pop(true);
      ready = false;
    }
    while (pending) {
      if (pending->beginIndex < 0) {
        if (pending->isExit()) return;
        if (pending->isSearch()) {
          pattern = pending->commandText;
          textOf = pending;
          ready = true;
          ++count;
        } else {
          ready = false;  // a cancel drops what was taken and not processed
        }
        pending = nullptr;
      } else {
        // Queued edits make one pass: from the last one's start, over its text.
        while (pending && pending->beginIndex >= 0) {
          // Edits queued at 40 and then 12 leave restartIndex 12, the second text and a count of
          // 2.
          restartIndex = pending->beginIndex;
          textOf = pending;
          ready = true;
          ++count;
          auto next = requests_.pop(false);
          pending = next ? *next : nullptr;
        }
      }
      // A request still pending is handled first: an edit at 12 followed by a search makes one
      // pass from 12 over the search's text, and an edit followed by a cancel makes none.
      if (ready && !pending) {
        bool done = false;
        try {
          done = hooks.highlight(textOf->processText, restartIndex, workerStop);
        } catch (const std::exception& e) {
          logFailure(e.what(), __LINE__);
        }
        passSearch = nullptr;
        if (pattern && !pattern->empty() && done) {
          passSearch = std::make_shared<SearchResult>();
          try {
            hooks.search(*pattern, textOf->processText, *passSearch, workerStop);
          } catch (const std::exception& e) {
            // A search that failed midway may have stored only some matches, so the list is
            // dropped.
            passSearch->erase(0);
            logFailure(e.what(), __LINE__);
          }
        }
        if (hooks.passDone) hooks.passDone(pattern);
        restartIndex = -1;
      }
    }
    reply(EditorReply{count, passSearch});
    textOf = nullptr;
    count = 0;
  }
}

}  // namespace editor
