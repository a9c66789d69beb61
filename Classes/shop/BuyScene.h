#pragma once
// BuyScene: the gold-wing purchase screen. While it exists it is the purchase delegate: a completed
// purchase of "parvotek.wing1", "parvotek.wing5", "parvotek.wing10", "parvotek.wing30" or
// "parvotek.wing80" credits 1, 5, 10, 30 or 80 gold wings; any other id credits nothing.
#include "core/InappPurchaseDelegate.h"
#include "Layer.h"

namespace eng {
class Scene;
}

class BuyScene : public eng::Layer, public InappPurchaseDelegate {
public:
    static eng::Scene* createScene();
    static BuyScene* create();
    ~BuyScene() override;
    bool init() override;

    void onSuccess(const char* productId) override;
    void onCancel() override;
    void onPurchaseComplete() override;

    // Gold wings of a product id; 0 for an unknown id (or none).
    static int goldWingsOf(const char* productId);

    std::string getDescription() const override { return "BuyScene"; }

protected:
    BuyScene() = default;
};
