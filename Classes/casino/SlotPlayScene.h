#pragma once
// SlotPlayScene: the slot machine. It is the share delegate of its jackpot share, whose result
// it takes without a reward; the registration is cleared when the screen goes.
#include "Layer.h"
#include "core/ShareDelegate.h"

namespace eng {
class Scene;
}

class SlotPlayScene : public eng::Layer, public ShareDelegate {
public:
    static eng::Scene* createScene();
    static SlotPlayScene* create();
    ~SlotPlayScene() override;
    bool init() override;

    void shareOK() override;
    void shareCancel() override;

    std::string getDescription() const override { return "SlotPlayScene"; }

protected:
    SlotPlayScene() = default;
};
