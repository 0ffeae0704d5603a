#pragma once

#include "rt/Dynamic.h"

namespace rt {

struct Member;

// Statics written by name while scripts run, each with the value it held
// before the first such write, so that the end of the scripts' session can
// put them back: one session's settings do not leak into the next.
class StaticJournal {
 public:
  // While one lives on a thread, writes by name to statics made on that
  // thread are journaled.
  class Recording {
   public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
  };

  // Called before a static is written by name.
  static void noteWrite(const Member& member);
  // Every journaled static gets its earlier value back, the last written
  // first; the journal is empty afterwards.
  static void restoreAll();
};

}  // namespace rt
