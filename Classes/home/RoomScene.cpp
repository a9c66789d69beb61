#include "home/RoomScene.h"

#include <new>

#include "Scene.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

eng::Scene* RoomScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    RoomScene* layer = RoomScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

RoomScene* RoomScene::create() { return eng::createWith(new (std::nothrow) RoomScene(), &RoomScene::init); }

bool RoomScene::init() {
    if (!eng::Layer::init()) return false;
    Util::setCurrentScene(scene_id::kRoom);
    eng::UserDefault* store = eng::UserDefault::getInstance();
    bool hensai = store->getBoolForKey(keys::kIsHensai, false);
    store->getBoolForKey(keys::kIsAllHensai, false);
    store->setBoolForKey(keys::kIsHensai, false);
    store->setBoolForKey(keys::kIsAllHensai, false);
    store->flush();
    if (hensai) {
        hensaiMode = true;
        Util::setCurrentScene(scene_id::kRoomHensai);
    }
    return true;
}

void RoomScene::updateItem() {}
