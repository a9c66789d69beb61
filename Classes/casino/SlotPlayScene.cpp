#include "casino/SlotPlayScene.h"

#include <new>

#include "core/AppPlatform.h"
#include "Scene.h"

eng::Scene* SlotPlayScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    SlotPlayScene* layer = SlotPlayScene::create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

SlotPlayScene* SlotPlayScene::create() { return eng::createWith(new (std::nothrow) SlotPlayScene(), &SlotPlayScene::init); }

SlotPlayScene::~SlotPlayScene() { AppPlatform::clearShareDelegate(this); }

bool SlotPlayScene::init() { return eng::Layer::init(); }

void SlotPlayScene::shareOK() {}

void SlotPlayScene::shareCancel() {}
