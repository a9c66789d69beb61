#include "Launch.h"

#include "Director.h"
#include "FileUtils.h"
#include "Label.h"
#include "Layer.h"
#include "Log.h"
#include "Scene.h"

namespace desktop {

eng::Scene* createPlaceholderScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    if (eng::LayerColor* back = eng::LayerColor::create(eng::Color4B(40, 60, 110, 255), win.width, win.height)) {
        back->setTag(1);
        scene->addChild(back);
    }
    eng::Label* label = eng::Label::createWithSystemFont("The game screens are not built yet.\n"
                                                         "This window shows the engine's drawing.",
                                                         "Helvetica", 14, eng::Size(win.width - 40, 0),
                                                         eng::TextHAlignment::CENTER);
    if (label) {
        label->setTag(2);
        label->setPosition(eng::Vec2(win.width / 2, win.height / 2));
        scene->addChild(label);
    } else {
        eng::log("placeholder: no font for the label");
    }
    return scene;
}

bool launchGame() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size frame = director->getFrameSize();
    const bool hd = frame.height > 480;
    director->setContentScaleFactor(hd ? 2.0f : 1.0f);
    eng::FileUtils::getInstance()->setSearchResolutionsOrder(
        {hd ? "HD" : "SD", "moc", "sound/bgm", "sound/se", "particle"});
    if (frame.height > 960)
        director->setDesignResolutionSize(320, 568, eng::ResolutionPolicy::EXACT_FIT);
    else
        director->setDesignResolutionSize(320, 480, eng::ResolutionPolicy::EXACT_FIT);
    director->setAnimationInterval(1.0 / 60.0);

    eng::Scene* scene = createPlaceholderScene();
    if (!scene) {
        eng::log("launch: no scene to show");
        return false;
    }
    director->runWithScene(scene);
    return true;
}

} // namespace desktop
