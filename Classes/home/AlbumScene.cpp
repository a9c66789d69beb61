/*
 * Builds the title, the rows and the back button in init as children of one background picture, so
 * positions measured from the window are converted into that picture's coordinates first. A tap on
 * an ending goes to onEnding, which looks up the clear state again and either stores the wanted
 * level in the settings and pushes the story screen, or hands the level to showErrorPopup. The
 * popup finds the background by its tag and hangs its overlay on it. Leaving the screen and
 * closing the popup both wait for the button's scale action to end.
 */
#include "home/AlbumScene.h"

#include <cstdio>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/StoryScene.h"
#include "home/StoryWorkParts.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

namespace {

// A level that is not cleared maps to 0, the number of the locked picture: level 7 gives
// "button_ending7.png" once cleared and "button_ending0.png" before that.
std::string endingFrame(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "button_ending%d.png", Util::isClearLevel(level) ? level : 0);
    return name;
}

} // namespace

eng::Scene* AlbumScene::createScene() { return Util::createSceneWith(AlbumScene::create(), "AlbumScene"); }

AlbumScene* AlbumScene::create() { return eng::createWith(new (std::nothrow) AlbumScene(), &AlbumScene::init); }

bool AlbumScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    eng::Sprite* background = StoryWorkParts::picture("itembg.png", visible);
    if (!background) return true;
    // The position has to be set before the title is placed, because convertToNodeSpace works from
    // where the background stands.
    background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    addChild(background, 0, kTagBackground);
    background->setOpacity(120);
    const eng::Size bg = background->getContentSize();

    if (eng::Label* title = StoryWorkParts::label("相簿", 20, eng::Color3B(255, 255, 255))) {
        const float h = title->getContentSize().height;
        // Measured from the top of the window, not of the picture: with a window 960 high, its
        // origin at 0 and a label 24 high, y is 960 - 48 = 912 before the conversion.
        title->setPosition(
            background->convertToNodeSpace(eng::Vec2(origin.x + visible.width / 2, origin.y + visible.height - 2 * h)));
        background->addChild(title);
    }

    // The locked picture's height sets the row spacing for cleared and locked buttons alike; if
    // the picture is missing, h stays 0 and the rows are 20 apart.
    float h = 0;
    if (eng::Sprite* locked = Util::createFrameSprite("button_ending0.png")) h = locked->getContentSize().height;
    for (int r = 0; r < 5; ++r) {
        eng::Menu* row = eng::Menu::create();
        for (int n : {10 - 2 * r, 9 - 2 * r}) {
            // The level is captured by value, since the callback runs long after the loop variable
            // is gone.
            eng::MenuItemSprite* button =
                Util::createFrameButton(endingFrame(n), [this, n](eng::Ref*) { onEnding(n); });
            if (button) row->addChild(button, 0, n);
        }
        // Alignment spreads the items the menu holds at this moment, so it comes after both
        // buttons have been added.
        row->alignItemsHorizontallyWithPadding(10);
        // Row 2 lies on the middle of the picture and the others spread around it: with h = 60 the
        // offsets for r = 0 to 4 are 160, 80, 0, -80 and -160.
        row->setPosition(bg.width / 2, bg.height / 2 + (2 - r) * (h + 20));
        background->addChild(row, 0, kTagFirstRow + r);
    }

    eng::MenuItemSprite* back = Util::createFrameButton("button4.png", [this](eng::Ref* sender) {
        onBack(dynamic_cast<eng::Node*>(sender));
    });
    if (back) {
        back->setTag(kTagButton);
        background->addChild(StoryWorkParts::menuOf(back, eng::Vec2(bg.width / 2, 80)), 0, kTagBackMenu);
    }

    if (Util::getUserDefaultInt(keys::kTutorial25) == 0) {
        // Run as an action, so the window is built after init has returned and not in the middle
        // of it.
        runAction(eng::Sequence::create(eng::DelayTime::create(0.1f), eng::CallFunc::create([this] { showTutorial(); })));
    }
    return true;
}

void AlbumScene::showTutorial() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    if (MessageLayer* window = MessageLayer::create()) {
        window->setTutorial(keys::kTutorial25);
        window->dropIn(this, kZTutorial, origin.x + visible.width / 2, origin.y + visible.height);
    }
    // Set even when no window could be created, so the tutorial is tried once and not again at the
    // next visit.
    Util::setUserDefaultInt(keys::kTutorial25, 1);
}

void AlbumScene::onEnding(int level) {
    Util::playSE("infl.mp3");
    // Asked again at the tap; the button's picture shows the state at the time the screen was
    // built.
    if (!Util::isClearLevel(level)) {
        showErrorPopup(level);
        return;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // Both values are stored and flushed before the story screen is created, so they are already
    // in place when it is built. The album stays on the scene stack underneath.
    store->setBoolForKey(keys::kIsAlbum, true);
    store->setIntegerForKey(keys::kAlbumLevel, level);
    store->flush();
    eng::Director::getInstance()->pushScene(eng::TransitionFade::create(1.0f, Screens::createScene(screen::kStory)));
}

void AlbumScene::onBack(eng::Node* button) {
    Util::playSE("infl.mp3");
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker);
    }
    if (!button) return;
    // The pop follows the scale action in one sequence; popping at once would cut the button's
    // animation short.
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(),
                                            eng::CallFunc::create([] { eng::Director::getInstance()->popScene(); })));
}

void AlbumScene::showErrorPopup(int level) {
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return;
    overlay->setBackgroundOpacity(0);
    // Added and positioned before the panel is placed, because the conversions below use the
    // overlay's place in the node tree.
    background->addChild(overlay, 4, kTagPopup);
    // Over the visible window, which the 1136-px background overhangs in the 960-px frame.
    overlay->setPosition(background->convertToNodeSpace(origin + eng::Vec2(visible.width / 2, visible.height / 2)));

    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) {
        eng::log("album: the popup panel is missing: no popup");
        // Without a panel there would be no OK button to close the popup, so the overlay must not
        // stay behind.
        overlay->removeFromParentAndCleanup(true);
        return;
    }
    const eng::Size original = panel->getOriginalSize();
    // Only the width is stretched; the size is read again afterwards so that the text and the
    // button are centred on the widened panel.
    panel->setContentSize(eng::Size(original.width * 1.5f, original.height));
    const eng::Size p = panel->getContentSize();
    const float x = origin.x + visible.width / 2;
    // Starts outside the window: with a window 960 high and a panel 300 high the centre is at 1260
    // and the lower edge at 1110, 150 above the top.
    panel->setPosition(overlay->convertToNodeSpace(eng::Vec2(x, origin.y + visible.height + p.height)));
    overlay->addChild(panel, 1, kTagPanel);
    const eng::Vec2 middle = overlay->convertToNodeSpace(eng::Vec2(x, origin.y + visible.height / 2));
    panel->runAction(StoryWorkParts::dropTo(eng::Vec2(panel->getPositionX(), middle.y)));

    char text[256];
    std::snprintf(text, sizeof text, "要求等級：%d\n[%s]\n達到要求等級後\n才可以查看。", level,
                  Util::getLifeLevelName(level).c_str());
    if (eng::Label* label = StoryWorkParts::label(text, 16, eng::Color3B(0, 0, 0))) {
        label->setHorizontalAlignment(eng::TextHAlignment::CENTER);
        // Fixes the width at that of the longest line and leaves the height free, which gives the
        // shorter lines a box to be centred in.
        label->setDimensions(label->getContentSize().width, 0);
        StoryWorkParts::colourBetweenBrackets(label);
        label->setPosition(p.width / 2, p.height / 2);
        panel->addChild(label, 0, kTagPopupText);
    }

    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", [this, panel](eng::Ref* sender) {
        Util::playSE("infl.mp3");
        // Switched off at the first tap, so a second one cannot start the closing sequence again
        // while the panel is moving.
        StoryWorkParts::disableButtons(panel);
        auto* button = dynamic_cast<eng::Node*>(sender);
        auto leave = eng::CallFunc::create([this, panel] {
            eng::Node* overlay = panel->getParent();
            // The way out is upwards, in overlay coordinates: one panel height above the overlay's
            // own height.
            const float y = overlay ? overlay->getContentSize().height + panel->getContentSize().height : 0;
            panel->runAction(eng::Sequence::create(
                StoryWorkParts::dropTo(eng::Vec2(panel->getPositionX(), y)), eng::CallFunc::create([this] {
                    // Removing the overlay by its tag takes the panel, text and menu with it, so
                    // this has to wait until the panel has left.
                    if (eng::Node* background = getChildByTag(kTagBackground)) background->removeChildByTag(kTagPopup, true);
                })));
        });
        if (button) button->runAction(eng::Sequence::create(Util::buttonScaleAction(), leave));
    });
    if (ok) {
        ok->setTag(kTagButton);
        panel->addChild(StoryWorkParts::menuOf(ok, eng::Vec2(p.width / 2, 30)), 0, kTagPopupMenu);
    }
}
