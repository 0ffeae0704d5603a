#pragma once

#include <array>
#include <memory>

#include "q3d/core/managers/Stage3DProxyFwd.h"

namespace nme::display3D {
class Context3D;
}

namespace q3d::core::base {

// One GPU resource per context slot: made at its first use on a slot,
// remade (the old one disposed) when the slot's context changes, uploaded
// at its first use after an invalidation.
template <class Resource>
class ContextSlots {
 public:
  using Ptr = std::shared_ptr<Resource>;
  static constexpr int SLOTS = managers::STAGE3D_SLOTS;

  // The slot's resource for the proxy's current context; `make` builds a
  // new one, `upload` fills it when the slot is marked for upload. The
  // proxy (a Stage3DProxy) is a parameter type so that this header, which
  // every geometry includes, does without the proxy's definition.
  template <class Proxy, class Make, class Upload, class Dispose>
  const Ptr& use(Proxy& proxy, Make make, Upload upload, Dispose dispose) {
    const auto slot = static_cast<std::size_t>(proxy.get_stage3DIndex());
    const auto& context = proxy.get_context3D();
    if (!resources_[slot] || contexts_[slot].lock() != context) {
      if (resources_[slot]) dispose(resources_[slot]);
      resources_[slot] = make();
      contexts_[slot] = context;
      invalid_[slot] = true;
    }
    if (invalid_[slot]) {
      upload(*resources_[slot]);
      invalid_[slot] = false;
    }
    return resources_[slot];
  }
  void invalidateAll() { invalid_.fill(true); }
  template <class Dispose>
  void disposeAll(Dispose dispose) {
    for (auto& r : resources_) {
      if (r) dispose(r);
      r.reset();
    }
  }
  template <class Dispose>
  void disposeSlot(int slot, Dispose dispose) {
    auto& r = resources_[static_cast<std::size_t>(slot)];
    if (r) dispose(r);
    r.reset();
  }
  const Ptr& at(int slot) const { return resources_[static_cast<std::size_t>(slot)]; }
  bool invalid(int slot) const { return invalid_[static_cast<std::size_t>(slot)]; }

 private:
  std::array<Ptr, SLOTS> resources_{};
  std::array<std::weak_ptr<nme::display3D::Context3D>, SLOTS> contexts_{};
  std::array<bool, SLOTS> invalid_{};
};

}  // namespace q3d::core::base
