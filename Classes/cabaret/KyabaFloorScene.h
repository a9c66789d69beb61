#pragma once
// KyabaFloorScene: the hostess floor. It is the share delegate of its gift share, whose result
// it takes without a reward; the registration is cleared when the screen goes.
#include "Layer.h"
#include "core/ShareDelegate.h"

namespace eng {
class Scene;
}

class KyabaFloorScene : public eng::Layer, public ShareDelegate {
public:
    static eng::Scene* createScene();
    static KyabaFloorScene* create();
    ~KyabaFloorScene() override;
    bool init() override;

    void shareOK() override;
    void shareCancel() override;

    std::string getDescription() const override { return "KyabaFloorScene"; }

protected:
    KyabaFloorScene() = default;
};
