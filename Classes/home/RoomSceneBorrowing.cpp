// RoomScene: borrowing the instalment: the helpers to ask and the video each one costs.
#include "home/RoomScene.h"

#include <algorithm>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "core/AppPlatform.h"
#include "core/Util.h"
#include "home/HensaiRecord.h"
#include "home/HomeKit.h"
#include "home/RoomSceneInternal.h"

using namespace room_scene;

// =================================================================================================
// Borrowing the instalment by watching a video
// =================================================================================================

void RoomScene::showHelpConfirm() {
    eng::Scale9Sprite* panel = openPopup(-1, 1.5f, 1.7f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    // openPopup leaves the panel above the window, so without this slide it would stay out of
    // sight.
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2)));

    eng::Label* first = HomeKit::label("只要有一個人\n借你錢應急。", 16, eng::Color4B::BLACK, eng::TextHAlignment::LEFT);
    first->setPosition(p.width / 2, p.height - 50);
    panel->addChild(first);
    eng::Label* second = HomeKit::label("要去拜託別人嗎？\n(播放影片)", 16, eng::Color4B::BLACK);
    // Stacked downwards: half of each label's height plus a gap of 5 separates the centres. A
    // first label at 300 and two heights of 40 give 300 - 20 - 5 - 20 = 255.
    second->setPosition(p.width / 2, first->getPositionY() - first->getContentSize().height / 2 - 5 -
                                         second->getContentSize().height / 2);
    panel->addChild(second);
    eng::Label* tries = HomeKit::label(format("還有%d次", borrowTriesLeft), 14, kRed);
    tries->setPosition(p.width / 2, second->getPositionY() - second->getContentSize().height / 2 - 5 -
                                        tries->getContentSize().height / 2);
    panel->addChild(tries);

    eng::Menu* grid = eng::Menu::create();
    grid->setPosition(0, 0);
    // Six places at most; a shorter list simply gives fewer buttons.
    for (size_t i = 0; i < helperNumbers.size() && i < 6; ++i) {
        const int helper = helperNumbers[i];
        const bool asked = std::find(askedHelpers.begin(), askedHelpers.end(), helper) != askedHelpers.end();
        eng::Scale9Sprite* normal = eng::Scale9Sprite::createWithSpriteFrameName("kyabajonumber.png");
        eng::Scale9Sprite* pressed = eng::Scale9Sprite::createWithSpriteFrameName("kyabajonumber.png");
        if (!normal || !pressed) break;
        const eng::Size original = normal->getOriginalSize();
        const eng::Size b(original.width * 1.4f, original.height * 1.4f);
        normal->setContentSize(b);
        pressed->setContentSize(b);
        pressed->setColor(eng::Color3B(100, 100, 100));
        // A helper already asked is only drawn grey here; it is chooseHelper that turns the tap
        // down.
        if (asked) normal->setColor(eng::Color3B(100, 100, 100));
        eng::Label* name = HomeKit::label(getHelperName(helper), 18, eng::Color4B::BLACK);
        name->setPosition(b.width / 2, b.height / 2);
        normal->addChild(name);
        eng::MenuItemSprite* button = eng::MenuItemSprite::create(normal, pressed, nullptr);
        // Set after the creation because the callback needs the button's own pointer.
        button->setCallback([this, button, helper](eng::Ref*) { chooseHelper(button, helper); });
        // Two columns, filled row by row: index 3 is row 1 on the right, index 4 is row 2 on the
        // left. With a panel 400 wide and buttons 140 wide the centres lie at 110 and 290, which
        // leaves 40 between the columns.
        const int row = static_cast<int>(i) / 2;
        const float x = p.width / 2 + (i % 2 == 0 ? -1 : 1) * (b.width / 2 + 20);
        const float y = p.height / 2 + 15 - row * (original.height * 1.4f + 20);
        button->setPosition(x, y);
        grid->addChild(button, 0, helper);
    }
    panel->addChild(grid, 0, kTagHelperGrid);

    eng::Menu* back = eng::Menu::create();
    eng::MenuItemSprite* backButton = Util::createFrameButton("button4.png", [this, back, grid, panel](eng::Ref*) {
        Util::playSE("infl.mp3");
        // Both menus go dead first, so that no helper can be chosen and no second slide started
        // while the panel leaves.
        back->setEnabled(false);
        grid->setEnabled(false);
        eng::Node* overlay = panel->getParent();
        if (!overlay) return;
        const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
        // The grid's overlay has to be gone before the shortage dialog opens, since both are found
        // under the tag kTagPopup.
        panel->runAction(eng::Sequence::create(slideTo(out), eng::CallFunc::create([this, overlay] {
            overlay->removeFromParentAndCleanup(true);
            showHensaiNG_Confirm();
        })));
    });
    if (backButton) back->addChild(backButton, 0, kTagOk);
    back->setPosition(p.width / 2, 30);
    panel->addChild(back, 0, kTagButtons);
}

// A tap on a helper spends one try and starts the video, then slides the grid away. Whether the
// helper lends is not decided here: chosenHelper is kept for completeAdMovieAfter, which compares
// it with validHelper.
void RoomScene::chooseHelper(eng::MenuItem* button, int helper) {
    if (button) button->setEnabled(false);
    eng::log("selected name => %s", getHelperName(helper).c_str());
    // Asking the same helper again costs no try and starts no video; the grid stays open for
    // another choice.
    if (std::find(askedHelpers.begin(), askedHelpers.end(), helper) != askedHelpers.end()) return;
    if (auto* grid = dynamic_cast<eng::Menu*>(button ? button->getParent() : nullptr)) grid->setEnabled(false);
    --borrowTriesLeft;
    askedHelpers.push_back(helper);
    roomState = RoomState::CollectorsWaiting;
    chosenHelper = helper;
    // The music stays paused until completeAdMovieAfter or cancelAdMovie resumes it, so each way
    // out of the video has to pass through one of them.
    eng::Audio::pauseBackgroundMusic();
    schedule(&RoomScene::checkAdMovie, 0.5f);
    isWatchingAdMovie = true;
    // One guard at a time: an earlier one never outlives its video.
    stopActionByTag(kActionVideoGuard);
    // Without this guard a video whose end is never reported would leave the player waiting on the
    // poll for ever.
    eng::Action* guard = eng::Sequence::create(eng::DelayTime::create(60.0f), eng::CallFunc::create([this] { adMovieTimeout(); }));
    guard->setTag(kActionVideoGuard);
    runAction(guard);
    startAdMovie();
    AppPlatform::sendTrackingEvent("tracking_event_id_hensai_movie");
    eng::Node* room = background();
    eng::Node* overlay = room ? room->getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
    panel->runAction(eng::Sequence::create(slideTo(out), eng::CallFunc::create([overlay] {
        overlay->removeFromParentAndCleanup(true);
    })));
}

void RoomScene::startAdMovie() { AppPlatform::startAdMovie(); }

// Asks the platform whether the video is over and turns its end into one verdict. The flag is
// cleared and the poll taken off before the verdict, so a later tick cannot settle the same video
// twice.
void RoomScene::checkAdMovie(float) {
    // After a timeout the poll is still scheduled; this test keeps it from giving a second
    // verdict.
    if (!isWatchingAdMovie) return;
    eng::log("check admovie");
    if (!AppPlatform::isAdMovieEnd()) return;
    isWatchingAdMovie = false;
    unschedule(&RoomScene::checkAdMovie);
    if (AppPlatform::isAdMovieReward()) {
        completeAdMovie();
    } else {
        cancelAdMovie();
    }
    stopActionByTag(kActionVideoGuard);
}

// The 60 s guard ran out: a video with neither an end nor a reward by then counts as cancelled.
void RoomScene::adMovieTimeout() {
    // A video that has ended is settled by the poll within 0.5 s.
    if (!isWatchingAdMovie || AppPlatform::isAdMovieEnd() || AppPlatform::isAdMovieReward()) return;
    // Cleared before the cancellation, so that the poll ignores an end reported later.
    isWatchingAdMovie = false;
    cancelAdMovie();
}

void RoomScene::completeAdMovie() { scheduleOnce(&RoomScene::completeAdMovieAfter, 0.2f); }

// A reward only means that the helper answers; the loan depends on who was asked. With validHelper
// 5, choosing 3 leads back to the shortage dialog with one try fewer, while choosing 5 opens the
// success popup.
void RoomScene::completeAdMovieAfter(float) {
    unschedule(&RoomScene::completeAdMovieAfter);
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    if (chosenHelper != validHelper) {
        showFailPopupToNG_Confirm("沒有借到錢...");
        roomState = RoomState::CollectorsWaiting;
        return;
    }
    // The repayment is recorded only after the OK tap, once the panel has slid out. If it cannot
    // be saved, the shortage dialog comes back and the debt is still to be settled.
    showOkPopup("成功借到了錢！", eng::Color3B(0, 0, 0), [this](eng::Node* overlay) {
        eng::Node* room = background();
        // Goes on only while this popup is still the room's current one; otherwise nothing is
        // paid.
        if (!room || room->getChildByTag(kTagPopup) != overlay) return;
        // The popup stays over the room until the result screen replaces it, its panel out of sight.
        eng::Node* panel = overlay->getChildByTag(kTagPanel);
        if (panel) panel->setVisible(false);
        if (hensaiSuccess(HensaiRecord::kBorrowed)) return;
        if (panel) panel->setVisible(true);
        overlay->removeFromParentAndCleanup(true);
        showHensaiNG_Confirm();
    });
}

// The video ended without a reward or timed out. The try and the helper spent in chooseHelper are
// not given back.
void RoomScene::cancelAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    showFailPopupToNG_Confirm("還是不要去麻煩別人了...");
    roomState = RoomState::CollectorsWaiting;
}

// Shared by a refusal and a cancelled video. The shortage dialog is built anew from
// borrowTriesLeft, so its collector and its borrow button already reflect the spent try.
void RoomScene::showFailPopupToNG_Confirm(const std::string& text) {
    showOkPopup(text, eng::Color3B(0, 0, 0), [this](eng::Node* overlay) {
        overlay->removeFromParentAndCleanup(true);
        showHensaiNG_Confirm();
    });
}

// Numbers 2 to 8 have names of their own; any other number, 1 included, takes the default.
std::string RoomScene::getHelperName(int number) {
    switch (number) {
    case 2: return "父親";
    case 3: return "母親";
    case 4: return "老師";
    case 5: return "哥哥";
    case 6: return "妹妹";
    case 7: return "鄰居";
    case 8: return "路人甲";
    default: return "朋友";
    }
}
