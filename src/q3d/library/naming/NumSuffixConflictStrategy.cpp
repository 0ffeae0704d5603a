/*
 * Finds a free name by splitting a trailing number off the changed asset's name, counting up until
 * the map has no such key, and handing the result to updateNames with both assets. The last number
 * given for a base is kept in _next_suffix between calls. A strategy made by create() takes over
 * the separator but starts with no remembered numbers.
 */
#include "q3d/library/naming/NumSuffixConflictStrategy.h"

#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/NumberText.h"

namespace q3d::library::naming {

NumSuffixConflictStrategy::NumSuffixConflictStrategy(std::optional<std::string> separator)
    : _separator(separator ? std::move(*separator) : ".") {}

void NumSuffixConflictStrategy::resolveConflict(const assets::NamedAssetBasePtr& changedAsset,
                                                const assets::NamedAssetBasePtr& oldAsset, AssetMap& assetsDictionary,
                                                const std::optional<std::string>& precedence) {
  const std::string& fullName = rt::deref(changedAsset).get_name();
  std::string base = fullName;
  int suffix = 0;
  std::size_t at = _separator.empty() ? std::string::npos : fullName.rfind(_separator);
  if (at != std::string::npos) {
    // "mesh.3" splits into base "mesh" and suffix 3, so the search starts at "mesh.4". A tail that
    // gives no number leaves the whole name as the base.
    if (auto number = rt::NumberText::parseInt(std::string_view(fullName).substr(at + _separator.size()))) {
      base = fullName.substr(0, at);
      suffix = *number;
    }
  }
  // The memory is asked only when the name brought no number, or 0; any other number of its own
  // wins.
  if (suffix == 0) {
    auto remembered = _next_suffix.find(base);
    if (remembered != _next_suffix.end()) suffix = remembered->second;
  }
  std::string candidate;
  do {
    ++suffix;
    candidate = base + _separator + std::to_string(suffix);
  } while (assetsDictionary.count(candidate));
  _next_suffix[base] = suffix;
  updateNames(rt::deref(oldAsset).get_assetNamespace(), candidate, oldAsset, changedAsset, assetsDictionary,
              precedence);
}

std::shared_ptr<ConflictStrategyBase> NumSuffixConflictStrategy::create() {
  return std::make_shared<NumSuffixConflictStrategy>(_separator);
}

QN_REGISTER_CLASS(NumSuffixConflictStrategy, "q3d.library.naming.NumSuffixConflictStrategy", ConflictStrategyBase) {
  using T = NumSuffixConflictStrategy;
  c.ctor<std::optional<std::string>>(rt::declared);
  c.field("_separator", &T::_separator);
  c.field("_next_suffix", &T::_next_suffix);
}

}  // namespace q3d::library::naming
