#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace rt {

// Whether the caller runs on the program's main thread: the one that started
// the program (and ran its static initialisers), where the loop, the display
// list and the window live.
bool isMainThread();
std::thread::id mainThreadId();

// Runs the job on the main thread: at once when called there, or while no
// main loop takes jobs; else at the loop's next pass, or when the main
// thread next waits (a script that serves in a loop of its own). For
// letting go of what only the main thread may free (a session, a display
// object) wherever its last holder lets go of it: such jobs run no script.
void onMainThread(std::function<void()> job) noexcept;
// On the main thread: runs what other threads left to it. Elsewhere: nothing.
void runMainThreadJobs() noexcept;
// The main loop's way to take a job from another thread, installed while
// the loop runs (null: none runs; what waits then runs at once).
void setMainThreadPoster(void (*post)(std::function<void()>));

// A value whose last holder may be any thread, and which is let go of on
// the main thread all the same.
// A job that was posted and never ran still lets go of it, where the loop
// drops its jobs.
template <class T>
std::shared_ptr<T> ownedByMainThread(T value) {
  return std::shared_ptr<T>(new T(std::move(value)), [](T* p) {
    std::function<void()> job;
    try {
      job = [last = std::shared_ptr<T>(p)]() mutable { last.reset(); };
    } catch (...) {
      return;  // no room for the job: the failed holder let go of it here
    }
    onMainThread(std::move(job));
  });
}

}  // namespace rt
