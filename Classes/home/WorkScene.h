#pragma once
// WorkScene: the work screen (the wife's jobs and forced labour). It stores no current-scene id of
// its own: the navigation bar stores it before building the screen.
#include "Layer.h"

namespace eng {
class Scene;
}

class WorkScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static WorkScene* create();
    bool init() override;

    std::string getDescription() const override { return "WorkScene"; }

protected:
    WorkScene() = default;
};
