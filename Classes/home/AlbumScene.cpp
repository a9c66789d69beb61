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

eng::Scene* AlbumScene::createScene() { return Util::createSceneWith(AlbumScene::create(), "AlbumScene"); }

AlbumScene* AlbumScene::create() { return eng::createWith(new (std::nothrow) AlbumScene(), &AlbumScene::init); }

bool AlbumScene::init() {
    if (!eng::Layer::init()) return false;
    eng::MenuItemSprite* back = Util::createFrameButton("button_return.png", [](eng::Ref* sender) {
        Util::playSE("infl.mp3");
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        eng::Director::getInstance()->popScene();
    });
    eng::Menu* menu = eng::Menu::create({back});
    const eng::Size size = getContentSize();
    const eng::Size button = back->getContentSize();
    menu->setPosition(button.width / 2 + 10, size.height - button.height / 2 - 10);
    addChild(menu, 1, kTagReturnMenu);

    if (Util::getUserDefaultInt(keys::kTutorial25) == 0) {
        runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), eng::CallFunc::create([this] {
            Util::setUserDefaultInt(keys::kTutorial25, 1);
            if (MessageLayer* message = MessageLayer::create()) {
                message->setTutorial(keys::kTutorial25);
                const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
                message->dropIn(this, kZTutorial, visible.width / 2, visible.height);
            }
        })));
    }
    return true;
}
