#pragma once
// The screen of an unsupported device: one white message in the middle, no way on.
#include "Layer.h"

namespace eng {
class Scene;
}

class NotPlayScene : public eng::Layer {
public:
    static NotPlayScene* create();
    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    ~NotPlayScene() override;
    bool init() override;
    std::string getDescription() const override { return "NotPlayScene"; }
};
