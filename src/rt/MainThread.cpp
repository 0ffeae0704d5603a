#include "rt/MainThread.h"

#include "rt/Turn.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {
namespace {

const std::thread::id mainThread = std::this_thread::get_id();
std::atomic<void (*)(std::function<void()>)> poster{nullptr};

// What other threads left for the main thread to let go of, first to last.
struct Pending {
  std::mutex mutex;
  std::vector<std::function<void()>> jobs;
  std::atomic<bool> any{false};  // a look without the mutex, for every wait of the main thread
  // A run of them waits in the loop's queue: it takes them whenever it
  // comes, so no more are posted meanwhile, however often the main
  // thread's own waits run them first (a script that serves in a loop of
  // its own would else fill the loop's queue, one run for each thread that
  // ended).
  bool posted = false;
};
Pending& pending() {
  static auto* p = new Pending;  // jobs may come during static destruction
  return *p;
}

void runHere(std::function<void()>& job) noexcept {
  try {
    job();
  } catch (...) {
  }
}

}  // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThread; }

std::thread::id mainThreadId() { return mainThread; }

void setMainThreadPoster(void (*post)(std::function<void()>)) {
  {
    std::lock_guard lock(pending().mutex);
    pending().posted = false;  // a loop that goes drops what waits in its queue
  }
  poster.store(post);
  // Without a loop nothing would take them: they run now.
  if (!post && isMainThread()) runMainThreadJobs();
}

void onMainThread(std::function<void()> job) noexcept {
  auto post = poster.load();
  if (!post || isMainThread()) {
    runHere(job);
    return;
  }
  bool first;
  try {
    std::lock_guard lock(pending().mutex);
    pending().jobs.push_back(std::move(job));
    pending().any.store(true, std::memory_order_release);
    first = !pending().posted;
    pending().posted = true;
  } catch (...) {
    runHere(job);  // no room to keep it: done here after all
    return;
  }
  // One wake for a batch: a thousand threads that end at once call the loop
  // once, and none of them waits for another's call.
  if (first) {
    try {
      post([] {
        {
          std::lock_guard lock(pending().mutex);
          pending().posted = false;
        }
        runMainThreadJobs();
      });
    } catch (...) {
      // The next pass of the loop, or the main thread's next wait, runs
      // them; a later job posts again.
      std::lock_guard lock(pending().mutex);
      pending().posted = false;
    }
  }
}

void runMainThreadJobs() noexcept {
  if (!pending().any.load(std::memory_order_acquire) || !isMainThread()) return;
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(pending().mutex);
    pending().any.store(false, std::memory_order_relaxed);
    due.swap(pending().jobs);
  }
  // What they let go of may reach what other threads reach: in the turn,
  // also where the wait that runs them was asked for by a call that ran
  // alone.
  TurnUse turn;
  for (auto& job : due) runHere(job);
}

}  // namespace rt
