// KeibaScene: building the screen, the pieces its views share and the race choice. The line-up
// view and the purchase are in the KeibaScene<Concern>.cpp files beside this one.
#include "casino/KeibaScene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Touch.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaSceneInternal.h"
#include "core/HorseData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/EventListenerGesture.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

using eng::Color4B;
using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Scale9Sprite;
using eng::Size;
using eng::Sprite;
using eng::Vec2;
using namespace keiba_scene;

namespace {

// Builds the betting screen and runs its race choice, from the tap on a race button to the
// decision whether that race opens. init sets up header, footer, background and input, then
// showRaceSelectView fills the background with the buttons. A tap bounces its button under a
// blocker and leads to openRace, which goes on to showSelectView or shows the entry condition,
// where an entry pass may help. Both views live on the one background node and clear it when they
// are built; viewMode and raceNo carry the state between them.
constexpr int kEntryPass = 3;

// One cycle lasts a second, 0.5 s out and 0.5 s in. A pointer that is kept hidden for its first
// 1.0 s is therefore revealed just as a cycle ends, at full opacity and not in mid-fade.
void blinkForever(Node* node) {
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f))));
}

// With 2 debts paid off race 2 is open and race 3 still closed; with 4 all three are open. The
// buttons, openRace and the text of the entry condition take the limits from here, but passFits in
// showDoNotEnterAndClose spells the same numbers out and has to be changed along with them.
int clearCountNeeded(int race) { return race == 3 ? 4 : race == 2 ? 2 : 0; }

} // namespace

// ---- construction ----------------------------------------------------------------------------------

eng::Scene* KeibaScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    // If the layer cannot be built, the caller still gets the scene, only without content.
    if (KeibaScene* layer = KeibaScene::create()) scene->addChild(layer);
    return scene;
}

KeibaScene* KeibaScene::create() { return eng::createWith(new (std::nothrow) KeibaScene(), &KeibaScene::init); }

KeibaScene::~KeibaScene() { releaseLineUp(); }

void KeibaScene::update(float) {}

// The last step depends on the earlier ones: showRaceSelectView finds the background and the
// header by their tags, so both must already be children of this layer. Without the background it
// would return with nothing built. A header or footer that cannot be created is left out and the
// rest goes on.
bool KeibaScene::init() {
    if (!eng::LayerColor::initWithColor(Color4B(255, 255, 255, 255))) return false;
    viewMode = 0;
    raceNo = 0;
    selectedWaku = 1;
    ticketCount = 1;
    Util::setCurrentScene(scene_id::kKeiba);

    if (HeaderMenuLayer* header = HeaderMenuLayer::create()) {
        header->setMenu(false);
        addChild(header, 25, kTagHeader);
    }
    if (FooterMenuLayer* footer = FooterMenuLayer::create()) {
        footer->setMenu(4);
        addChild(footer, 24, kTagFooter);
    }

    const Size visible = visibleSize();
    const Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    if (Sprite* picture = Sprite::create("keiba_kounyuubg.png")) {
        picture->setPosition(visible.width / 2 + origin.x, visible.height / 2 + origin.y);
        picture->setOpacity(150);
        addChild(picture, 1, kTagBackground);
    } else {
        // Without its picture the screen still works: an empty node of the window's size carries the views.
        Node* plain = Node::create();
        plain->setContentSize(visible);
        plain->setAnchorPoint(Vec2(0.5f, 0.5f));
        plain->setPosition(visible.width / 2 + origin.x, visible.height / 2 + origin.y);
        addChild(plain, 1, kTagBackground);
    }

    auto* touches = eng::EventListenerTouchOneByOne::create();
    // Claiming the touch is what makes onTouchEnded arrive for it. Whether the tap means anything
    // is decided there, by the view that is showing and the place that was hit.
    touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touches->onTouchEnded = [this](eng::Touch* touch, eng::Event*) { onKeibaTouchEnded(touch->getLocation()); };
    EventListenerGesture* gestures = EventListenerGesture::create();
    gestures->setLongTapThreshouldSeconds(1.0f);
    gestures->setSwipeThreshouldDistance(70.0f);
    gestures->onTap = [](Vec2) {};
    gestures->onLongTap = [](Vec2) { eng::log("onLongTapBegan called."); };
    gestures->onLongTapEnd = [](Vec2) { eng::log("onLongTapEnded called."); };
    gestures->onSwipe = [this](EventListenerGesture::SwipeDirection direction) {
        onKeibaSwipe(static_cast<int>(direction));
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(gestures, this);
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);

    showRaceSelectView();
    return true;
}

Node* KeibaScene::background() const { return getChildByTag(kTagBackground); }

// The list is emptied together with the references, since this runs both before a new line-up is
// taken over and in the destructor; pointers left in it would be released twice. An empty list is
// fine.
void KeibaScene::releaseLineUp() {
    for (HorseData* horse : lineUp) horse->release();
    lineUp.clear();
}

void KeibaScene::editBoxEditingDidBegin(eng::EditBox*) {}
void KeibaScene::editBoxEditingDidEnd(eng::EditBox*) {}
void KeibaScene::editBoxTextChanged(eng::EditBox*, const std::string&) {}
void KeibaScene::editBoxReturn(eng::EditBox*) {}

// ---- shared pieces ---------------------------------------------------------------------------------

void KeibaScene::addBlinkingPointer(Node* parent, Sprite* pointer, int z) {
    pointer->setVisible(false);
    parent->addChild(pointer, z, kTagPointer);
    pointer->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::Show::create()));
    blinkForever(pointer);
}

// The window starts a full window height above the parent's top edge and drops in from there. For
// the layer itself the visible size counts, for another parent its content size. A delay above 0
// holds the slide back, which the line-up view uses to let another popup finish first. The
// tutorial's flag is not touched here; the caller or a later step sets it.
void KeibaScene::slideInTutorial(Node* parent, const std::string& key, int z, float delay) {
    MessageLayer* window = MessageLayer::create();
    if (!window) return;
    window->setTutorial(key);
    const float x = parent == this ? visibleSize().width / 2 : parent->getContentSize().width / 2;
    const float top = parent == this ? visibleSize().height : parent->getContentSize().height;
    window->setPosition(x, top + window->getContentSize().height);
    parent->addChild(window, z);
    eng::FiniteTimeAction* slide = dropIn(x, KeibaParts::screenMiddleY(parent));
    if (delay > 0) {
        window->runAction(eng::Sequence::create(eng::DelayTime::create(delay), slide));
    } else {
        window->runAction(slide);
    }
}

// Slides the panel (tag 9) of the popup on `parent` (tag 10) up out of view, then removes the popup.
void KeibaScene::closePopupOn(Node* parent, const std::function<void()>& done) {
    Node* popup = parent ? parent->getChildByTag(kTagPopup) : nullptr;
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    // No panel means that no popup is open, or that one is already on its way out and has lost its
    // tag. `done` is not called then, so a repeated close cannot run it twice.
    if (!panel) return;
    // The panel stays on the screen for the 0.5 s of its slide. Were its menus still active, a
    // second tap could set off the same button again.
    disableMenus(panel);
    popup->setTag(Node::INVALID_TAG);   // the popup leaves as one; a new one may take the tag at once
    const float y = popup->getContentSize().height + panel->getContentSize().height;
    panel->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, Vec2(panel->getPositionX(), y))),
                                           eng::CallFunc::create([popup, done]() {
                                               // The popup is removed before `done` runs, so a
                                               // callback that rebuilds the background or opens
                                               // another popup no longer finds this one there.
                                               popup->removeFromParentAndCleanup(true);
                                               if (done) done();
                                           })));
}

// ---- race choice -----------------------------------------------------------------------------------

void KeibaScene::showRaceSelectView() {
    ticketCount = 1;
    viewMode = 0;
    Util::setCurrentUseItemNo(0);
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;

    Sprite* titleBar = Util::createFrameSprite("titlebar.png");
    if (titleBar) {
        Node* header = getChildByTag(kTagHeader);
        // The bar hangs 10 points below the header's lower edge, or below the top of the screen if
        // there is no header. The header is a child of the layer and the bar one of the
        // background, hence the conversion. showSelectView repeats this sum to keep its top line
        // at the same height.
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : H;
        titleBar->setPosition(bg->convertToNodeSpace(Vec2(W / 2, top - 10 - titleBar->getContentSize().height / 2)));
        bg->addChild(titleBar, 26, kTagTitleBar);
        Label* title = textLabel("賽馬", 18, KeibaParts::kBlack);
        title->setPosition(titleBar->getContentSize().width / 2, titleBar->getContentSize().height / 2);
        titleBar->addChild(title, 0, kTagTitle);
    }

    const int clears = Util::getClearCount();
    for (int race = 1; race <= 3; ++race) {
        const std::string frame = format("keibasentaku%d.png", race);
        // A closed race uses the pressed look for its normal state too, but its button still takes
        // taps: openRace then explains the condition instead of opening the race.
        const bool closed = clears < clearCountNeeded(race);
        Sprite* normal = Util::createFrameSprite(frame, closed);
        Sprite* pressed = Util::createFrameSprite(frame, true);
        if (!normal || !pressed) {
            eng::log("keiba: the race button picture %s is missing", frame.c_str());
            continue;
        }
        if (closed) {
            // A node can have just one parent, so each of the two pictures gets a lock of its own;
            // otherwise the lock would be missing in one of the button's states.
            for (Sprite* picture : {normal, pressed}) {
                if (Sprite* lock = Util::createFrameSprite("lock.png")) {
                    lock->setPosition(picture->getContentSize().width / 2, picture->getContentSize().height / 2);
                    picture->addChild(lock, 0, kTagLock);
                }
            }
        }
        MenuItemSprite* button = MenuItemSprite::create(normal, pressed, [this, race](eng::Ref* sender) {
            onRaceButton(static_cast<Node*>(sender), race);
        });
        button->setTag(kTagRaceButton);
        Menu* menu = Menu::create({button});
        const Size b = normal->getContentSize();
        // The buttons zigzag: 1 and 3 at the left above and below the middle, 2 at the right on
        // it. With H = 480 and buttons 100 high, their centres lie at 300, 240 and 180.
        if (race == 1) menu->setPosition(b.width / 2 + 10, H / 2 + b.height / 2 + 10);
        if (race == 2) menu->setPosition(W - b.width / 2 - 10, H / 2);
        if (race == 3) menu->setPosition(b.width / 2 + 10, H / 2 - b.height / 2 - 10);
        bg->addChild(menu, 0, kTagRaceMenu1 + race - 1);

        // While its flag is still 0, the first tutorial comes up with each build of this view and
        // an arrow points at race 1. The flag is only read here.
        if (race == 1 && Util::getUserDefaultInt(keys::kTutorial3) == 0) {
            slideInTutorial(bg, keys::kTutorial3, 27, 0);
            if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
                arrow->setPosition(menu->getPositionX(),
                                   menu->getPositionY() - b.height / 2 + arrow->getContentSize().height / 2);
                arrow->setVisible(false);
                bg->addChild(arrow);
                arrow->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::Show::create()));
                blinkForever(arrow);
            }
        }
    }

    // The return button takes its height from the title bar, so without the bar there is no button
    // either.
    if (titleBar) {
        if (MenuItemSprite* back = frameButton("button_return.png", [this](eng::Ref* sender) {
                onBettingReturnButton(static_cast<Node*>(sender));
            })) {
            Menu* menu = Menu::create({back});
            menu->setPosition(back->getContentSize().width / 2 + 10, titleBar->getPositionY());
            bg->addChild(menu, 27);   // over the title bar, which would hide it
        }
    }
}

// The transparent blocker covers the screen while the button bounces, so that no second button can
// be pressed before openRace has run and removed it.
void KeibaScene::onRaceButton(Node* button, int race) {
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker, blocker->getLocalZOrder(), kTagBlocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this, race]() { openRace(race); })));
}

void KeibaScene::openRace(int race) {
    // This has to come first: showSelectView may put up the preparing popup under the same tag on
    // the same parent, and a later removal would hit that popup instead of the blocker.
    KeibaParts::removeTagged(this, kTagBlocker);
    if (race == 1) {
        viewMode = 0;
        raceNo = 1;
        showSelectView();
    } else if (Util::getClearCount() >= clearCountNeeded(race)) {
        // showSelectView has no race parameter and reads raceNo, which must be set before the
        // call. A refused race leaves raceNo as it was.
        raceNo = race;
        showSelectView();
    } else {
        showDoNotEnterAndClose(race);
    }
}

void KeibaScene::showDoNotEnterAndClose(int race) {
    Node* bg = background();
    if (!bg) return;
    Scale9Sprite* panel = KeibaParts::popup(bg, 27, kTagPopup, 1.5f, 1.0f, true);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;

    const int clears = Util::getClearCount();
    char text[256];
    std::snprintf(text, sizeof text, "入場條件：\n需要還清%d次\n才能入場。\n(現在已經還清 %d次)", clearCountNeeded(race), clears);
    Label* message = textLabel(text, 16, KeibaParts::kRed);
    message->setDimensions(message->getContentSize().width, 0);
    message->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    // A quarter above the middle, but never closer than 8 points to the panel's top edge.
    message->setPosition(pw / 2, std::min(ph / 2 + ph / 4, ph - 8 - message->getContentSize().height / 2));
    panel->addChild(message);

    std::vector<eng::MenuItem*> items;
    // A pass skips one step, not two. Race 2 accepts it with 0 or 1 debts paid off, race 3 with 2
    // or 3; with 0 or 1 race 3 shows just the close button, even if a pass is in stock.
    const bool passFits = (race == 2 && clears < 2) || (race == 3 && (clears == 2 || clears == 3));
    if (Util::getUserItemNum(kEntryPass) > 0 && passFits) {
        Sprite* bar = Util::createFrameSprite("kounyuubar.png");
        Sprite* barPressed = Util::createFrameSprite("kounyuubar.png", true);
        if (bar && barPressed) {
            const Size b = bar->getContentSize();
            float right = 5;
            if (Sprite* icon = Util::createFrameSprite("icon_item03.png")) {
                icon->setScale(0.7f);
                const float w = icon->getContentSize().width * 0.7f;
                icon->setPosition(5 + w / 2, b.height / 2);
                bar->addChild(icon);
                right = 5 + w;
            }
            // Each label is centred a full width after `right` and so leaves a gap of half its
            // width. With right = 5 and a label 10 wide, the centre is at 15, the label covers 10
            // to 20, and `right` moves on to 20.
            for (const auto& [text, size] : {std::pair<std::string, float>("X", 12), {"1", 14}}) {
                Label* label = textLabel(text == "1" ? format("%d", 1) : text, size, KeibaParts::kRed);
                const float w = label->getContentSize().width;
                label->setPosition(right + w, b.height / 2);
                right += w * 1.5f;
                bar->addChild(label);
            }
            Label* enter = textLabel("來入場", 14, KeibaParts::kBlue);
            enter->setHorizontalAlignment(eng::TextHAlignment::CENTER);
            enter->setPosition(b.width / 2 + enter->getContentSize().width / 2, b.height / 2);
            bar->addChild(enter);
            items.push_back(MenuItemSprite::create(bar, barPressed, [this, race](eng::Ref* sender) {
                onEntryPassButton(sender, race);
            }));
        }
    }
    if (MenuItemSprite* close = frameButton("button4.png", [this](eng::Ref*) { onDoNotEnterClose(); })) {
        items.push_back(close);
    }
    Menu* menu = Menu::createWithArray(items);
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(pw / 2, ph / 2 - ph / 4);
    panel->addChild(menu);
}

void KeibaScene::onEntryPassButton(eng::Ref*, int race) {
    Util::playSE("infl.mp3");
    // The race is entered from the callback, after the popup has slid out, because entering it
    // clears the background on which the popup is still moving.
    closePopupOn(background(), [this, race]() { enterRaceWithPass(race); });
}

// Sets raceNo directly and does not go through openRace, whose check of the clear count would turn
// the player away again. The line-up is built before the stock is touched, since its result
// decides whether the pass is spent: with fewer than eight horses the notice appears and the pass
// is kept.
void KeibaScene::enterRaceWithPass(int race) {
    Node* bg = background();
    KeibaParts::removeTagged(bg, kTagPopup);
    raceNo = race;
    // The pass is used up only by a race that opens, and never below a stock of 0.
    if (showSelectView() && Util::getUserItemNum(kEntryPass) > 0) addStock(kEntryPass, -1);
}

void KeibaScene::onDoNotEnterClose() {
    Util::playSE("infl.mp3");
    closePopupOn(background(), nullptr);
}

// This is the return button of the race choice and leaves for the casino; the line-up view has its
// own handler. The blocker is not removed here, so it keeps further taps out while the screen is
// faded away.
void KeibaScene::onBettingReturnButton(Node* button) {
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker, blocker->getLocalZOrder(), kTagBlocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([]() {
        Screens::replaceWithFade(screen::kCasino, 2.5f);
    })));
}
