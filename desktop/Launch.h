#pragma once
// The game's start, the same for the window and for headless runs.

namespace desktop {

// Called once, after the director has its frame size and renderer, before the first frame: runs the
// game's launch hook, which chooses the geometry from the frame size and shows the first screen.
// False when there is nothing to show.
bool launchGame();

} // namespace desktop
