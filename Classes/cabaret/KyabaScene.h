#pragma once
// KyabaScene: the cabaret entrance. It stores no current-scene id of its own: the navigation bar stores it before
// building the screen.
#include "Layer.h"

namespace eng {
class Scene;
}

class KyabaScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static KyabaScene* create();
    bool init() override;

    std::string getDescription() const override { return "KyabaScene"; }

protected:
    KyabaScene() = default;
};
