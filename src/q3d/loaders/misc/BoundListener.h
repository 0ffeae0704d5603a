#pragma once

#include <memory>

#include "nme/events/EventDispatcher.h"

namespace q3d::loaders::misc {

// A listener value that calls a method of its owner for events of class E,
// while the owner lives. Owners make each one once, on first use (after
// construction, so the owner is shared), and keep it, so that removing it
// finds the registration.
template <class E, class T>
rt::Dynamic bindListener(T* owner, void (T::*method)(E&)) {
  std::weak_ptr<rt::Object> weak = owner->weak_from_this();
  return nme::events::EventDispatcher::makeListener([weak, owner, method](E& e) {
    if (auto keep = weak.lock()) (owner->*method)(e);
  });
}

// The same, made on first use into `slot`.
template <class E, class T>
const rt::Dynamic& boundListener(rt::Dynamic& slot, T* owner, void (T::*method)(E&)) {
  if (slot.isNull()) slot = bindListener(owner, method);
  return slot;
}

}  // namespace q3d::loaders::misc
