#pragma once

#include <string>

namespace q3d::library::assets {

// What a concrete asset class adds to NamedAssetBase, which every asset
// derives from and through which assets are handled: its kind and the
// release of what it holds. A class may list this interface beside
// NamedAssetBase to make a missing definition of either an error.
class IAsset {
 public:
  virtual ~IAsset() = default;
  virtual std::string get_assetType() const = 0;
  virtual void dispose() = 0;
};

}  // namespace q3d::library::assets
