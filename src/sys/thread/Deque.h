#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "rt/Turn.h"
#include "sys/thread/Thread.h"

namespace sys::thread {

// A thread-safe double-ended queue for any number of producers and consumers.
template <class T>
class Deque {
 public:
  // Appends at the back and wakes one waiting reader.
  void add(T value) {
    {
      std::lock_guard lock(m_);
      items_.push_back(std::move(value));
    }
    ready_.notify_one();
  }

  // Puts in front, to be popped next.
  void push(T value) {
    {
      std::lock_guard lock(m_);
      items_.push_front(std::move(value));
    }
    ready_.notify_one();
  }

  // Takes the front item. Without block an empty deque gives nothing at once;
  // with block it waits, raising Interrupted when the caller is interrupted.
  std::optional<T> pop(bool block) {
    auto take = [&]() -> std::optional<T> {
      T value = std::move(items_.front());
      items_.pop_front();
      return value;
    };
    {
      std::lock_guard lock(m_);
      if (!items_.empty()) return take();
      if (!block) return std::nullopt;
    }
    std::stop_token token = Thread::interruptToken();
    // Taken back once the mutex is free again: a producer in the turn wants it.
    rt::Waiting waiting;
    std::unique_lock lock(m_);
    rt::mayBlock();
    ready_.wait(lock, token, [&] { return !items_.empty(); });
    if (items_.empty()) throw Interrupted();
    return take();
  }

  // How many wait: a moment's count, for a reader that waits for a number
  // of messages to have arrived.
  std::size_t size() {
    std::lock_guard lock(m_);
    return items_.size();
  }

 private:
  std::mutex m_;
  std::condition_variable_any ready_;
  std::deque<T> items_;
};

}  // namespace sys::thread
