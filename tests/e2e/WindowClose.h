#pragma once

#include <string>

namespace e2e {

// Asks the top-level window of that title to close as a window manager does
// (a WM_DELETE_WINDOW message); false when there is no such window.
bool closeAsTheWindowManagerDoes(const std::string& display, const std::string& title);

}  // namespace e2e
