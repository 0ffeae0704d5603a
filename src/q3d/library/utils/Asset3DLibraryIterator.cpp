/*
 * Walks assets by index over one of two lists: the source, which is the bundle's own list or the
 * one handed in, or the matches that filter() copied out of it. Both constructors end in filter(),
 * which decides which list is the view. From then on next() and get_currentAsset() read that view
 * through _idx, which filter() leaves where it stands, so call reset() to start again after
 * filtering anew.
 */
#include "q3d/library/utils/Asset3DLibraryIterator.h"

#include "q3d/library/Asset3DLibraryBundle.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::library::utils {

Asset3DLibraryIterator::Asset3DLibraryIterator(std::vector<AssetPtr> assets,
                                               const std::optional<std::string>& assetTypeFilter,
                                               const std::optional<std::string>& namespaceFilter,
                                               const rt::Dynamic& filterFunc)
    : _assets(std::move(assets)) {
  filter(assetTypeFilter, namespaceFilter, filterFunc);
}

Asset3DLibraryIterator::Asset3DLibraryIterator(std::shared_ptr<Asset3DLibraryBundle> bundle,
                                               const std::optional<std::string>& assetTypeFilter,
                                               const std::optional<std::string>& namespaceFilter,
                                               const rt::Dynamic& filterFunc)
    : _bundle(std::move(bundle)) {
  filter(assetTypeFilter, namespaceFilter, filterFunc);
}

// The bundle's list is returned by reference and looked up on each call, so an unfiltered walk
// never works from a stale copy.
const std::vector<Asset3DLibraryIterator::AssetPtr>& Asset3DLibraryIterator::source() const {
  return _bundle ? _bundle->_assets : _assets;
}

void Asset3DLibraryIterator::filter(const std::optional<std::string>& assetTypeFilter,
                                    const std::optional<std::string>& namespaceFilter, const rt::Dynamic& filterFunc) {
  // With no criterion at all nothing is copied, and view() falls through to the source.
  _isFiltered = assetTypeFilter || namespaceFilter || !filterFunc.isNull();
  _filtered.clear();
  if (!_isFiltered) return;
  for (const AssetPtr& entry : source()) {
    auto& asset = rt::deref(entry);  // a list handed in may hold what is no asset
    if (assetTypeFilter && asset.get_assetType() != *assetTypeFilter) continue;
    if (namespaceFilter && asset.get_assetNamespace() != namespaceFilter) continue;
    // Called last, so the function sees only assets that passed the type and namespace tests. Only
    // a null result rejects; any other result keeps the asset.
    if (!filterFunc.isNull() && filterFunc(rt::Dynamic::fromObject(entry)).isNull()) continue;
    _filtered.push_back(entry);
  }
}

Asset3DLibraryIterator::AssetPtr Asset3DLibraryIterator::get_currentAsset() const {
  const auto& v = view();
  // setIndex() takes any int, so the index is checked at both ends; the sign test must precede the
  // cast, which would turn -1 into a huge value.
  return _idx >= 0 && static_cast<std::size_t>(_idx) < v.size() ? v[_idx] : nullptr;
}

Asset3DLibraryIterator::AssetPtr Asset3DLibraryIterator::next() {
  AssetPtr result = get_currentAsset();
  // Moves on even when the result is null: over two assets, three calls give the first, the second
  // and null, and leave _idx at 3.
  ++_idx;
  return result;
}

QN_REGISTER_CLASS(Asset3DLibraryIterator, "q3d.library.utils.Asset3DLibraryIterator", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  using T = Asset3DLibraryIterator;
  c.ctor<std::vector<T::AssetPtr>, std::optional<std::string>, std::optional<std::string>, rt::Dynamic>(
      rt::declared, rt::declared, rt::declared, rt::declared);
  c.prop("_assets", &T::get_assets);
  c.prop("_filtered", &T::get_filtered);
  c.field("_idx", &T::_idx);
  c.prop("currentAsset", &T::get_currentAsset);
  c.prop("numAssets", &T::get_numAssets);
  c.method("filter", &T::filter);
  c.method("next", &T::next);
  c.method("reset", &T::reset);
  c.method("setIndex", &T::setIndex);
}

}  // namespace q3d::library::utils
