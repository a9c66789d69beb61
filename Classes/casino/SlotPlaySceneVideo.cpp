// SlotPlayScene: the fever and the video offers (ten fever spins, or cash).
#include "casino/SlotPlayScene.h"

#include <string>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "casino/CasinoParts.h"
#include "casino/SlotPlaySceneInternal.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

using eng::Vec2;
using namespace slot_play;

// =================================================================================================
// Video offers
// =================================================================================================

void SlotPlayScene::confirmAdMovieShow(const std::string& text) {
    // Replaces a popup that is already open. What an accepted video brings is decided by
    // videoForCash, which the caller sets beforehand.
    removeChildByTagIfThere(this, kTagPopup);
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("ending_pop.png");
    if (!panel) return;
    clerkCorner(panel);
    topText(panel, text, 10);
    std::vector<eng::MenuItem*> buttons;
    eng::MenuItemSprite* yes = CasinoParts::frameButton("button1.png", [this](eng::Ref* sender) {
        disableSiblings(sender);
        onAdMovieAccepted(static_cast<eng::MenuItem*>(sender));
    });
    eng::MenuItemSprite* no = CasinoParts::frameButton("button2.png", [this, panel](eng::Ref* sender) {
        disableSiblings(sender);
        Util::playSE("infl.mp3");
        // Cleared on refusal so that a later fever offer is not taken for a free-spin offer.
        videoForCash = false;
        closePopup(panel, nullptr);
    });
    if (yes) buttons.push_back(yes);
    if (no) buttons.push_back(no);
    eng::Menu* row = eng::Menu::createWithArray(buttons);
    row->alignItemsHorizontallyWithPadding(10);
    // Loaded for its height, which places the button row; it is not added to the panel.
    eng::Sprite* probe = Util::createFrameSprite("button4.png");
    row->setPosition(panel->getContentSize().width / 2, probe ? probe->getContentSize().height : 40);
    panel->addChild(row, 2);
    openPopup(panel, 0.75f, true);
}

// Starts the video and leaves the outcome to the callback, which leads to completeAdMovie or
// cancelAdMovie.
void SlotPlayScene::onAdMovieAccepted(eng::MenuItem* button) {
    Util::playSE("infl.mp3");
    videoWatch.start(this, [this](bool rewarded) {
        if (rewarded) completeAdMovie();
        else cancelAdMovie();
    });
    AppPlatform::sendTrackingEvent(videoForCash ? "tracking_event_id_slot_add" : "tracking_event_id_fever_movie");
    if (button) button->setEnabled(false);
    // Repeated because several overlays can share this tag, and cancelAdMovie shows no message
    // while one of them remains.
    for (int i = 0; i < 3; ++i) removeChildByTagIfThere(this, kTagPopup);
}

// Restores the sound, then grants one of two rewards: free spins when videoForCash is set, a fever
// otherwise.
void SlotPlayScene::completeAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    Util::setBackgroundMusic("title.mp3");
    eng::Node* panel = getChildByTag(kTagMachine);
    auto* frame = panel ? panel->getChildByTag<eng::Sprite>(kTagJackpotFrame) : nullptr;
    if (!frame) return;
    if (videoForCash) {
        videoForCash = false;
        // Sets the number of free spins and does not add to it. onSpinButton uses them before it
        // looks at the cash.
        freeSpins = 3;
        return;
    }
    const eng::Size visible = ScreenKit::visibleSize();
    Util::replaceSpriteImageFromCache(frame, "slot_fvframe.png");
    // reelCheck takes one off after each spin, and while any remain rewriteStrip turns replay and
    // chance cells into cherries.
    feverSpins = 10;
    updateJackpotCounter(0);
    if (eng::Sprite* fever = Util::createFrameSprite("slot_fever.png")) {
        fever->setPosition(visible.width / 2, visible.height + fever->getContentSize().height);
        addChild(fever, 13);
        fever->runAction(eng::Sequence::create(CasinoParts::dropTo(Vec2(visible.width / 2, visible.height / 2)),
                                               eng::DelayTime::create(1.5f), eng::RemoveSelf::create()));
    }
    // The effects are moved inwards by half their width once that is known. Their tags let
    // reelCheck stop them when the modes are over.
    if (eng::ParticleSystem* left = addEffect("fever.plist", Vec2(0, visible.height / 2), 13, kTagModeEffectLeft))
        left->setPositionX(left->getContentSize().width / 2);
    if (eng::ParticleSystem* right = addEffect("fever.plist", Vec2(visible.width, visible.height / 2), 13,
                                                kTagModeEffectRight))
        right->setPositionX(visible.width - right->getContentSize().width / 2);
    // reelCheck shows the bar again once no mode runs and the closing limit has not been reached.
    if (eng::Node* bar = getChildByTag(kTagItemBar)) bar->setVisible(false);
}

void SlotPlayScene::cancelAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    // The offer is over, so its choice of reward must not carry into the next one.
    videoForCash = false;
    // A popup that is already open is kept, and the failure message is left out.
    if (getChildByTag(kTagPopup)) return;
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!panel) return;
    // Widened before the text is placed, as the text takes its position from the panel's final
    // size.
    panel->setContentSize(eng::Size(panel->getContentSize().width * 1.5f, panel->getContentSize().height));
    if (eng::Label* text = CasinoParts::label("無法播放\n大酬賓影片", 15, kBlack)) {
        text->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height - 50);
        panel->addChild(text, 1);
    }
    addClosingOk(panel);
    panel->getChildren().back()->setPositionY(30);   // the OK button's menu, added last
    openPopup(panel, 0, true);
}

void SlotPlayScene::shareOK() {}

void SlotPlayScene::shareCancel() {}

void SlotPlayScene::dissmissInterstitial() {}
