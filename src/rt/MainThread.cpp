#include "rt/MainThread.h"

#include <atomic>
#include <thread>

namespace rt {
namespace {

const std::thread::id mainThread = std::this_thread::get_id();
std::atomic<void (*)(std::function<void()>)> poster{nullptr};

}  // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThread; }

void setMainThreadPoster(void (*post)(std::function<void()>)) { poster.store(post); }

void onMainThread(std::function<void()> job) noexcept {
  auto post = poster.load();
  if (post && !isMainThread()) {
    try {
      post(std::move(job));  // nothing of it stays on this thread
      return;
    } catch (...) {
      // no room to post it: done here after all
    }
  }
  try {
    job();
  } catch (...) {
  }
}

}  // namespace rt
