#pragma once

namespace rt {

// Whether the caller runs on the program's main thread: the one that started
// the program (and ran its static initialisers), where the loop, the display
// list and the window live.
bool isMainThread();

}  // namespace rt
