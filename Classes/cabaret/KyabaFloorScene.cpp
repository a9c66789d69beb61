#include "cabaret/KyabaFloorScene.h"

#include <new>

#include "core/AppPlatform.h"
#include "Scene.h"

eng::Scene* KyabaFloorScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    KyabaFloorScene* layer = KyabaFloorScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

KyabaFloorScene* KyabaFloorScene::create() { return eng::createWith(new (std::nothrow) KyabaFloorScene(), &KyabaFloorScene::init); }

KyabaFloorScene::~KyabaFloorScene() { AppPlatform::clearShareDelegate(this); }

bool KyabaFloorScene::init() { return eng::Layer::init(); }

void KyabaFloorScene::shareOK() {}

void KyabaFloorScene::shareCancel() {}
