#pragma once
// AlbumScene: the ending album, pushed over the status popup after a first clear; its return button
// pops it. While the save-database flag "tutorial25" is 0 it shows that tutorial step 0.1 s after it
// starts and sets the flag to 1.
#include "Layer.h"

namespace eng {
class Scene;
}

class AlbumScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static AlbumScene* create();
    bool init() override;

    std::string getDescription() const override { return "AlbumScene"; }

    static constexpr int kTagReturnMenu = 1;

protected:
    AlbumScene() = default;
};
