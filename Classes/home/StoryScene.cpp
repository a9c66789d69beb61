#include "home/StoryScene.h"

#include <new>

#include "Scene.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

eng::Scene* StoryScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    StoryScene* layer = StoryScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

StoryScene* StoryScene::create() { return eng::createWith(new (std::nothrow) StoryScene(), &StoryScene::init); }

bool StoryScene::init() {
    if (!eng::Layer::init()) return false;
    eng::UserDefault* store = eng::UserDefault::getInstance();
    if (store->getBoolForKey(keys::kIsOpening, false)) {
        store->setBoolForKey(keys::kIsOpening, false);
        store->flush();
        opening = true;
        Util::setBackgroundMusic("home.mp3");
    }
    return true;
}
