#pragma once

namespace app {

// Fills the program's seams: where a lower layer calls up into a higher one
// through a hook, the higher one installs itself there. Called once at start,
// before anything needs them; calling it again changes nothing.
void bootstrap();

}  // namespace app
