#include "rt/StaticJournal.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "rt/ClassInfo.h"

namespace rt {

namespace {

thread_local int recordingDepth = 0;

struct Journal {
  std::mutex mutex;
  std::vector<std::pair<const Member*, Dynamic>> entries;
};

Journal& journal() {
  static Journal* j = new Journal;  // lives to the end: restored from late teardown too
  return *j;
}

}  // namespace

StaticJournal::Recording::Recording() { ++recordingDepth; }
StaticJournal::Recording::~Recording() { --recordingDepth; }

void StaticJournal::noteWrite(const Member& member) {
  if (recordingDepth == 0 || !member.get || !member.set) return;
  Journal& j = journal();
  std::lock_guard lock(j.mutex);
  for (const auto& entry : j.entries)
    if (entry.first == &member) return;
  j.entries.emplace_back(&member, member.get(nullptr));
}

void StaticJournal::restoreAll() {
  std::vector<std::pair<const Member*, Dynamic>> entries;
  {
    Journal& j = journal();
    std::lock_guard lock(j.mutex);
    entries.swap(j.entries);
  }
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    try {
      it->first->set(nullptr, it->second);
    } catch (...) {
      // A static that refuses its own earlier value keeps the later one.
    }
  }
}

}  // namespace rt
