#include "cabaret/KyabaScene.h"

#include <new>

#include "Scene.h"

eng::Scene* KyabaScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    KyabaScene* layer = KyabaScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

KyabaScene* KyabaScene::create() { return eng::createWith(new (std::nothrow) KyabaScene(), &KyabaScene::init); }

bool KyabaScene::init() { return eng::Layer::init(); }
