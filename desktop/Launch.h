#pragma once
// The game's start, the same for the window and for headless runs.
namespace eng {
class Scene;
}

namespace desktop {

// Called once, after the director has its frame size and renderer, before the first frame: the place
// where the game's launch hook runs. Until the game's application object exists it chooses the
// geometry the way the launch hook will (a frame higher than 960 pixels: design 320 x 568, else
// 320 x 480, exact fit; content scale 2 and "HD" above 480 pixels, else 1 and "SD") and shows the
// placeholder scene. False when there is nothing to show.
bool launchGame();

// A colour layer and a label saying that the game's screens are not built yet.
eng::Scene* createPlaceholderScene();

} // namespace desktop
