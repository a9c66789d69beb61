#pragma once
// AlbumScene: the ending album, pushed over the status popup after a first clear; its return button
// pops it. While the save-database flag "tutorial25" is 0 it shows that tutorial step 0.1 s after it
// starts (dropped in from above the screen to its middle, at z 4) and sets the flag to 1.
#include "Layer.h"

namespace eng {
class Scene;
}

class AlbumScene : public eng::Layer {
public:
    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    static AlbumScene* create();
    bool init() override;

    std::string getDescription() const override { return "AlbumScene"; }

    static constexpr int kTagReturnMenu = 1;
    static constexpr int kZTutorial = 4;

protected:
    AlbumScene() = default;
};
