#include "home/HensaiResultScene.h"

#include <new>
#include <string>

#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Scene.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/RoomScene.h"

eng::Scene* HensaiResultScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    HensaiResultScene* layer = HensaiResultScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

HensaiResultScene* HensaiResultScene::create() {
    return eng::createWith(new (std::nothrow) HensaiResultScene(), &HensaiResultScene::init);
}

bool HensaiResultScene::init() {
    if (!eng::Layer::init()) return false;
    eng::UserDefault* store = eng::UserDefault::getInstance();
    result = store->getIntegerForKey(keys::kHensaiResult, 0);
    repaidMoney = store->getIntegerForKey(keys::kHensaiMoney, 0);
    store->setIntegerForKey(keys::kHensaiMoney, 0);
    store->flush();

    std::string text;
    switch (result) {
    case 1: case 2: case 3: text = "還款 " + Util::formatNumber(repaidMoney) + "元"; break;
    case -1: text = "放棄還款…"; break;
    default: text = ""; break;
    }
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    eng::Label* label = eng::Label::createWithSystemFont(text, "HiraKakuProN-W6", 20);
    label->setPosition(origin + eng::Vec2(v.width / 2, v.height / 2));
    addChild(label);

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch*, eng::Event*) { goHome(); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void HensaiResultScene::goHome() {
    if (leaving) return;
    leaving = true;
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(1.0f, RoomScene::createScene()));
}
