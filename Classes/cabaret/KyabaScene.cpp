/*
 * Runs the cabaret entrance, a club's hostess list and the popups of both on one layer. init
 * builds the signboards; a tap leads through openClubList to showList, which empties the same
 * background and fills it with the club's hostesses, and from there showProfile opens a popup.
 * Popups, status bar and navigation bar hang on the layer itself, so clearing the background does
 * not touch them. Other screens receive their input through the user defaults, which are written
 * before the change of scene. Taps on boards and hostesses pass through blockAndBounce, which
 * holds back further input until the bounce is over.
 */
#include "cabaret/KyabaScene.h"

#include <algorithm>
#include <new>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "Transition.h"
#include "UserDefault.h"
#include "cabaret/KyabaFloorScene.h"
#include "cabaret/KyabaKit.h"
#include "cabaret/KyabaRankingScene.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"
#include "core/UtilKeys.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

namespace {

const eng::Color3B kGrey(100, 100, 100);
const eng::Color4B kRed(255, 0, 0, 255);
const eng::Color3B kBlue3(0, 0, 255);
// Used for the gaps between the signboards and again for the spacing of the floor plates, which
// keeps the plates level with their boards.
constexpr float kBoardPadding = 8;
// The popups' overlay lies over the status bar (8) and the navigation bar (7).
constexpr int kPopupZ = 10;


// The bottom edge of the status bar and the top edge of the navigation bar, in screen points.
float headerBottom(eng::Node* screen) {
    eng::Node* header = screen->getChildByTag(KyabaScene::kTagHeader);
    if (!header) return ScreenKit::visibleOrigin().y + ScreenKit::visibleSize().height;
    // The anchor decides which part of the bar its position names. A bar 60 high at y 480 with
    // anchor 0.5 reaches down to 450, with anchor 1 to 420. Without a header the top of the
    // visible area is used.
    return header->getPositionY() - header->getContentSize().height * header->getAnchorPoint().y;
}

float footerTop(eng::Node* screen) {
    eng::Node* footer = screen->getChildByTag(KyabaScene::kTagFooter);
    if (!footer) return ScreenKit::visibleOrigin().y;
    // The part above the anchor is added: a bar 50 high at y 0 with anchor 0 ends at 50.
    return footer->getPositionY() + footer->getContentSize().height * (1 - footer->getAnchorPoint().y);
}

// A black cover of the background's size over it.
void coverBackground(eng::Node* bg, uint8_t alpha) {
    const eng::Size size = bg->getContentSize();
    eng::LayerColor* cover = eng::LayerColor::create(eng::Color4B(0, 0, 0, alpha), size.width, size.height);
    cover->setIgnoreAnchorPointForPosition(false);
    cover->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    cover->setPosition(size.width / 2, size.height / 2);
    // Order 1 keeps the cover over the picture but under the boards, menus and plates, which are
    // added at 2 or higher.
    bg->addChild(cover, 1);
}

} // namespace

eng::Scene* KyabaScene::createScene() { return Util::createSceneWith(KyabaScene::create(), "KyabaScene"); }

KyabaScene* KyabaScene::create() { return eng::createWith(new (std::nothrow) KyabaScene(), &KyabaScene::init); }

// Gives the life level a club asks for, and 0 for a number that is no club, which isClubOpen takes
// as closed.
int KyabaScene::minimumLevel(int club) {
    switch (club) {
    case 1: return 3;
    case 2: return 6;
    case 3: return 8;
    default: return 0;
    }
}

bool KyabaScene::isClubOpen(int club) {
    int minimum = minimumLevel(club);
    // The first test is needed because any level from 0 up would otherwise satisfy an unknown
    // club. Club 2 asks for 6, so level 5 is refused and level 6 admitted.
    return minimum > 0 && Util::getLevel() >= minimum;
}

const char* KyabaScene::clubName(int club) {
    switch (club) {
    case 1: return "金絲雀";
    case 2: return "夜鶯";
    case 3: return "SWAN";
    default: return "";
    }
}

std::string KyabaScene::refusalText(int club) {
    int level = minimumLevel(club);
    std::string name = Util::getLifeLevelName(level);
    char text[256];
    // The square brackets are more than punctuation: showNotEnterAndClose hands this label to
    // colourBracketed, so a change of the wording should keep them around the level name.
    std::snprintf(text, sizeof(text), "現在的生活等級\n無法入店。\n(需要等級%d：[%s] 以上)", level, name.c_str());
    return text;
}

eng::Node* KyabaScene::background() const { return getChildByTag(kTagBackground); }

bool KyabaScene::init() {
    if (!eng::Layer::init()) return false;

    eng::Sprite* bg = KyabaKit::picture("kyababg_menu.png");
    bg->setPosition(ScreenKit::visibleCentre());
    addChild(bg, 0, kTagBackground);
    coverBackground(bg, 130);

    // Both bars go in before the title bar and the tutorial arrow, whose places are measured from
    // them. Added later, headerBottom and footerTop would fall back on the screen edges and the
    // title would sit under the status bar.
    HeaderMenuLayer::addTo(this, 8, kTagHeader);
    FooterMenuLayer::addTo(this, 7, kTagFooter);
    addTitleBar(bg, "公關夜店");

    eng::Menu* boards = eng::Menu::create();
    eng::Size boardSize;
    eng::Node* clubOneImage = nullptr;
    // The vertical layout puts the first item on top, so counting down places club 3 highest and
    // club 1 lowest, in line with the floor plates 3F to 1F.
    for (int club = 3; club >= 1; --club) {
        const std::string name = KyabaKit::format("kyabakanban%d.png", club);
        eng::Sprite* normal = Util::createFrameSprite(name);
        eng::Sprite* pressed = Util::createFrameSprite(name, true);
        // A closed club stays tappable, and the refusal comes later from showList. The lock goes
        // on both images because a menu item shows one of them at a time.
        if (!isClubOpen(club)) {
            normal->setColor(kGrey);
            for (eng::Sprite* image : {normal, pressed}) {
                eng::Sprite* lock = Util::createFrameSprite("lock.png");
                lock->setPosition(image->getContentSize().width / 2, image->getContentSize().height / 2);
                image->addChild(lock);
            }
        }
        eng::MenuItemSprite* item = eng::MenuItemSprite::create(normal, pressed, nullptr);
        // Set after creation because the callback needs the item itself, which is the node that
        // bounces.
        item->setCallback([this, item, club](eng::Ref*) { openClubList(item, club); });
        boards->addChild(item, 0, club);
        if (club == 1) clubOneImage = normal;
    }
    // The size of board 1 stands for the three of them, so the plates line up as long as the
    // images are equally large.
    boardSize = Util::createFrameSprite("kyabakanban1.png")->getContentSize();

    const int tutorial11 = Util::getUserDefaultInt(keys::kTutorial11);
    // The flag is read here and not changed, so the window and arrow return on each visit while it
    // is still 0.
    if (tutorial11 == 0) {
        showTutorialWindow(bg, keys::kTutorial11);
        eng::Sprite* arrow = KyabaKit::tutorialArrow(1.0f);
        if (clubOneImage) {
            arrow->setPosition(clubOneImage->getContentSize().width / 2, arrow->getContentSize().height / 2);
            // As a child of the board's image the arrow needs no place on the screen and moves
            // with the board when the layout below shifts it. It hangs on the normal image and
            // disappears while the board is pressed.
            clubOneImage->addChild(arrow, 10);
        }
    }
    // This second hint waits until the first flag is 1. It marks its own flag as done at once, so
    // it appears a single time.
    if (tutorial11 == 1 && Util::getUserDefaultInt(keys::kTutorial32) == 0) {
        showTutorialWindow(bg, keys::kTutorial32);
        eng::Sprite* arrow = KyabaKit::tutorialArrow(1.0f);
        arrow->setRotation(180);
        const eng::Size a = arrow->getContentSize();
        // Half the arrow's height is added so that its lower edge rests on the navigation bar's
        // top edge.
        eng::Vec2 screen(bg->getContentSize().width - 1.5f * a.width, footerTop(this) + a.height / 2);
        arrow->setPosition(bg->convertToNodeSpace(screen));
        bg->addChild(arrow, 10);
        Util::setUserDefaultInt(keys::kTutorial32, 1);
    }

    boards->alignItemsVerticallyWithPadding(kBoardPadding);
    const eng::Size bgSize = bg->getContentSize();
    boards->setPosition(bgSize.width / 2, bgSize.height / 2);
    bg->addChild(boards, 2, kTagSignboards);

    const char* floors[] = {"1F", "2F", "3F"};
    for (int i = 0; i < 3; ++i) {
        eng::Sprite* plate = Util::createFrameSprite("kyabamisebar.png");
        const eng::Size p = plate->getContentSize();
        eng::Label* label = KyabaKit::label(floors[i], 14, eng::Color4B::BLACK);
        label->setPosition(p.width / 2, p.height / 2);
        plate->addChild(label);
        // The plate's right edge touches the board's left edge. With boards 100 high the step is
        // 108, so 1F lies 108 below the middle, 2F on it and 3F 108 above.
        plate->setPosition(boards->getPositionX() - boardSize.width / 2 - p.width / 2,
                           bgSize.height / 2 + (i - 1) * (boardSize.height + kBoardPadding));
        bg->addChild(plate, 2);
    }
    return true;
}

void KyabaScene::addTitleBar(eng::Node* bg, const std::string& title) {
    eng::Sprite* bar = Util::createFrameSprite("titlebar.png");
    const eng::Size b = bar->getContentSize();
    // The bar's upper edge comes 10 below the status bar. The point is worked out on the screen
    // and then converted, because the bar is a child of the background, whose size and origin can
    // differ from the screen's.
    eng::Vec2 screen(ScreenKit::visibleOrigin().x + ScreenKit::visibleSize().width / 2, headerBottom(this) - 10 - b.height / 2);
    bar->setPosition(bg->convertToNodeSpace(screen));
    bg->addChild(bar, 5, kTagTitleBar);
    eng::Label* label = KyabaKit::label(title, 18, eng::Color4B::BLACK);
    label->setPosition(b.width / 2, b.height / 2);
    bar->addChild(label, 0, kTagTitleLabel);
}

void KyabaScene::showTutorialWindow(eng::Node* bg, const char* key) {
    MessageLayer* window = MessageLayer::create();
    if (!window) return;
    window->setTutorial(key);
    const eng::Size bgSize = bg->getContentSize();
    // The window starts a full window height above the picture's top edge, out of sight, and
    // slides down to the middle of the visible area.
    window->setPosition(bgSize.width / 2, bgSize.height + window->getContentSize().height);
    // The order 10 counts among the background's children alone. The background itself is at 0 on
    // the layer, so the status and navigation bars are still drawn over this window.
    bg->addChild(window, 10);
    const float middle = bg->convertToNodeSpace(ScreenKit::visibleCentre()).y;
    window->runAction(KyabaKit::slide(eng::Vec2(bgSize.width / 2, middle)));
}

// Plays the bounce on the tapped item under a transparent blocker, then runs the action. Without
// the blocker a second tap during the animation could start the same action twice.
void KyabaScene::blockAndBounce(eng::Node* item, const std::function<void()>& done) {
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 999, kTagBlocker);
    }
    // done is captured by copy, since the reference may name a temporary that is gone when the
    // callback runs. The blocker is removed first so that it does not lie over a popup opened by
    // done.
    KyabaKit::bounce(item, [this, done] {
        removeChildByTag(kTagBlocker);
        if (done) done();
    });
}

void KyabaScene::openClubList(eng::Node* item, int club) {
    Util::playSE("infl.mp3");
    blockAndBounce(item, [this, club] { showList(club); });
}

// ---- the refusal popup ---------------------------------------------------------------------------

eng::Node* KyabaScene::openPopup(float widthScale, float heightScale, int panelZ) {
    // Builds the dimmed overlay and starts its panel sliding to the centre. Callers fill the panel
    // while it is still moving, which works because its children are placed in the panel's own
    // space. A null result means that no overlay could be made, and the callers then give up.
    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) return nullptr;
    overlay->setPosition(convertToNodeSpace(ScreenKit::visibleCentre()));
    addChild(overlay, kPopupZ, kTagPopup);
    const eng::Size o = overlay->getContentSize();
    eng::Node* panel = ScreenKit::popupPanel(overlay, o, widthScale, heightScale, panelZ, kTagPanel);
    panel->runAction(KyabaKit::slide(eng::Vec2(o.width / 2, o.height / 2)));
    return panel;
}

// Reached from showList and showProfile for a club above the player's level. The popup has a
// single way out, which takes away the overlay and leaves the view behind it as it was.
void KyabaScene::showNotEnterAndClose(int club) {
    if (!background()) return;
    eng::Node* panel = openPopup(1.6f, 1.0f, 1);
    if (!panel) return;
    const eng::Size p = panel->getContentSize();

    eng::Label* text = KyabaKit::label(refusalText(club), 16, kRed);
    text->setPosition(p.width / 2, p.height / 2);
    ScreenKit::colourBracketed(text, kBlue3);
    panel->addChild(text);

    eng::MenuItemSprite* close = Util::createFrameButton("button4.png", [this](eng::Ref*) { closePopup(false); });
    eng::Menu* menu = KyabaKit::menu({{close, 1}});
    menu->alignItemsHorizontallyWithPadding(20);
    menu->setPosition(p.width / 2, Util::createFrameSprite("button4.png")->getContentSize().height);
    panel->addChild(menu, 1, kTagPopupMenu);
}

// Slides the open popup's panel off the top. Without thenFloor the overlay is removed at the end; with
// it the hostess floor takes the screen (the designation).
void KyabaScene::closePopup(bool thenFloor) {
    Util::playSE("infl.mp3");
    eng::Node* overlay = background() ? getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    // The buttons go dead before the slide starts, so a second tap cannot start another slide or
    // choose the other outcome.
    KyabaKit::disableButtons(overlay);
    KyabaKit::slideOut(panel, [this, overlay, thenFloor] {
        const bool stillThere = background() && overlay->getParent() == this;
        if (!stillThere) return;
        // On the way to the floor the overlay is left in place: it disappears with this scene, and
        // the list stays covered during the fade.
        if (thenFloor) {
            Screens::replaceWithFade(screen::kKyabaFloor, 2.5f);
        } else {
            overlay->removeFromParentAndCleanup(true);
        }
    });
}

// ---- the hostess list ----------------------------------------------------------------------------

void KyabaScene::showList(int club) {
    // replaceSpriteImage is given a sprite, while the tag lookup returns a plain node. If the
    // background is missing or of another type, the method leaves before it has cleared anything.
    eng::Sprite* bg = dynamic_cast<eng::Sprite*>(background());
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);

    Util::checkKyabaData();
    const int no1 = Util::getKyabaYesterdayNo1(club);

    // There is no return here: the list of a closed club is built all the same and stands behind
    // the refusal popup.
    if (!isClubOpen(club)) showNotEnterAndClose(club);

    // The picture is changed before the cover and the title bar are made, because both take their
    // size or place from the background as it is at that moment.
    Util::replaceSpriteImage(bg, KyabaKit::format("kyababg%d.png", club));
    coverBackground(bg, 60);
    addTitleBar(bg, clubName(club));

    const eng::Vec2 middle = bg->convertToNodeSpace(ScreenKit::visibleCentre());
    // Hostess 1's image gives the height for the whole lower row, whichever hostesses stand in it.
    const float lowerHeight = Util::createFrameSprite("kyabajo1.png")->getContentSize().height;
    std::vector<KyabaData*> girls = Util::getKyabaDataArray(club);
    if (girls.empty()) eng::log("cabaret: club %d has no hostess", club);
    eng::Menu* upper = eng::Menu::create();
    eng::Menu* lower = eng::Menu::create();
    float upperHeight = 0;
    for (size_t i = 0; i < girls.size(); ++i) {
        const int no = girls[i]->getNo();
        const std::string name = KyabaKit::format("kyabajo%d.png", no);
        eng::Sprite* normal = Util::createFrameSprite(name);
        eng::Sprite* pressed = Util::createFrameSprite(name, true);
        // 0 stands for no winner and gives no plate. The plate is put on the normal image alone,
        // so it is not seen while the hostess is pressed.
        if (no1 != 0 && no == no1) {
            eng::Sprite* plate = Util::createFrameSprite("kyabamisebar.png");
            const eng::Size p = plate->getContentSize();
            eng::Label* label = KyabaKit::label("No.1", 14, eng::Color4B::BLACK);
            label->setPosition(p.width / 2, p.height / 2);
            plate->addChild(label);
            plate->setPosition(10, normal->getContentSize().height - 10);
            normal->addChild(plate, 1);
        }
        eng::MenuItemSprite* item = eng::MenuItemSprite::create(normal, pressed, nullptr);
        item->setCallback([this, item, no](eng::Ref*) { openHostessProfile(item, no); });
        // The first hostess in the array gets a menu to herself, and the others share the lower
        // one, because each menu is laid out and placed separately.
        if (i == 0) {
            upper->addChild(item, 0, no);
            upperHeight = normal->getContentSize().height;
        } else {
            lower->addChild(item, 0, no);
        }
    }
    // The array hands over a reference to each record, given back here once names and numbers have
    // been taken. The callbacks hold only the number.
    for (KyabaData* girl : girls) girl->release();
    // The two rows meet at the middle line. With the middle at 240 and heights of 120 and 100, the
    // upper image covers 240 to 360 and the lower row 140 to 240.
    upper->setPosition(middle.x, middle.y + upperHeight / 2);
    bg->addChild(upper, 2, kTagUpperGirls);
    lower->alignItemsHorizontallyWithPadding(40);
    lower->setPosition(middle.x, middle.y - lowerHeight / 2);
    bg->addChild(lower, 2, kTagLowerGirls);

    // Created without a callback because the callback captures the button, whose pointer exists
    // only after this call.
    eng::MenuItemSprite* ranking = Util::createFrameButton("button_ranking_1.png", nullptr);
    ranking->setCallback([this, ranking, club](eng::Ref*) { openKyabaRanking(ranking, club); });
    eng::Menu* rankingMenu = KyabaKit::menu({{ranking, 1}});
    const float gap = 5 + Util::createFrameSprite("kyaba_button2.png")->getContentSize().height / 2;
    const float barTop = bg->convertToNodeSpace(eng::Vec2(0, footerTop(this))).y;
    rankingMenu->setPosition(middle.x, barTop + gap);
    bg->addChild(rankingMenu, 2, kTagRankingMenu);

    eng::MenuItemSprite* back = Util::createFrameButton("button_return.png", nullptr);
    back->setCallback([this, back](eng::Ref*) { returnToEntrance(back); });
    eng::Menu* backMenu = KyabaKit::menu({{back, 1}});
    eng::Node* titleBar = bg->getChildByTag(kTagTitleBar);
    // Level with the title bar, so addTitleBar has to have run before this point.
    backMenu->setPosition(back->getContentSize().width / 2 + 10, titleBar ? titleBar->getPositionY() : 0);
    bg->addChild(backMenu, 6, kTagBackMenu);   // over the title bar, which would hide it

    // As with the first entrance hint, this flag is only read, so the window returns with each
    // list opened until the flag changes.
    if (Util::getUserDefaultInt(keys::kTutorial12) == 0) showTutorialWindow(bg, keys::kTutorial12);
}

void KyabaScene::openHostessProfile(eng::Node* item, int kyabaNo) {
    Util::playSE("infl.mp3");
    blockAndBounce(item, [this, kyabaNo] { showProfile(kyabaNo); });
}

void KyabaScene::openKyabaRanking(eng::Node* item, int club) {
    Util::playSE("infl.mp3");
    KyabaKit::bounce(item, [club] {
        eng::UserDefault* store = eng::UserDefault::getInstance();
        // Both keys are written before the scene is created, since the ranking's init reads them
        // during creation and then resets them. In the reverse order it would open with club 0.
        store->setIntegerForKey(keys::kKyabaRankingShopNo, club);
        store->setIntegerForKey(keys::kKyabaRankingType, 2);
        store->flush();
        eng::Scene* ranking = Screens::createScene(screen::kKyabaRanking);
        // Pushed and not replaced: the list stays underneath and is shown again, unchanged, when
        // the ranking pops itself.
        if (ranking) eng::Director::getInstance()->pushScene(ranking);
    });
}

void KyabaScene::returnToEntrance(eng::Node* item) {
    Util::playSE("infl.mp3");
    blockAndBounce(item, [] {
        // A new entrance is created instead of rebuilding the boards here, so init reads the level
        // and the tutorial flags afresh. If creation fails, the list stays on the screen.
        eng::Scene* entrance = Screens::createScene(screen::kKyaba);
        if (entrance) eng::Director::getInstance()->replaceScene(entrance);
    });
}

// ---- the profile ---------------------------------------------------------------------------------

void KyabaScene::showProfile(int kyabaNo) {
    // The record from getKyabaData must be released on each path out of this method, including
    // those where the background or the panel is missing.
    eng::Node* bg = background();
    KyabaData* girl = Util::getKyabaData(kyabaNo);
    if (!bg || !girl) {
        if (!girl) eng::log("cabaret: no hostess %d in the master data", kyabaNo);
        if (girl) girl->release();
        return;
    }
    // What getLevel returns is used here as the club number, the same 1 to 3 that isClubOpen
    // takes, and not as the player's life level.
    const int club = girl->getLevel();
    // Tested again because a closed club's list remains usable once its refusal popup has been
    // closed.
    if (!isClubOpen(club)) {
        girl->release();
        showNotEnterAndClose(club);
        return;
    }
    eng::Node* panel = openPopup(1.7f, 1.8f, 9);
    if (!panel) {
        girl->release();
        return;
    }
    const eng::Size p = panel->getContentSize();
    const float half = p.width / 2;

    eng::Sprite* portrait = Util::createFrameSprite(KyabaKit::format("kyabajo%d.png", kyabaNo));
    const eng::Size ps = portrait->getContentSize();
    portrait->setPosition(p.width / 3 - 20, p.height - 10 - ps.height / 2);
    panel->addChild(portrait);

    // The name and the three facts, wrapped at half the panel, left-aligned, stacked 5 apart.
    auto fact = [&](const std::string& text, float size) {
        eng::Label* label = KyabaKit::label(text, size, eng::Color4B::BLACK, eng::TextHAlignment::LEFT);
        // Height 0 lets the label grow with its wrapped lines, so the height read afterwards is
        // the real one and the next text can be stacked beneath it.
        label->setDimensions(half, 0);
        panel->addChild(label);
        return label;
    };
    eng::Label* name = fact(girl->getName(), 18);
    float y = p.height - name->getContentSize().height - 10;
    name->setPosition(p.width * 0.75f, y);
    float bottom = y - name->getContentSize().height / 2;
    for (const std::string& text :
         {KyabaKit::format("%s血型", girl->getBlood()), KyabaKit::format("之前職業:\n%s", girl->getZensyoku()),
          KyabaKit::format("性格:\n%s", girl->getSeikaku())}) {
        eng::Label* label = fact(text, 14);
        const float h = label->getContentSize().height;
        // The position names the label's centre. With the text above ending at 330 and a label 30
        // high, the centre is at 310 and the next bottom at 295.
        label->setPosition(p.width * 0.75f, bottom - 5 - h / 2);
        bottom = bottom - 5 - h;
    }

    // Below the portrait and the facts beside it (whichever reaches lower), centred: top edge of the next
    // element at `top`.
    float top = std::min(portrait->getPositionY() - ps.height / 2, bottom) - 10;
    // Places a node under the previous one and moves `top` down past it, so the calls must follow
    // the order on the panel. From a top of 200, a gap of 5 and a height of 20 put the centre at
    // 185 and the new top at 175.
    auto stack = [&](eng::Node* node, float gapAbove) {
        const float h = node->getContentSize().height;
        node->setPosition(p.width / 2, top - gapAbove - h / 2);
        panel->addChild(node);
        top = top - gapAbove - h;
        return node;
    };
    stack(KyabaKit::label(girl->getComment(), 14, eng::Color4B::BLACK, eng::TextHAlignment::CENTER), 0);
    stack(Util::createFrameSprite("kyabasen.png"), 0);

    Util::initKyabaData(kyabaNo);
    const int count = Util::getKyabaManzokuLevel(kyabaNo);
    const int points = Util::getKyabaManzokuRate(kyabaNo);
    eng::log("mitsugi_rate => %f", static_cast<double>(points));
    stack(KyabaKit::label(KyabaKit::format("滿足次數 %d次", count), 14, eng::Color4B::BLACK), 5);
    eng::Node* gaugeFrame = stack(Util::createFrameSprite("gauge_frame.png"), 0);
    // At 0 points the frame stays empty and no bar is created. Otherwise the bar takes that
    // percentage of the frame's width, 90 of 200 at 45 points, and its left anchor makes it grow
    // to the right.
    if (points > 0) {
        const eng::Size f = gaugeFrame->getContentSize();
        eng::Node* bar = Util::createFrameNineSlice("gauge.png");
        bar->setContentSize(eng::Size(f.width * points / 100.0f, f.height));
        bar->setAnchorPoint(eng::Vec2(0, 0.5f));
        bar->setPosition(3, f.height / 2);
        gaugeFrame->addChild(bar, 1, 9);
    }

    // The item is optional: without it `top` does not move, so the lines after it close up and
    // leave no gap.
    if (ItemData* item = Util::getItemData(girl->getItemNo())) {
        stack(KyabaKit::label(KyabaKit::format("獲得道具：%s", item->getName()), 14, eng::Color4B::BLACK), 5);
        item->release();
    } else {
        eng::log("cabaret: no item %d in the master data: its line is left out", girl->getItemNo());
    }
    stack(Util::createFrameSprite("kyabasen.png"), 0);
    stack(KyabaKit::label("要選她嗎？", 16, eng::Color4B::BLACK), 0);
    // Released after the last use, the item number in the log line above. The button callbacks
    // below work with kyabaNo alone.
    girl->release();

    eng::MenuItemSprite* designate = Util::createFrameButton("button1.png", [this, kyabaNo](eng::Ref*) {
        // The choice is stored and flushed before the popup starts to close, so it is on record by
        // the time the floor opens. The sound comes from closePopup, so neither button plays one
        // itself.
        eng::UserDefault::getInstance()->setIntegerForKey(keys::kKyabaNo, kyabaNo);
        eng::UserDefault::getInstance()->flush();
        closePopup(true);
    });
    eng::MenuItemSprite* close = Util::createFrameButton("button2.png", [this](eng::Ref*) { closePopup(false); });
    eng::Menu* menu = KyabaKit::menu({{designate, 1}, {close, 2}});
    menu->alignItemsHorizontallyWithPadding(20);
    menu->setPosition(p.width / 2, Util::createFrameSprite("button4.png")->getContentSize().height);
    panel->addChild(menu, 1, kTagPopupMenu);
}
