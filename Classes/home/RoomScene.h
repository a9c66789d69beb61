#pragma once
// RoomScene: the home screen. When built it stores the current-scene id 1, or 10 (the repayment
// day) when the settings flag "isHensai" was set; it clears "isHensai" and "isAllHensai".
#include "Layer.h"

namespace eng {
class Scene;
}

class RoomScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static RoomScene* create();
    bool init() override;

    // The shop closed over the home screen: the items on show are read again.
    void updateItem();

    // True when this screen was built in repayment-day mode.
    bool isHensaiMode() const { return hensaiMode; }

    std::string getDescription() const override { return "RoomScene"; }

protected:
    RoomScene() = default;

private:
    bool hensaiMode = false;
};
