#pragma once

#include <functional>
#include <string>

namespace nme::backend {

// The display connection cut (the window's client killed from outside, as
// "xkill" does, or the X server gone) ends the process: nothing more can be
// asked of the window system. Before it ends, what registered a saver here
// saves what it holds, as a close of the window would.
//
// Savers run on the thread that met the cut, inside the window system's
// library, with the display unusable: a saver writes what it must and
// neither draws nor asks the window system anything.
using DisplayLossSaver = std::function<void()>;

// The id to remove the saver with.
int addDisplayLossSaver(DisplayLossSaver saver);
void removeDisplayLossSaver(int id);

// Runs every saver once (one that throws is reported and the rest still
// run), writes message and a line end to standard error and ends the
// process with exit code 1, leaving out the clean-up that would reach the
// lost display. A second cut met by a saver ends at once.
[[noreturn]] void endAtDisplayLoss(const std::string& message);

}  // namespace nme::backend
