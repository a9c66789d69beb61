#include "home/StoryScene.h"

#include <new>

#include "Scene.h"
#include "UserDefault.h"
#include "core/Util.h"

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
    if (store->getBoolForKey("isOpening", false)) {
        store->setBoolForKey("isOpening", false);
        store->flush();
        opening = true;
        Util::setBackgroundMusic("home.mp3");
    }
    return true;
}
