/*
 * Builds four navigation buttons from one table and moves between the main screens. The row index
 * ties everything together: it selects the art, the highlight rule, the badge rule and the target
 * in onButton. A tap stores the target's scene id at once, while the scene itself is replaced only
 * after the press effect has played.
 */
#include "kit/FooterMenuLayer.h"

#include <cstdio>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"
#include "Scene.h"
#include "Sprite.h"
#include "core/Util.h"
#include "core/UtilKeys.h"

namespace {

struct Button {
    const char* art;
    int tag;
    int onlyButton;
    int target;   // the current-scene id of the screen it opens, which is also its id in Screens
};

// The order matters: highlights and hasBadge choose their rule by the position in this table, so
// moving a row means changing both.
const Button kButtons[] = {
    {"button_main1_%d.png", FooterMenuLayer::kTagCasino, button_id::kFooterCasino, screen::kCasino},
    {"button_main2_%d.png", FooterMenuLayer::kTagKyaba, button_id::kFooterKyaba, screen::kKyaba},
    {"button_main4_%d.png", FooterMenuLayer::kTagWork, button_id::kFooterWork, screen::kWork},
    {"button_main5_%d.png", FooterMenuLayer::kTagHome, button_id::kFooterHome, screen::kRoom},
};

const eng::Color3B kHighlightColor(255, 255, 135);

// The casino button also counts as current on the kKeiba and kSlot screens. onButton uses the same
// test, so a tap on it there does nothing.
bool highlights(int index, int sceneId) {
    switch (index) {
    case 0: return sceneId == scene_id::kCasino || sceneId == scene_id::kKeiba || sceneId == scene_id::kSlot;
    case 1: return sceneId == scene_id::kKyaba;
    case 2: return sceneId == scene_id::kWork;
    default: return sceneId == scene_id::kRoom;
    }
}

bool hasBadge(int index) {
    // The casino badge needs a waiting lottery entry or at least one scratch card.
    if (index == 0) return !Util::getWaitKuji().empty() || Util::getScratchRmainNum() >= 1;
    if (index == 2) {
        // A job must be set and have no seconds left. With 30 s remaining there is no badge, and a
        // time error or forced work suppresses it too.
        return !Util::isTimeError() && Util::getCurrentWorkNo() != 0 && !Util::isForceWork() &&
               Util::getCurrentWorkRemainSec() <= 0;
    }
    return false;
}

} // namespace

FooterMenuLayer* FooterMenuLayer::create() {
    return eng::createWith(new (std::nothrow) FooterMenuLayer(), &FooterMenuLayer::init);
}

FooterMenuLayer* FooterMenuLayer::addTo(eng::Node* screen, int z, int tag) {
    FooterMenuLayer* footer = create();
    if (!footer) return nullptr;
    // Called once per bar: setMenu adds a menu without removing an earlier one, so a second call
    // would stack two sets of buttons.
    footer->setMenu(0);
    if (screen) screen->addChild(footer, z, tag);
    return footer;
}

bool FooterMenuLayer::init() {
    if (!initWithColor(eng::Color4B(120, 0, 0, 0))) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    // The height is measured on one fixed art, whatever art the level selects.
    const float h = Util::createFrameSprite("button_main1_1.png")->getContentSize().height;
    setContentSize(eng::Size(window.width, h));
    // Windows taller than 480 raise the bar by 60: with a button height of 50 its centre is at 85
    // instead of 25.
    if (window.height > 480) {
        setPosition(window.width / 2, h / 2 + 60);
    } else {
        setPosition(window.width / 2, h / 2);
    }
    return true;
}

bool FooterMenuLayer::isMove() { return Util::getCurrentScene() != scene_id::kRoomHensai; }

eng::ActionInterval* FooterMenuLayer::createScaleAction() { return eng::Repeat::create(Util::buttonScaleAction(), 2); }

void FooterMenuLayer::setMenu(int) {
    const int sceneId = Util::getCurrentScene();
    const int art = Util::getLevelArtNumber(Util::getLevel());
    eng::Menu* menu = eng::Menu::create();
    for (int i = 0; i < 4; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), kButtons[i].art, art);
        eng::Sprite* normal = Util::createFrameSprite(name);
        eng::Sprite* pressed = Util::createFrameSprite(name, true);
        // The highlight wins, so the current screen's button shows no badge even when hasBadge
        // would be true.
        if (highlights(i, sceneId)) {
            normal->setColor(kHighlightColor);
            pressed->setColor(kHighlightColor);
        } else if (hasBadge(i)) {
            Util::addBadge(normal);
            Util::addBadge(pressed);
        }
        eng::MenuItemSprite* item = eng::MenuItemSprite::create(normal, pressed, [this, i](eng::Ref* sender) {
            onButton(i, dynamic_cast<eng::Node*>(sender));
        });
        menu->addChild(item, 0, kButtons[i].tag);
    }
    menu->alignItemsHorizontallyWithPadding(5);
    addChild(menu, 0, kTagMenu);
    menu->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

void FooterMenuLayer::onButton(int index, eng::Node* item) {
    const Button& button = kButtons[index];
    // These gates read the stored current scene, so they must run before it is overwritten with
    // the target below.
    if (highlights(index, Util::getCurrentScene())) return;
    if (!Util::isOnlyButton(button.onlyButton)) return;
    if (!isMove()) return;
    Util::playSE("infl.mp3");
    Util::setCurrentScene(button.target);
    Util::clearDataForChangeScene();
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker);
    }
    if (!item) return;
    const int target = button.target;
    // The callback carries only the target id and needs nothing from the bar. If no scene can be
    // made, the present one stays.
    item->runAction(eng::Sequence::create(createScaleAction(), eng::CallFunc::create([target] {
        eng::Scene* next = Screens::createScene(target);
        if (next) eng::Director::getInstance()->replaceScene(next);
    })));
}
