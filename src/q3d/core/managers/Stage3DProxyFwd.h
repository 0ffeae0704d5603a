#pragma once

#include <memory>

// The proxy's name alone, for headers that only pass proxies around, so
// that a change to the proxy does not rebuild every material, animator and
// texture of the engine.
namespace q3d::core::managers {

class Stage3DProxy;
using Stage3DProxyPtr = std::shared_ptr<Stage3DProxy>;

// GPU context slots of a stage (Stage3DProxy::SLOTS).
inline constexpr int STAGE3D_SLOTS = 8;

}  // namespace q3d::core::managers
