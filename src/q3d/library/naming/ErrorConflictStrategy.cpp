#include "q3d/library/naming/ErrorConflictStrategy.h"

#include "nme/errors/Error.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::library::naming {

void ErrorConflictStrategy::resolveConflict(const assets::NamedAssetBasePtr& changedAsset,
                                            const assets::NamedAssetBasePtr&, AssetMap&,
                                            const std::optional<std::string>&) {
  const auto& path = rt::deref(changedAsset).get_assetFullPath();
  std::string text = "[";
  for (std::size_t i = 0; i < path.size(); ++i) text += (i ? "," : "") + path[i].value_or("null");
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>(
      "Asset name collision while Asset3DLibrary.namingStrategy set to Asset3DLibrary.THROW_ERROR. Asset path: " +
          text + "]",
      0));
}

QN_REGISTER_CLASS(ErrorConflictStrategy, "q3d.library.naming.ErrorConflictStrategy", ConflictStrategyBase) {
  c.ctor<>();
}

}  // namespace q3d::library::naming
