#include "shop/ShopScene.h"

#include <new>

#include "Audio.h"
#include "kit/HeaderMenuLayer.h"
#include "Menu.h"
#include "MenuItem.h"
#include "home/RoomScene.h"
#include "Sprite.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

ShopScene* ShopScene::create() { return eng::createWith(new (std::nothrow) ShopScene(), &ShopScene::init); }

bool ShopScene::init() {
    if (!eng::Layer::init()) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    previousScene = Util::getCurrentScene();
    Util::setCurrentScene(scene_id::kShop);

    HeaderMenuLayer* header = HeaderMenuLayer::create();
    if (header) {
        header->setMenu(false);
        addChild(header, 10, kTagHeader);
    }

    eng::Sprite* normal = eng::Sprite::createWithSpriteFrameName("close.png");
    eng::Sprite* pressed = eng::Sprite::createWithSpriteFrameName("close.png");
    if (!normal) normal = eng::Sprite::create();
    if (!pressed) pressed = eng::Sprite::create();
    pressed->setColor(eng::Color3B(100, 100, 100));
    eng::MenuItemSprite* closeItem = eng::MenuItemSprite::create(normal, pressed, [this](eng::Ref*) { close(); });
    eng::Menu* menu = eng::Menu::create({closeItem});
    const eng::Size size = getContentSize();
    float top = header ? header->getPositionY() - header->getContentSize().height : size.height;
    menu->setPosition(size.width - normal->getContentSize().width / 2 - 10, top - normal->getContentSize().height / 2 - 10);
    addChild(menu, 11, kTagCloseMenu);
    return true;
}

void ShopScene::close() {
    Util::playSE("infl.mp3");
    Util::setCurrentScene(previousScene);
    if (previousScene == scene_id::kRoom) {
        if (auto* room = dynamic_cast<RoomScene*>(getParent())) room->updateItem();
    }
    retain();
    removeFromParentAndCleanup(true);
    release();
}
