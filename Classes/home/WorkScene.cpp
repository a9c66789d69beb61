#include "home/WorkScene.h"

#include <new>

#include "Scene.h"

eng::Scene* WorkScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    WorkScene* layer = WorkScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

WorkScene* WorkScene::create() { return eng::createWith(new (std::nothrow) WorkScene(), &WorkScene::init); }

bool WorkScene::init() { return eng::Layer::init(); }
