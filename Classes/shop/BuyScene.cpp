/*
 * Shows the gold-wing products as a column of buttons and hands the chosen product id to the
 * platform's purchase call. Building the screen registers it for purchase results and swaps the
 * current-scene id, and leaving restores that id and pops the scene. The title, the product rows
 * and the return button are children of the background, so positions taken from the header are
 * first converted into its space. Purchase callbacks change nothing on the screen.
 */
#include "shop/BuyScene.h"

#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ModalLayer.h"
#include "shop/ShopKit.h"

// The id is what goes to the store when a row is tapped; the wing count is only what the row
// displays.
const BuyScene::Product BuyScene::kProducts[4] = {
    {"parvotek.wing5", 5, 480},
    {"parvotek.wing10", 10, 720},
    {"parvotek.wing30", 30, 1600},
    {"parvotek.wing80", 80, 2800},
};

eng::Scene* BuyScene::createScene() { return Util::createSceneWith(BuyScene::create(), "BuyScene"); }

BuyScene* BuyScene::create() { return eng::createWith(new (std::nothrow) BuyScene(), &BuyScene::init); }

// Passes itself so that the platform does not keep calling a destroyed screen.
BuyScene::~BuyScene() { AppPlatform::clearPurchaseDelegate(this); }

bool BuyScene::init() {
    if (!eng::Layer::init()) return false;
    AppPlatform::setPurchaseDelegate(this);

    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    eng::Sprite* background = ShopKit::picture("itembg.png", v);
    // The background carries the rest of the content, so only its absence makes init fail here; a
    // missing header, title bar or return button is skipped.
    if (!background) return false;
    background->setPosition(origin + eng::Vec2(v.width / 2, v.height / 2));
    background->setOpacity(120);
    addChild(background, 0, kTagBackground);

    // Before the status bar is built, so that the bar sees the purchase screen's id.
    previousScene = Util::getCurrentScene();
    Util::setCurrentScene(scene_id::kBuyOrSettings);

    HeaderMenuLayer* header = HeaderMenuLayer::create();
    if (header) addChild(header);

    // Without a header the layout starts from the top of the visible area.
    const float headerBottom = header ? header->getBoundingBox().getMinY() : origin.y + v.height;
    // Only y is used, so the x of 0 does not matter. This value places the return button when
    // there is no title bar; otherwise the bar's centre replaces it below.
    float titleY = background->convertToNodeSpace(eng::Vec2(0, headerBottom - 10)).y;
    if (eng::Sprite* titleBar = ShopKit::frame("titlebar.png")) {
        const eng::Size t = titleBar->getContentSize();
        // The bar's upper edge sits 10 points under the header: with the header's bottom at 400
        // and a bar 40 high, its centre is at 370 before conversion.
        const eng::Vec2 at = background->convertToNodeSpace(
            eng::Vec2(origin.x + v.width / 2, headerBottom - 10 - t.height / 2));
        titleBar->setPosition(at);
        titleY = at.y;
        background->addChild(titleBar);
        eng::Label* title = ShopKit::label("購買金羽毛", 18, eng::Color4B(0, 0, 0, 255));
        title->setPosition(t.width / 2, t.height / 2);
        titleBar->addChild(title);
    }

    eng::Menu* products = eng::Menu::create();
    for (const Product& product : kProducts) {
        // The normal and pressed looks need a node each, since a node can have only one parent;
        // the pressed copy is darkened.
        eng::Node* normal = createMenuItem(product.goldWings, product.price);
        eng::Node* pressed = createMenuItem(product.goldWings, product.price);
        if (!normal || !pressed) continue;
        pressed->setColor(eng::Color3B(100, 100, 100));
        // The handler can keep the bare pointer because the ids are string literals in a static
        // table and outlive the screen.
        const char* id = product.id;
        products->addItem(eng::MenuItemSprite::create(normal, pressed, [this, id](eng::Ref*) { buyGoldWings(id); }));
    }
    products->alignItemsVerticallyWithPadding(10);
    products->setPosition(v.width / 2, v.height / 2);
    background->addChild(products, 0, kTagProducts);

    eng::MenuItemSprite* back = ShopKit::button("button_return.png", "返回", [this](eng::Ref* sender) {
        returnFromBuyScene(dynamic_cast<eng::Node*>(sender));
    });
    if (back) {
        eng::Menu* menu = eng::Menu::create({back});
        // The button's left edge lands 10 points from the background's left side, level with the
        // title.
        menu->setPosition(back->getContentSize().width / 2 + 10, titleY);
        background->addChild(menu, 0, kTagReturn);
    }
    return true;
}

eng::Node* BuyScene::createMenuItem(int count, int /*price: not shown*/) {
    eng::Sprite* bar = ShopKit::frame("baitobar.png");
    if (!bar) {
        bar = eng::Sprite::create();
        if (!bar) return nullptr;
        bar->setContentSize(eng::Size(200, 20));
    }
    const eng::Size b = bar->getContentSize();
    if (eng::Sprite* icon = ShopKit::frame("icon_gold.png")) {
        icon->setPosition(b.width / 2 - 2 * icon->getContentSize().width, b.height / 2);
        bar->addChild(icon);
    }
    const eng::Color4B black(0, 0, 0, 255);
    eng::Label* times = ShopKit::label("x", 16, black);
    times->setPosition(b.width / 2, b.height / 2);
    bar->addChild(times);
    eng::Label* number = ShopKit::label(Util::formatNumber(count), 16, black);
    // Adding half the label's width fixes its left edge 10 points right of the centre, so 5 and 80
    // start at the same x in their rows. A label 20 wide is centred at +20 and spans +10 to +30.
    number->setPosition(b.width / 2 + number->getContentSize().width / 2 + 10, b.height / 2);
    bar->addChild(number);
    return bar;
}

void BuyScene::buyGoldWings(const char* productId) {
    Util::playSE("infl.mp3");
    AppPlatform::buyItem(productId, "正在購買");
}

void BuyScene::onSuccess(const char* productId) {
    // Credited by PurchaseLedger before this call; the status bar shows the new count on its next refresh.
    eng::log("purchase screen: %s bought", productId ? productId : "");
}

void BuyScene::onCancel() {}

void BuyScene::onPurchaseComplete() {}

void BuyScene::returnFromBuyScene(eng::Node* button) {
    Util::playSE("infl.mp3");
    // An invisible modal layer covers the screen while the button's animation runs, so that a
    // second tap does not start another return and pop twice.
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker);
    }
    // The id goes back before the pop, so the scene that reappears already finds its own id in
    // place.
    auto back = [this] {
        Util::setCurrentScene(previousScene);
        eng::Director::getInstance()->popScene();
    };
    // The cast in the handler gives null when the sender is not a node. There is then no animation
    // to wait for, and the return happens at once.
    if (!button) {
        back();
        return;
    }
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create(back)));
}
