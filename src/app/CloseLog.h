#pragma once

namespace app {

// The steps of the program's end with the wall-clock time of each, one
// line "<step> <ns since the epoch>" a step, appended to the file named by
// QN_CLOSE_LOG; nothing when it is unset. The close bench reads it to tell
// where a slow close spends its time.
void closeStep(const char* step);

}  // namespace app
