#pragma once
// CasinoScene: the gambling hub. Building it registers onStoreIntent with the push service.
#include "Layer.h"
#include "PushService.h"

namespace eng {
class Scene;
}

class CasinoScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static CasinoScene* create();
    bool init() override;

    // An opened push message. With "action" = "MoveStore" the offer ("appId", "reward", "value",
    // "limit") is written to writable path + "rewardInfo.svd", the message's "url" is opened and the
    // settings flag "isAppDL" is set. Always true.
    static bool onStoreIntent(const platform::PushMessage& message);

    std::string getDescription() const override { return "CasinoScene"; }

protected:
    CasinoScene() = default;
};
