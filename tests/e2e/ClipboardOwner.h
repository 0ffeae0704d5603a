#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace e2e {

// Another program's clipboard: holds the X11 CLIPBOARD with a text and hands
// it over (as UTF-8, in one piece) to whoever asks, each time only after a
// delay, as a slow owner on a loaded machine does.
class ClipboardOwner {
 public:
  ClipboardOwner(const std::string& display, std::string text, int delayMs);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Whether it holds the clipboard yet and has not lost it.
  bool owns() const { return owns_; }
  // The texts it handed over.
  int served() const { return served_; }

 private:
  void serve();

  std::string display_, text_;
  int delayMs_;
  std::atomic<bool> owns_{false}, stop_{false}, ready_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace e2e
