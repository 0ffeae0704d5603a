#pragma once

#include <memory>

#include "nme/events/EventDispatcher.h"

namespace q3d::loaders {
class AssetLoader;
}

namespace q3d::loaders::misc {

// What a load hands back: listeners registered on it go to the load's
// asset loader. An event dispatched on the token itself reaches none of them.
class AssetLoaderToken : public nme::events::EventDispatcher {
  QN_OBJECT(AssetLoaderToken)
 public:
  explicit AssetLoaderToken(std::shared_ptr<AssetLoader> loader = nullptr);

  using EventDispatcher::addEventListener;
  void addEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false, int priority = 0,
                        bool useWeakReference = false) override;
  void removeEventListener(const std::string& type, const rt::Dynamic& listener, bool useCapture = false) override;
  bool hasEventListener(const std::string& type) const;
  bool willTrigger(const std::string& type) const override;

  const std::shared_ptr<AssetLoader>& get_loader() const { return _loader; }

  // Reachable by name.
  std::shared_ptr<AssetLoader> _loader;
};

using AssetLoaderTokenPtr = std::shared_ptr<AssetLoaderToken>;

}  // namespace q3d::loaders::misc
