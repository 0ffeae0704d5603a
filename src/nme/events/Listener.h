#pragma once

#include <atomic>
#include <memory>

#include "rt/Dynamic.h"
#include "rt/Object.h"

namespace rt {
struct Member;
}

namespace nme::events {

// One registration of a function for an event type. `marked` holds the
// session record that owns the listener (null when none does).
class Listener : public rt::Object {
  QN_OBJECT(Listener)
 public:
  Listener(const rt::Dynamic& listener, bool useCapture, int priority, bool useWeakReference);

  // The function, or null once a weakly held receiver is gone.
  rt::Dynamic get_listener() const;
  // Same function (under method equality) and same phase.
  bool is(const rt::Dynamic& listener, bool useCapture) const;
  bool isGone() const;

  bool useCapture;
  int priority;
  bool useWeakReference;
  rt::Dynamic marked;

  // Set when the listener leaves its list, so that a dispatch holding a
  // snapshot of the list skips it.
  bool nmeRemoved = false;
  // Set once a dispatch has said that this listener cannot run there.
  std::atomic<bool> nmeRefusalTold{false};

 private:
  rt::Dynamic strong_;
  // A weak listener that is a bound method holds its receiver weakly; any
  // other function is held strongly, or it would die at once.
  std::weak_ptr<rt::Object> weakReceiver_;
  const rt::Member* weakMethod_ = nullptr;
};

using ListenerPtr = std::shared_ptr<Listener>;

}  // namespace nme::events
