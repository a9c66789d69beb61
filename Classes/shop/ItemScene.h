#pragma once
// ItemScene: the view-only item catalogue, pushed over the status popup; its return button pops it.
// It stores no current-scene id of its own.
#include "Layer.h"

namespace eng {
class Scene;
}

class ItemScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static ItemScene* create();
    bool init() override;

    std::string getDescription() const override { return "ItemScene"; }

    static constexpr int kTagReturnMenu = 1;

protected:
    ItemScene() = default;
};
