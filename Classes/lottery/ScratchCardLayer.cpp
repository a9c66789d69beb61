#include "lottery/ScratchCardLayer.h"

#include <new>

#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Menu.h"
#include "MenuItem.h"
#include "home/RoomScene.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "Touch.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

ScratchCardLayer* ScratchCardLayer::create() {
    return eng::createWith(new (std::nothrow) ScratchCardLayer(), &ScratchCardLayer::init);
}

bool ScratchCardLayer::init() {
    if (!initWithColor(eng::Color4B(0, 0, 0, 0))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    const eng::Size size = getContentSize();

    eng::Node* card = Util::createFrameNineSlice("popup.png");
    card->setPosition(size.width / 2, size.height / 2);
    addChild(card, 1, kTagCard);

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
        if (scratched || getChildByTag(kTagPopup)) return;
        eng::Node* c = getChildByTag(kTagCard);
        if (!c || !c->getBoundingBox().containsPoint(convertTouchToNodeSpace(touch))) return;
        scratched = true;
        eng::UserDefault::getInstance()->setIntegerForKey(keys::kLastScratchDay, Util::getDateInteger(0));
        eng::UserDefault::getInstance()->flush();
    };
    listener->onTouchEnded = [this](eng::Touch*, eng::Event*) {
        if (scratched && !getChildByTag(kTagPopup)) showResult();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    int stored = eng::UserDefault::getInstance()->getIntegerForKey(keys::kLastScratchDay, 0);
    if (stored >= Util::getDateInteger(0)) {
        scratched = true;
        showResult();
    }
    return true;
}

void ScratchCardLayer::showResult() {
    const eng::Size size = getContentSize();
    eng::Node* popup = Util::createFrameSprite("popup.png");
    popup->setPosition(size.width / 2, size.height / 2);
    addChild(popup, 5, kTagPopup);
    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [](eng::Ref* sender) {
        Util::playSE("infl.mp3");
        if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
        eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(2.5f, RoomScene::createScene()));
    });
    eng::Menu* menu = eng::Menu::create({close});
    menu->setPosition(popup->getContentSize().width / 2, 30);
    popup->addChild(menu, 1, kTagClose);
}
