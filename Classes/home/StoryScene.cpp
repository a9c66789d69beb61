/*
 * Plays a story from a queue of pages that init loads after working out the mode from the stored
 * flags. Each accepted tap goes through showNextMessage, which looks at the front page and
 * compares its picture with m_current_image. A match shows the page and takes it off the queue; a
 * difference only changes the picture and leaves the page for the next tap. An empty queue leads
 * to endStory, which picks the next screen by mode. The pages are held by reference count, so each
 * one must be released exactly once, when shown or when the queue is dropped.
 */
#include "home/StoryScene.h"

#include <cstdio>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/StoryData.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/RoomScene.h"
#include "home/SyakkinRoulletScene.h"
#include "home/StoryWorkParts.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

namespace {

constexpr float kPictureFadeSeconds = 0.75f;
constexpr float kPageLockSeconds = 0.5f;
constexpr float kLeaveFadeSeconds = 0.75f;

// A format with a single number ignores b. Text beyond 63 characters is cut off.
std::string formatted(const char* format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

eng::Scene* StoryScene::createScene() { return Util::createSceneWith(StoryScene::create(), "StoryScene"); }

StoryScene* StoryScene::create() { return eng::createWith(new (std::nothrow) StoryScene(), &StoryScene::init); }

// Gives back the pages still queued when the story is left early.
StoryScene::~StoryScene() { releasePages(); }

// Pages already shown have left the array and been released, so none is released twice. Clearing
// the array makes a second call harmless.
void StoryScene::releasePages() {
    for (StoryData* page : m_story_data_array) page->release();
    m_story_data_array.clear();
}

// Level 3, part 2 gives "level3_end_2.png". A game over ignores the part, so level 92 gives
// "gameover2.png" for all its pages and the picture does not change between them.
std::string StoryScene::pictureOf(int level, int part) const {
    if (m_is_opening) return formatted("opening%d.png", part);
    if (m_is_game_over) return formatted("gameover%d.png", level - 90);
    return formatted("level%d_end_%d.png", level, part);
}

bool StoryScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    eng::log("show story scene");
    eng::Audio::stopBackgroundMusic();
    m_current_image.clear();
    m_is_touch_locked = false;
    // The house level is only the starting value. The album, opening and game-over checks below
    // may each replace it, and a later one overrides an earlier one.
    int level = Util::getLevel();
    Util::setBackgroundMusic("ending_1.mp3");

    eng::log("check user default");
    eng::UserDefault* store = eng::UserDefault::getInstance();
    m_is_album = store->getBoolForKey(keys::kIsAlbum, false);
    // The request is cleared and flushed as soon as it is read; otherwise the next story would
    // open as an album replay too.
    if (m_is_album) {
        level = store->getIntegerForKey(keys::kAlbumLevel, level);
        store->setBoolForKey(keys::kIsAlbum, false);
        store->setIntegerForKey(keys::kAlbumLevel, 0);
        store->flush();
    }
    m_is_opening = store->getBoolForKey(keys::kIsOpening, false);
    if (m_is_opening) {
        eng::log("start opening");
        level = 0;
        store->setBoolForKey(keys::kIsOpening, false);
        store->flush();
        Util::setBackgroundMusic("home.mp3");
    }
    m_is_game_over = store->getBoolForKey(keys::kIsGameOver, false);
    if (m_is_game_over) {
        // Picks one of the three game-over stories, 91 to 93.
        level = 90 + Util::getRand(1, 3);
        store->setBoolForKey(keys::kIsGameOver, false);
        store->flush();
    }

    eng::log("load scenario data");
    // From here on the array holds the references that showNextMessage and releasePages give back.
    m_story_data_array = Util::getStoryDataArray(level);
    eng::log("m_story_data_array size => %lu", static_cast<unsigned long>(m_story_data_array.size()));

    std::string backgroundFile = formatted("level%d_bg.png", level);
    // The opening and the game over use the backgrounds of real house levels, since their story
    // levels (0 and 91 to 93) are not house levels.
    if (m_is_opening) {
        backgroundFile = "level5_bg.png";
    } else if (m_is_game_over && !m_is_album) {
        backgroundFile = formatted("level%d_bg.png", 1);
        // The restart after a game over holds even when the story is left unfinished: level and cash
        // as one save step (cut before it, the level stays at 0 and the home screen plays the story again).
        SaveTransaction save;
        save.write("UPDATE user_status SET level=?", {5});
        save.write("UPDATE user_status SET money=?", {save.readInt("SELECT clear_count FROM user_status") > 4 ? 35000 : 15000});
        if (!save.commit()) eng::log("the restart after the game over could not be saved");
    }

    eng::log("set background");
    eng::Sprite* background = StoryWorkParts::picture(backgroundFile, visible);
    if (!background) return true;
    background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    addChild(background, 0, kTagBackground);
    // 100 of 255 leaves the background about 39 percent opaque.
    background->setOpacity(100);
    const eng::Size bg = background->getContentSize();

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    // The touch must be claimed here, or onTouchEnded would not be called for it. As it is not
    // swallowed, other listeners can still receive it.
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch*, eng::Event*) { onTap(); };
    listener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    eng::log("load story image");
    if (!m_story_data_array.empty()) {
        // The first page is only looked at, not taken. Because its picture is already up and
        // recorded in m_current_image, the first tap shows its text at once instead of starting a
        // fade.
        const StoryData* first = m_story_data_array.front();
        m_current_image = pictureOf(first->getLevel(), first->getPart());
        if (eng::Sprite* picture = StoryWorkParts::picture(m_current_image, eng::Size(bg.width, bg.height / 2))) {
            picture->setPosition(bg.width / 2, bg.height * 3 / 4);
            background->addChild(picture, 1, kTagPicture);
        }
    } else {
        eng::log("the story has no pages: its first tap ends it");
    }

    eng::log("set message box");
    // The height below which the button hangs. With a background 800 high and a box 200 high, the
    // box is centred at 290 and its lower edge is at 190; without a box the value stays 390.
    float belowBox = bg.height / 2 - 10;
    if (eng::Sprite* box = Util::findFrameSprite("ending_pop.png")) {
        const float h = box->getContentSize().height;
        box->setPosition(bg.width / 2, bg.height / 2 - h / 2 - 10);
        background->addChild(box, 2, kTagMessageBox);
        belowBox = box->getPositionY() - h / 2;
    }

    // Stays null when the mode offers no button, and then no menu is built.
    const char* buttonFrame = nullptr;
    if (m_is_album) {
        buttonFrame = "button13.png";
    } else if (m_is_opening) {
        if (Util::getUserDefaultInt(keys::kShowOpening) == 1) buttonFrame = "button8.png";
    } else if (!m_is_game_over) {
        eng::log("set skip botton");
        buttonFrame = "button8.png";
    }
    if (buttonFrame) {
        eng::MenuItemSprite* button =
            Util::createFrameButton(buttonFrame, [this](eng::Ref* sender) { onButton(sender); });
        button->setTag(kTagButton);
        const float y = belowBox - 20 - button->getContentSize().height / 2;
        // Centred on the visible area, in the background's space.
        const eng::Vec2 at = background->convertToNodeSpace(eng::Vec2(origin.x + visible.width / 2, 0));
        background->addChild(StoryWorkParts::menuOf(button, eng::Vec2(at.x, y)), 0, kTagMenu);
    }

    eng::log("init complete");
    return true;
}

void StoryScene::onTap() {
    // The lock is held for a moment after each page and for good once the story is ending.
    if (m_is_touch_locked) return;
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background || !background->getChildByTag(kTagMessageBox)) return;
    showNextMessage();
}

void StoryScene::showNextMessage() {
    eng::log("show message");
    eng::Node* background = getChildByTag(kTagBackground);
    if (!background) return;
    // This is the way out for both the tap after the last page and the skip button, which empties
    // the queue first.
    if (m_story_data_array.empty()) {
        endStory();
        return;
    }

    StoryData* page = m_story_data_array.front();
    // Both texts are copied because the page is released before they are used.
    const std::string portraitFrame = page->getImageName();
    const std::string message = page->getMessage();
    eng::Node* box = background->getChildByTag(kTagMessageBox);
    // The old portrait and text go even when only the picture is about to change, so the box is
    // empty during the fade.
    if (box) {
        for (int tag : {kTagPortrait, kTagText})
            if (eng::Node* old = box->getChildByTag(tag)) old->removeFromParentAndCleanup(true);
    }

    const std::string picture = pictureOf(page->getLevel(), page->getPart());
    // For pages with parts 1, 1 and 2, taps one and two show the first two pages, tap three fades
    // to the second picture, tap four shows the third page and tap five ends the story.
    if (picture == m_current_image) {
        // The pointer leaves the array before the release, so the array never holds a page that
        // may be gone.
        m_story_data_array.erase(m_story_data_array.begin());
        page->release();
        if (box) {
            const eng::Size size = box->getContentSize();
            // An image name of "0" marks a page without a portrait.
            if (portraitFrame != "0") {
                if (eng::Sprite* portrait = Util::findFrameSprite(portraitFrame)) {
                    const eng::Size p = portrait->getContentSize();
                    portrait->setScale(0.8f);
                    // The centre uses the unscaled width but the scaled height. A portrait of 100
                    // by 100 is drawn 80 wide with its centre 50 from the right edge, leaving a
                    // gap of 10, and stands 2 above the bottom.
                    portrait->setPosition(size.width - p.width / 2, p.height * 0.8f / 2 + 2);
                    box->addChild(portrait, 3, kTagPortrait);
                } else {
                    eng::log("story: the portrait \"%s\" is missing: the page shows its text alone",
                             portraitFrame.c_str());
                }
            }
            // The fixed width wraps the text, and the height of 0 lets the label grow with its
            // lines.
            if (eng::Label* text = eng::Label::createWithSystemFont(message, StoryWorkParts::kFont, 16,
                                                                    eng::Size(size.width - 10, 0),
                                                                    eng::TextHAlignment::LEFT,
                                                                    eng::TextVAlignment::TOP)) {
                text->setTextColor(eng::Color4B(0, 0, 0, 255));
                const eng::Size t = text->getContentSize();
                // Uses the measured size to keep the text's top left corner 10 from the left and 5
                // below the top, however many lines it has.
                text->setPosition(10 + t.width / 2, size.height - 5 - t.height / 2);
                box->addChild(text, 4, kTagText);
            }
        }
        m_is_touch_locked = true;
        runAction(eng::Sequence::create(eng::DelayTime::create(kPageLockSeconds),
                                        eng::CallFunc::create([this] { m_is_touch_locked = false; })));
        return;
    }

    // Another picture: through black to it; the page shows at the next tap.
    if (!m_is_opening) Util::setBackgroundMusic("ending_2.mp3");
    ModalLayer* overlay = ModalLayer::create();
    // Without an overlay the picture changes at once, with no fade.
    if (!overlay) {
        changeSceneImage(picture);
        return;
    }
    overlay->setBackgroundOpacity(0);
    addChild(overlay, 5);
    // The picture is swapped between the two fades, while the overlay covers it. The file name is
    // captured by value, since the local string is gone by the time the callback runs.
    overlay->runAction(eng::Sequence::create(eng::FadeIn::create(kPictureFadeSeconds),
                                             eng::CallFunc::create([this, picture] { changeSceneImage(picture); }),
                                             eng::FadeOut::create(kPictureFadeSeconds), eng::RemoveSelf::create()));
}

bool StoryScene::changeSceneImage(std::string fileName) {
    if (fileName == m_current_image) return false;
    eng::Node* background = getChildByTag(kTagBackground);
    auto* picture = background ? dynamic_cast<eng::Sprite*>(background->getChildByTag(kTagPicture)) : nullptr;
    if (!picture) return false;
    Util::replaceSpriteImage(picture, fileName);
    // Recorded only after the swap. showNextMessage needs this match to show the waiting page;
    // without it each tap would start the same fade again.
    m_current_image = fileName;
    return true;
}

void StoryScene::endStory() {
    // Keeps further taps from starting a second change of screen.
    m_is_touch_locked = true;
    if (m_is_album) {
        Util::setBackgroundMusic("home.mp3");
        // The replay was pushed on top of the album, so popping returns there. The other modes
        // replace this scene instead.
        eng::Director::getInstance()->popScene();
    } else if (m_is_opening) {
        Screens::replaceWithFade(screen::kRoom, kLeaveFadeSeconds);
    } else if (m_is_game_over) {
        Util::setCurrentScene(scene_id::kRoom);
        Screens::replaceWithFade(screen::kTitle, kLeaveFadeSeconds);
    } else {
        openDebtRoulette();
    }
}

void StoryScene::openDebtRoulette() { Screens::replaceWithFade(screen::kDebtRoulette, kLeaveFadeSeconds); }

void StoryScene::onButton(eng::Ref* sender) {
    Util::playSE("infl.mp3");
    // Disabled at the first press, so a second one cannot pop or replace another scene.
    if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) item->setEnabled(false);
    if (m_is_album) {
        m_is_touch_locked = true;
        Util::setBackgroundMusic("home.mp3");
        eng::Director::getInstance()->popScene();
    } else if (m_is_opening) {
        m_is_touch_locked = true;
        Screens::replaceWithFade(screen::kRoom, kLeaveFadeSeconds);
    } else {
        // Skipping drops the remaining pages and takes the normal step, which finds the queue
        // empty and ends the story just as the last page would.
        releasePages();
        showNextMessage();
    }
}
