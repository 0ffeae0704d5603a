#pragma once

#include <string>
#include <utility>
#include <vector>

#include "nme/display/Stage.h"
#include "rt/Dynamic.h"

namespace view {

// The listeners a screen adds to the shared stage, kept so that the screen
// removes its own and leaves everyone else's.
using StageListeners = std::vector<std::pair<std::string, rt::Dynamic>>;

template <class F>
void listenOnStage(nme::display::Stage& st, StageListeners& mine, const std::string& type, F fn) {
  mine.emplace_back(type, st.addEventListener(type, std::move(fn)));
}

}  // namespace view
