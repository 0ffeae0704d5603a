#pragma once

#include <functional>
#include <memory>
#include <string>

#include "diff/CompareRecord.h"

namespace diff {

// Compares two texts with TextDiffP on a thread of its own while a busy
// indicator turns in the middle of the stage. Back on the main thread, when
// the comparison ends, the indicator goes and `done` gets the compare list,
// or null when the comparison failed or was cancelled. Call on the main
// thread; without a stage the comparison runs at once. The function
// returned cancels the comparison (safe to call at any time).
std::function<void()> compareInBackground(std::string text1, std::string text2,
                                          std::function<void(std::shared_ptr<const CompareList>)> done);

}  // namespace diff
