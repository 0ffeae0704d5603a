#include "nme/backend/window/DisplayLoss.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

namespace nme::backend {

namespace {

std::mutex& lossSaversMutex() {
  static std::mutex m;
  return m;
}

std::map<int, DisplayLossSaver>& lossSavers() {
  static std::map<int, DisplayLossSaver> all;
  return all;
}

int lossSaverNextId = 0;
std::atomic<bool> lossEnding{false};

}  // namespace

int addDisplayLossSaver(DisplayLossSaver saver) {
  std::lock_guard lock(lossSaversMutex());
  int id = ++lossSaverNextId;
  lossSavers()[id] = std::move(saver);
  return id;
}

void removeDisplayLossSaver(int id) {
  std::lock_guard lock(lossSaversMutex());
  lossSavers().erase(id);
}

void endAtDisplayLoss(const std::string& message) {
  if (!lossEnding.exchange(true)) {
    // Copies: a saver may remove itself (or another) as it saves.
    std::vector<DisplayLossSaver> run;
    {
      std::lock_guard lock(lossSaversMutex());
      for (const auto& [id, saver] : lossSavers()) run.push_back(saver);
    }
    for (const DisplayLossSaver& saver : run) {
      try {
        if (saver) saver();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "Saving at the display's loss failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "Saving at the display's loss failed\n");
      }
    }
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  // Not exit(): the handlers and destructors it runs would ask the lost
  // display for more and meet the cut again.
  ::_exit(1);
}

}  // namespace nme::backend
