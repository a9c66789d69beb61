#include "home/AlbumScene.h"

#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

#include "kit/MessageLayer.h"

eng::Scene* AlbumScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    AlbumScene* layer = AlbumScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

AlbumScene* AlbumScene::create() { return eng::createWith(new (std::nothrow) AlbumScene(), &AlbumScene::init); }

bool AlbumScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Sprite* normal = eng::Sprite::createWithSpriteFrameName("button_return.png");
    eng::Sprite* pressed = eng::Sprite::createWithSpriteFrameName("button_return.png");
    if (!normal) normal = eng::Sprite::create();
    if (!pressed) pressed = eng::Sprite::create();
    pressed->setColor(eng::Color3B(100, 100, 100));
    eng::MenuItemSprite* back = eng::MenuItemSprite::create(normal, pressed, [](eng::Ref* sender) {
        Util::playSE("infl.mp3");
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        eng::Director::getInstance()->popScene();
    });
    eng::Menu* menu = eng::Menu::create({back});
    const eng::Size size = getContentSize();
    menu->setPosition(normal->getContentSize().width / 2 + 10, size.height - normal->getContentSize().height / 2 - 10);
    addChild(menu, 1, kTagReturnMenu);

    if (Util::getUserDefaultInt(keys::kTutorial25) == 0) {
        runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), eng::CallFunc::create([this] {
            Util::setUserDefaultInt(keys::kTutorial25, 1);
            MessageLayer* message = MessageLayer::create();
            if (message) {
                message->setTutorial(keys::kTutorial25);
                addChild(message, 1000);
            }
        })));
    }
    return true;
}
