#include "shop/BuyScene.h"

#include <climits>
#include <cstring>
#include <new>

#include "core/AppPlatform.h"
#include "Scene.h"
#include "core/Util.h"

eng::Scene* BuyScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    BuyScene* layer = BuyScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

BuyScene* BuyScene::create() { return eng::createWith(new (std::nothrow) BuyScene(), &BuyScene::init); }

BuyScene::~BuyScene() { AppPlatform::clearPurchaseDelegate(this); }

bool BuyScene::init() {
    if (!eng::Layer::init()) return false;
    AppPlatform::setPurchaseDelegate(this);
    return true;
}

int BuyScene::goldWingsOf(const char* productId) {
    if (!productId) return 0;
    static const struct {
        const char* id;
        int wings;
    } kProducts[] = {{"parvotek.wing1", 1},
                     {"parvotek.wing5", 5},
                     {"parvotek.wing10", 10},
                     {"parvotek.wing30", 30},
                     {"parvotek.wing80", 80}};
    for (const auto& product : kProducts) {
        if (std::strcmp(product.id, productId) == 0) return product.wings;
    }
    return 0;
}

void BuyScene::onSuccess(const char* productId) {
    int wings = goldWingsOf(productId);
    if (wings == 0) return;
    long long sum = static_cast<long long>(Util::getGoldWing()) + wings;
    Util::setGoldWing(sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
}

void BuyScene::onCancel() {}

void BuyScene::onPurchaseComplete() {}
