/*
 * Puts a fixed three-line text on a bare layer and sets up no menu, callback or timer, so the
 * layer stays as init() leaves it.
 */
#include "start/NotPlayScene.h"

#include "Director.h"
#include "Label.h"
#include "Scene.h"
#include "core/Util.h"

NotPlayScene* NotPlayScene::create() { return eng::createWith(new (std::nothrow) NotPlayScene(), &NotPlayScene::init); }

eng::Scene* NotPlayScene::createScene() { return Util::createSceneWith(NotPlayScene::create(), "NotPlayScene"); }

NotPlayScene::~NotPlayScene() = default;

bool NotPlayScene::init() {
    // The base layer has to be ready before children are added; its failure goes back to the
    // caller as false.
    if (!eng::Layer::init()) return false;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    eng::Label* label =
        eng::Label::createWithSystemFont("Sorry!!\nThis Device\nIs Not Support.", "HiraKakuProN-W6", 20);
    label->setPosition(visible.width / 2, visible.height / 2);
    label->setColor(eng::Color3B::WHITE);
    addChild(label);
    return true;
}
