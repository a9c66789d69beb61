#include "casino/KeibaScene.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <random>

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
#include "Transition.h"
#include "casino/CasinoScene.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaRaceScene.h"
#include "core/HorseData.h"
#include "core/ItemData.h"
#include "core/OpenStake.h"
#include "core/SaveTransaction.h"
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

namespace {

constexpr int kRunners = 8;
constexpr int kRaceItems[] = {4, 101, 102, 103};
constexpr int kEntryPass = 3;

Size visibleSize() { return eng::Director::getInstance()->getVisibleSize(); }

const auto textLabel = &KeibaParts::label;
const auto frameButton = &KeibaParts::button;
const auto oddsText = &KeibaParts::oddsText;

float frameHeight(const std::string& frame) {
    Sprite* probe = Util::createFrameSprite(frame);
    return probe ? probe->getContentSize().height : 0;
}

eng::ActionInterval* dropIn(float x, float y) {
    return eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, Vec2(x, y)));
}

void blinkForever(Node* node) {
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f))));
}

// Every menu of a popup's panel stops taking taps: the first tap on a popup's button is its only one.
void disableMenus(Node* panel) {
    if (!panel) return;
    for (Node* child : panel->getChildren()) {
        if (auto* menu = dynamic_cast<Menu*>(child)) menu->setEnabled(false);
    }
}

std::string format(const char* pattern, int a) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string formatMoney(const char* pattern, long long amount) {
    char text[256];
    const int shown = static_cast<int>(std::min<long long>(amount, INT_MAX));
    std::snprintf(text, sizeof text, pattern, Util::formatNumber(shown).c_str());
    return text;
}

int clearCountNeeded(int race) { return race == 3 ? 4 : race == 2 ? 2 : 0; }

void addStock(int item, int by) {
    const long long stock = static_cast<long long>(Util::getUserItemNum(item)) + by;
    Util::setUserItem(item, static_cast<int>(std::clamp<long long>(stock, 0, INT_MAX)));
}

} // namespace

// ---- construction ----------------------------------------------------------------------------------

eng::Scene* KeibaScene::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (KeibaScene* layer = KeibaScene::create()) scene->addChild(layer);
    return scene;
}

KeibaScene* KeibaScene::create() { return eng::createWith(new (std::nothrow) KeibaScene(), &KeibaScene::init); }

KeibaScene::~KeibaScene() { releaseLineUp(); }

void KeibaScene::update(float) {}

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
    if (!panel) return;
    disableMenus(panel);
    popup->setTag(Node::INVALID_TAG);   // the popup leaves as one; a new one may take the tag at once
    const float y = popup->getContentSize().height + panel->getContentSize().height;
    panel->runAction(eng::Sequence::create(eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, Vec2(panel->getPositionX(), y))),
                                           eng::CallFunc::create([popup, done]() {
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
        const bool closed = clears < clearCountNeeded(race);
        Sprite* normal = Util::createFrameSprite(frame, closed);
        Sprite* pressed = Util::createFrameSprite(frame, true);
        if (!normal || !pressed) {
            eng::log("keiba: the race button picture %s is missing", frame.c_str());
            continue;
        }
        if (closed) {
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
        if (race == 1) menu->setPosition(b.width / 2 + 10, H / 2 + b.height / 2 + 10);
        if (race == 2) menu->setPosition(W - b.width / 2 - 10, H / 2);
        if (race == 3) menu->setPosition(b.width / 2 + 10, H / 2 - b.height / 2 - 10);
        bg->addChild(menu, 0, kTagRaceMenu1 + race - 1);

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

void KeibaScene::onRaceButton(Node* button, int race) {
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker, blocker->getLocalZOrder(), kTagBlocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this, race]() { openRace(race); })));
}

void KeibaScene::openRace(int race) {
    KeibaParts::removeTagged(this, kTagBlocker);
    if (race == 1) {
        viewMode = 0;
        raceNo = 1;
        showSelectView();
    } else if (Util::getClearCount() >= clearCountNeeded(race)) {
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
    closePopupOn(background(), [this, race]() { enterRaceWithPass(race); });
}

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

void KeibaScene::onBettingReturnButton(Node* button) {
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker, blocker->getLocalZOrder(), kTagBlocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([]() {
        Screens::replaceWithFade(screen::kCasino, 2.5f);
    })));
}

// ---- input -----------------------------------------------------------------------------------------

void KeibaScene::onKeibaTouchEnded(const Vec2& world) {
    if (viewMode != 1) return;
    Node* bg = background();
    Node* field = bg ? bg->getChildByTag(kTagTicketField) : nullptr;
    if (!field || !ticketInputEnabled) return;
    if (field->getBoundingBox().containsPoint(bg->convertToNodeSpace(world))) showSheetInput();
}

void KeibaScene::onKeibaSwipe(int direction) {
    if (viewMode != 1) return;
    if (direction == static_cast<int>(EventListenerGesture::SwipeDirection::RIGHT)) selectHorseMoveRight();
    if (direction == static_cast<int>(EventListenerGesture::SwipeDirection::LEFT)) selectHorseMoveLeft();
}

void KeibaScene::showTitle(bool show) {
    if (Node* title = getChildByTag(kTagTitleBar)) title->setVisible(show);
}

// ---- line-up view ----------------------------------------------------------------------------------

bool KeibaScene::loadStoredLineUp() {
    const std::vector<int> numbers = Util::getRunHorse(raceNo);
    if (numbers.empty()) return false;
    std::vector<HorseData*> found;
    for (size_t p = 0; p < numbers.size(); ++p) {
        HorseData* horse = Util::getHorseData(numbers[p]);
        if (!horse) {
            eng::log("keiba: the stored runner %d of race %d has no record", numbers[p], raceNo);
            continue;
        }
        horse->setWaku(static_cast<int>(p) + 1);
        found.push_back(horse);
    }
    if (numbers.size() != kRunners || found.size() != kRunners) {
        eng::log("keiba: the stored line-up of race %d is not eight known horses; a new one is drawn", raceNo);
        for (HorseData* horse : found) horse->release();
        Util::clearRunHorse(raceNo);
        return false;
    }
    releaseLineUp();
    lineUp = found;
    return true;
}

bool KeibaScene::drawLineUp() {
    std::vector<HorseData*> horses = Util::getHorseDataArray(raceNo);
    if (horses.size() < kRunners) {
        eng::log("keiba: race %d has %zu horses, eight are needed", raceNo, horses.size());
        for (HorseData* horse : horses) horse->release();
        return false;
    }
    std::random_device device;
    std::mt19937 generator(device());
    std::shuffle(horses.begin(), horses.end(), generator);
    releaseLineUp();
    std::vector<int> numbers;
    for (size_t i = 0; i < horses.size(); ++i) {
        if (i < kRunners) {
            horses[i]->setWaku(static_cast<int>(i) + 1);
            lineUp.push_back(horses[i]);
            numbers.push_back(horses[i]->getNo());
        } else {
            horses[i]->release();
        }
    }
    Util::setRunHorse(raceNo, numbers);
    return true;
}

bool KeibaScene::loadLineUp(bool& drawn) {
    drawn = false;
    if (loadStoredLineUp()) return true;
    if (!drawLineUp()) return false;
    drawn = true;
    return true;
}

void KeibaScene::showPreparingPopup() {
    const Size visible = visibleSize();
    Scale9Sprite* panel = KeibaParts::popup(this, 27, kTagBlocker, 1.5f, 1.0f, false);
    if (!panel) return;
    Node* popup = panel->getParent();
    const float ph = panel->getContentSize().height;
    panel->setPosition(visible.width / 2, visible.height + ph);
    Label* text = textLabel("正在準備下一場比賽。", 14, KeibaParts::kBlue);
    text->setDimensions(text->getContentSize().width, 0);
    text->setPosition(panel->getContentSize().width / 2, ph / 2);
    panel->addChild(text);
    const float outY = popup->getContentSize().height + ph;
    panel->runAction(eng::Sequence::create(dropIn(visible.width / 2, visible.height / 2), eng::DelayTime::create(1.0f),
                                           dropIn(visible.width / 2, outY),
                                           eng::CallFunc::create([popup]() { popup->removeFromParentAndCleanup(true); })));
}

// A message on the background with one close button; `closed` runs once the popup has gone.
void KeibaScene::showNotice(const std::string& text, const std::function<void()>& closed) {
    Scale9Sprite* panel = KeibaParts::popup(background(), 27, kTagPopup, 1.2f, 1.0f, true);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    Label* message = textLabel(text, 14, KeibaParts::kBlack);
    message->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    message->setPosition(pw / 2, ph / 2);
    panel->addChild(message);
    if (MenuItemSprite* close = frameButton("button4.png", [this, closed](eng::Ref*) {
            Util::playSE("infl.mp3");
            closePopupOn(background(), closed);
        })) {
        Menu* menu = Menu::create({close});
        menu->setPosition(pw / 2, frameHeight("button4.png"));
        panel->addChild(menu);
    }
}

bool KeibaScene::showSelectView() {
    ticketInputEnabled = true;
    buyEnabled = true;
    carouselEnabled = true;
    Node* bg = background();
    if (!bg) return false;
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;

    float T = H;
    if (Sprite* probe = Util::createFrameSprite("titlebar.png")) {
        Node* header = getChildByTag(kTagHeader);
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : H;
        T = bg->convertToNodeSpace(Vec2(W / 2, top - 10 - probe->getContentSize().height / 2)).y;
    }

    bool drawn = false;
    if (!loadLineUp(drawn)) {
        showNotice("參賽的馬不足八匹，\n這場比賽暫時無法舉行。", nullptr);
        return false;
    }

    bg->removeAllChildrenWithCleanup(true);
    shownItemNo = Util::getCurrentUseItemNo();
    scheduleUpdate();
    selectedWaku = 1;
    viewMode = 1;
    ticketPrice = raceNo == 2 ? 500 : raceNo == 3 ? 5000 : 50;
    maxTicketCount = kMaxTickets;
    if (drawn) showPreparingPopup();
    for (HorseData* horse : lineUp) {
        eng::log("%d枠 %s Level.%d", horse->getWaku(), horse->getName().c_str(), horse->getLevel());
    }

    Label* ask = textLabel("請在一匹馬上下注。", 16, KeibaParts::kBlack);
    ask->setPosition(W / 2, T + 10);
    bg->addChild(ask);
    MenuItemSprite* back = frameButton("button_return.png", [this](eng::Ref* sender) {
        onLineUpReturnButton(static_cast<Node*>(sender));
    });
    if (back) {
        // The return button shares the line at the top left: the request moves right to stay clear of it.
        const float clear = 10 + back->getContentSize().width + 5 + ask->getContentSize().width / 2;
        ask->setPositionX(std::max(W / 2, clear));
    }

    Sprite* frame = Util::createFrameSprite("kyaba_sentaku.png");
    const float frameH = frame ? frame->getContentSize().height : 0;
    const float frameY = ask->getPositionY() - ask->getContentSize().height / 2 - frameH / 2 - 10;
    if (frame) {
        frame->setPosition(W / 2, frameY);
        bg->addChild(frame, 23);
    }

    const float bw = bg->getContentSize().width;
    const int posts[5] = {7, 8, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        Sprite* card = createSelectHorse(posts[i]);
        card->setScale(0.9f);
        card->setPosition(bw / 2 + (bw / 3) * (i - 2), frameY + frameH / 2 - card->getContentSize().height * 0.9f / 2);
        card->setVisible(!isOutsidePlace(i));
        bg->addChild(card, 6, kTagCard0 + i);
    }

    showLineUpTutorial(drawn ? 2.0f : 0.0f, frame);

    const Size fieldSize(60, 30);
    const float fieldY = frameY - frameH / 2 - 15 - 15;
    if (Scale9Sprite* field = Scale9Sprite::createWithSpriteFrameName("nyuryoku.png")) {
        field->setContentSize(fieldSize);
        field->setPosition(W / 2 - 15, fieldY);
        bg->addChild(field, 7, kTagTicketField);
    }
    const float fieldX = W / 2 - 15;

    Label* price = textLabel(formatMoney("1張 %s元", ticketPrice), 14, KeibaParts::kBlack);
    price->setPosition(30 + price->getContentSize().width / 2, fieldY);
    bg->addChild(price, 6);

    Label* count = Label::createWithSystemFont(format("%d", ticketCount), KeibaParts::kFont, 16,
                                               Size(fieldSize.width - 5, fieldSize.height),
                                               eng::TextHAlignment::RIGHT, eng::TextVAlignment::CENTER);
    count->setTextColor(KeibaParts::kBlue);
    count->setPosition(fieldX, fieldY);
    bg->addChild(count, 12, kTagCountLabel);

    Label* unit = textLabel("張", 16, KeibaParts::kBlue);
    unit->setPosition(fieldX + fieldSize.width / 2 + unit->getContentSize().width, fieldY);
    bg->addChild(unit, 6);

    Label* total = textLabel(formatMoney("合計 %s元", static_cast<long long>(ticketCount) * ticketPrice), 16, KeibaParts::kRed);
    total->setPosition(W / 2 - total->getContentSize().width / 4,
                       fieldY - fieldSize.height / 2 - total->getContentSize().height / 2 - 10);
    bg->addChild(total, 6, kTagTotalLabel);

    if (MenuItemSprite* buy = frameButton("button5.png", [this](eng::Ref*) { checkTicketPurchase(); })) {
        Menu* menu = Menu::create({buy});
        menu->setPosition(W / 2, total->getPositionY() - total->getContentSize().height / 2 -
                                     buy->getContentSize().height / 2 - 1);
        bg->addChild(menu, 6, kTagBuyMenu);
    }

    if (Scale9Sprite* backing = Scale9Sprite::createWithSpriteFrameName("menuuebg.png")) {
        backing->setOpacity(150);
        backing->setContentSize(Size(W - 10, backing->getOriginalSize().height * 1.5f));
        backing->setPosition(W / 2, total->getPositionY() + 5);
        bg->addChild(backing, 1);
    }

    if (back) {
        Menu* menu = Menu::create({back});
        menu->setPosition(back->getContentSize().width / 2 + 10, T + 10);
        bg->addChild(menu);
    }
    return true;
}

void KeibaScene::showLineUpTutorial(float delay, Node* frame) {
    Node* bg = background();
    if (Util::getUserDefaultInt(keys::kTutorial4) == 0) {
        slideInTutorial(this, keys::kTutorial4, 27, delay);
        if (Sprite* finger = Util::createFrameSprite("hitosashiyubi.png")) {
            const Vec2 start = frame ? frame->getPosition() : Vec2(visibleSize().width / 2, visibleSize().height / 2);
            finger->setPosition(start);
            finger->setVisible(false);
            bg->addChild(finger, 8, kTagPointer);
            finger->runAction(eng::Sequence::create(eng::DelayTime::create(delay + 1.0f), eng::Show::create()));
            const float fw = finger->getContentSize().width;
            finger->runAction(eng::RepeatForever::create(
                eng::Sequence::create(eng::MoveTo::create(1.0f, Vec2(start.x - 2 * fw, start.y)), eng::FadeOut::create(0.5f),
                                      eng::MoveTo::create(0.2f, start), eng::FadeIn::create(0.5f))));
        }
        ticketInputEnabled = false;
        buyEnabled = false;
        float best = 1000.0f;
        for (size_t i = 0; i < lineUp.size(); ++i) {
            if (lineUp[i]->getRate() < best) {
                best = lineUp[i]->getRate();
                favouriteIndex = static_cast<int>(i);
            }
        }
        if (favouriteIndex >= 0 && favouriteIndex < static_cast<int>(lineUp.size())) {
            eng::log("top horse => %s,[%f]", lineUp[favouriteIndex]->getName().c_str(), lineUp[favouriteIndex]->getRate());
        }
    } else if (Util::getUserDefaultInt(keys::kTutorial24) == 0 && raceNo != 1) {
        slideInTutorial(this, keys::kTutorial24, 27, delay);
        Util::setUserDefaultInt(keys::kTutorial24, 1);
    }
}

void KeibaScene::itemUseUpdate() {
    if (viewMode != 1) return;
    const int armed = Util::getCurrentUseItemNo();
    if (shownItemNo != armed && (shownItemNo == KeibaParts::kDoubleOddsItem || armed == KeibaParts::kDoubleOddsItem)) showSelectView();
    KeibaParts::removeTagged(background(), kTagPointer);
}

void KeibaScene::checkTicketPurchase() {
    if (!buyEnabled) return;
    Util::playSE("infl.mp3");
    const long long total = static_cast<long long>(ticketPrice) * ticketCount;
    if (Util::getMoney() < total) {
        showCannotBuy();
    } else {
        showBuyConfirm();
    }
}

void KeibaScene::onLineUpReturnButton(Node* button) {
    Util::playSE("infl.mp3");
    ModalLayer* blocker = ModalLayer::create();
    blocker->setBackgroundOpacity(0);
    addChild(blocker, blocker->getLocalZOrder(), kTagBlocker);
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([this, blocker]() {
        blocker->removeFromParentAndCleanup(true);
        showRaceSelectView();
    })));
}

// ---- carousel --------------------------------------------------------------------------------------

// The outer two places of the carousel lie beyond the screen's edges: their cards wait there unseen,
// and show only while a turn slides them in.
bool KeibaScene::isOutsidePlace(int place) { return place == 0 || place == 4; }

int KeibaScene::wrapPost(int post) { return ((post - 1) % kRunners + kRunners) % kRunners + 1; }

Sprite* KeibaScene::createSelectHorse(int post) {
    Sprite* card = Util::createFrameSprite(format("keibauma1_%d.png", post));
    if (!card) {
        eng::log("keiba: the card picture of post %d is missing", post);
        card = Sprite::create();
    }
    const Size c = card->getContentSize();
    if (post < 1 || post > static_cast<int>(lineUp.size())) return card;
    HorseData* horse = lineUp[post - 1];
    Label* odds = textLabel(oddsText(horse->getRate()), 18, KeibaParts::kRed);
    odds->setPosition(c.width / 2, 5 - odds->getContentSize().height);
    card->addChild(odds);

    std::string vertical;
    for (std::string character : Util::getOneChara(horse->getName())) {
        Util::strReplace(character, "ー", "|");
        vertical += character + "\n";
    }
    Label* name = textLabel(vertical, 17, KeibaParts::kBlack);
    name->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    name->setLineHeight(name->getLineHeight() * 0.75f);
    // Below the odds line, however tall the font draws it.
    const float top = std::min(-30.0f, odds->getPositionY() - odds->getContentSize().height / 2 - 2);
    name->setPosition(c.width / 2, top - name->getContentSize().height / 2);
    card->addChild(name);
    return card;
}

bool KeibaScene::isSelectHorseMove() const {
    Node* bg = background();
    if (!bg) return true;
    for (Node* child : bg->getChildren()) {
        if (child->getTag() >= kTagCard0 && child->getTag() < kTagCard0 + 5 && child->getNumberOfRunningActions() > 0) {
            return true;
        }
    }
    return false;
}

void KeibaScene::turnCarousel(int direction) {
    Node* bg = background();
    if (!bg || isSelectHorseMove() || !carouselEnabled) return;
    const float bw = bg->getContentSize().width;
    Node* cards[5] = {};
    float y = 0;
    bool haveY = false;
    for (int k = 0; k < 5; ++k) {
        cards[k] = bg->getChildByTag(kTagCard0 + k);
        if (cards[k] && !haveY) {
            y = cards[k]->getPositionY();
            haveY = true;
        }
    }
    const int leaving = direction < 0 ? 0 : 4;
    for (int k = 0; k < 5; ++k) {
        Node* card = cards[k];
        if (!card) continue;
        if (k == leaving) {
            card->removeFromParentAndCleanup(true);
            continue;
        }
        const int newTag = card->getTag() + direction;
        const bool waitsOutside = isOutsidePlace(newTag - kTagCard0);
        card->setVisible(true);   // a card coming in from outside the screen is seen as it slides
        card->runAction(eng::Sequence::create(eng::MoveTo::create(0.25f, Vec2(card->getPositionX() + direction * bw / 3, y)),
                                              eng::CallFuncN::create([newTag, waitsOutside](Node* moved) {
                                                  moved->setTag(newTag);
                                                  moved->setVisible(!waitsOutside);
                                              })));
    }
    // Left: the cards move left and post + 3 comes in on the right; right: the mirror image.
    const int incoming = wrapPost(direction < 0 ? selectedWaku + 3 : selectedWaku - 3);
    Sprite* card = createSelectHorse(incoming);
    card->setScale(0.9f);
    card->setPosition(bw / 2 - direction * 2 * bw / 3, y);
    card->setVisible(false);
    bg->addChild(card, 6, direction < 0 ? kTagCard0 + 4 : kTagCard0);
    selectedWaku = wrapPost(direction < 0 ? selectedWaku + 1 : selectedWaku - 1);
    checkTutorialFive();
}

void KeibaScene::selectHorseMoveLeft() { turnCarousel(-1); }

void KeibaScene::selectHorseMoveRight() { turnCarousel(1); }

void KeibaScene::checkTutorialFive() {
    if (Util::getUserDefaultInt(keys::kTutorial5) != 0 || favouriteIndex != selectedWaku - 1) return;
    startTutorialFive();
}

void KeibaScene::startTutorialFive() {
    Node* bg = background();
    if (!bg) return;
    KeibaParts::removeTagged(bg, kTagPointer);
    slideInTutorial(bg, keys::kTutorial5, 27, 0);
    if (Node* field = bg->getChildByTag(kTagTicketField)) {
        if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
            arrow->setFlippedY(true);
            arrow->setPosition(field->getPositionX(), field->getPositionY() + field->getContentSize().height / 2 +
                                                          arrow->getContentSize().height / 2);
            addBlinkingPointer(bg, arrow, 8);
        }
    }
    carouselEnabled = false;
    ticketInputEnabled = true;
    buyEnabled = false;
}

// ---- ticket count ----------------------------------------------------------------------------------

std::string KeibaScene::ticketCountError(const std::string& typed, int maxCount, int& count, std::string& shown) {
    const char* const askNumber = "請輸入數值";
    if (typed.empty()) return askNumber;
    const std::string text = Util::trim(typed);
    if (text.empty()) return askNumber;
    // Only digits count: a blank or tab between digits ("1 2") would buy one number and show another.
    for (char c : text) {
        if (c < '0' || c > '9') return askNumber;
    }
    if (Util::strlen_utf8(text.c_str()) >= 6) return "數值過大";
    long long n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    if (n < 1) return askNumber;
    if (n > maxCount) return "超過了最大購買數";
    count = static_cast<int>(n);
    shown = text;
    return "";
}

void KeibaScene::showSheetInput() {
    Node* bg = background();
    if (!bg) return;
    const Size visible = visibleSize();
    Scale9Sprite* panel = KeibaParts::popup(bg, 27, kTagPopup, 1.5f, 1.0f, false);
    if (!panel) return;
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    panel->setPosition(visible.width / 2, visible.height - ph);

    char text[128];
    std::snprintf(text, sizeof text, "可以購買馬卷\n(1張%d元  最多%d張)", ticketPrice, maxTicketCount);
    Label* prompt = textLabel(text, 16, KeibaParts::kBlack);
    prompt->setHorizontalAlignment(eng::TextHAlignment::CENTER);
    prompt->setPosition(pw / 2, ph - prompt->getContentSize().height - 10);
    panel->addChild(prompt);

    Label* error = Label::createWithSystemFont("", "Helvetica-Bold", 14);
    error->setTextColor(KeibaParts::kRed);
    error->setPosition(pw / 2, prompt->getPositionY() - prompt->getContentSize().height / 2 -
                                   error->getContentSize().height / 2 - 12);
    panel->addChild(error, 1, kTagErrorLine);

    const Size boxSize(100, 30);
    Label* unitLabel = nullptr;
    eng::EditBox* box = eng::EditBox::create(boxSize, Scale9Sprite::createWithSpriteFrameName("nyuryoku.png"));
    if (box) {
        box->setPosition(pw / 2, ph / 2 - 10);
        box->setFontSize(15);
        box->setFontColor(eng::Color3B::BLACK);
        box->setMaxLength(3);
        box->setInputMode(eng::EditBox::InputMode::NUMERIC);
        box->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
        box->setDelegate(this);
        box->setText(format("%d", ticketCount));
        panel->addChild(box, 7, kTagEditBox);
        unitLabel = textLabel("張", 16, KeibaParts::kBlue);
        unitLabel->setPosition(box->getPositionX() + boxSize.width / 2 + unitLabel->getContentSize().width, box->getPositionY());
        panel->addChild(unitLabel);
    }

    std::vector<eng::MenuItem*> items;
    if (MenuItemSprite* ok = frameButton("button3.png", [this](eng::Ref*) { applyTicketCountInput(); })) items.push_back(ok);
    if (MenuItemSprite* close = frameButton("button4.png", [this](eng::Ref*) { cancelTicketCountInput(); })) {
        items.push_back(close);
    }
    Menu* menu = Menu::createWithArray(items);
    menu->alignItemsHorizontallyWithPadding(5);
    menu->setPosition(pw / 2, frameHeight("button4.png") + 15);
    panel->addChild(menu);
    if (box && KeibaParts::crowds(error, box)) {
        // The error line would reach into the edit box: the buttons move down to 10 points above the
        // panel's foot, and the error line and the box share the room between the prompt and them
        // evenly, the unit beside the box.
        const float buttonHeight = frameHeight("button4.png");
        menu->setPositionY(10 + buttonHeight / 2);
        const float buttonsTop = 10 + buttonHeight;
        const float unitOffset = unitLabel ? unitLabel->getPositionY() - box->getPositionY() : 0;
        KeibaParts::spreadBetween(prompt->getBoundingBox().getMinY(), buttonsTop, {error, box});
        if (unitLabel) unitLabel->setPositionY(box->getPositionY() + unitOffset);
    }
    if (box) box->openKeyboard();
}

void KeibaScene::applyTicketCountInput() {
    Util::playSE("infl.mp3");
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    auto* error = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagErrorLine)) : nullptr;
    auto* box = panel ? dynamic_cast<eng::EditBox*>(panel->getChildByTag(kTagEditBox)) : nullptr;
    if (!error || !box) return;
    error->setString("");
    int n = 0;
    std::string shown;
    const std::string message = ticketCountError(box->getText(), maxTicketCount, n, shown);
    if (!message.empty()) {
        error->setString(message);
        return;
    }
    ticketCount = n;
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0 && n != kTutorialTickets) {
        error->setString("輸入100試試看");
        return;
    }
    if (auto* count = dynamic_cast<Label*>(bg->getChildByTag(kTagCountLabel))) count->setString(shown);
    if (auto* total = dynamic_cast<Label*>(bg->getChildByTag(kTagTotalLabel))) {
        total->setString(formatMoney("合計 %s元", static_cast<long long>(n) * ticketPrice));
    }
    box->closeKeyboard();
    disableMenus(panel);
    popup->setTag(Node::INVALID_TAG);
    popup->runAction(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::CallFunc::create([this, popup]() {
        popup->removeFromParentAndCleanup(true);
        closeTicketCountPopup();
    })));
}

void KeibaScene::closeTicketCountPopup() {
    Node* bg = background();
    if (!bg) return;
    KeibaParts::removeTagged(bg, kTagPopup);
    if (Util::getUserDefaultInt(keys::kTutorial6) == 0) startTutorialSix();
}

void KeibaScene::startTutorialSix() {
    Node* bg = background();
    KeibaParts::removeTagged(bg, kTagPointer);
    slideInTutorial(bg, keys::kTutorial6, 27, 0);
    if (bg->getChildByTag(kTagTicketField)) {
        if (Node* buy = bg->getChildByTag(kTagBuyMenu)) {
            if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
                arrow->setRotation(-90);
                arrow->setPosition(visibleSize().width / 2 + arrow->getContentSize().width + 20, buy->getPositionY());
                addBlinkingPointer(bg, arrow, 8);
            }
        }
        carouselEnabled = false;
        ticketInputEnabled = false;
        buyEnabled = true;
    }
}

void KeibaScene::cancelTicketCountInput() {
    Util::playSE("infl.mp3");
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0) return;
    Node* bg = background();
    Node* popup = bg ? bg->getChildByTag(kTagPopup) : nullptr;
    if (!popup) return;
    disableMenus(popup->getChildByTag(kTagPanel));
    popup->setTag(Node::INVALID_TAG);
    popup->runAction(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::RemoveSelf::create()));
}

// ---- purchase confirmation -------------------------------------------------------------------------

HorseData* KeibaScene::selectedHorse() const {
    if (selectedWaku < 1 || selectedWaku > static_cast<int>(lineUp.size())) return nullptr;
    return lineUp[selectedWaku - 1];
}

void KeibaScene::showBuyConfirm() {
    Node* bg = background();
    HorseData* horse = selectedHorse();
    if (!bg || !horse) return;
    const Size visible = visibleSize();
    const float W = visible.width;
    const float H = visible.height;
    Scale9Sprite* panel = KeibaParts::popup(this, 27, kTagBlocker, 1.5f, 1.7f, false);
    if (!panel) return;

    Label* heading = textLabel("要使用的道具", 16, KeibaParts::kBlack);
    panel->addChild(heading);
    auto placeHeading = [&]() {
        heading->setPosition(panel->getContentSize().width / 2,
                             panel->getContentSize().height - heading->getContentSize().height - 10);
    };
    placeHeading();

    if (Util::getUserDefaultInt(keys::kTutorial7) == 1 && Util::getUserDefaultInt(keys::kTutorial22) == 0) {
        slideInTutorial(this, keys::kTutorial22, 28, 0.75f);
        if (Sprite* arrow = Util::createFrameSprite("arrow_up.png")) {
            arrow->setRotation(180);
            arrow->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height);
            addBlinkingPointer(panel, arrow, 0);
        }
        if (Util::getUserDefaultInt(keys::kTutorial23) == 0) {
            addStock(103, 1);
            Util::setUserDefaultInt(keys::kTutorial23, 1);
        }
    }

    std::vector<eng::MenuItem*> itemButtons;
    for (int i = 0; i < 4; ++i) {
        const int item = kRaceItems[i];
        if (Util::getUserItemNum(item) <= 0) continue;
        if (MenuItemSprite* button = frameButton(format("icon_item%02d.png", item),
                                                 [this, item](eng::Ref*) { toggleRaceItem(item); })) {
            button->setTag(kTagItemButton4 + i);
            itemButtons.push_back(button);
        }
    }
    if (itemButtons.empty()) {
        panel->setContentSize(Size(panel->getContentSize().width, panel->getContentSize().height / 1.3f));
        placeHeading();
    }
    const float pw = panel->getContentSize().width;
    const float ph = panel->getContentSize().height;
    panel->setPosition(W / 2, H + ph);
    panel->runAction(dropIn(W / 2, H / 2));

    const float I = frameHeight("icon_item101.png");
    const float menuY = heading->getPositionY() - heading->getContentSize().height / 2 - I / 2 - 20;
    if (!itemButtons.empty()) {
        Menu* menu = Menu::createWithArray(itemButtons);
        menu->alignItemsHorizontallyWithPadding(5);
        menu->setPosition(pw / 2, menuY);
        panel->addChild(menu, 0, kTagItemMenu);
    }
    Label* name = textLabel("[" + horse->getName() + "]", 16, KeibaParts::kBlue);
    name->setPosition(20 + name->getContentSize().width / 2, ph / 2 - 20);
    Sprite* box = Util::createFrameSprite("item_setumei.png");
    if (!box) box = Sprite::create();
    box->setPosition(pw / 2, menuY - I / 2 - box->getContentSize().height / 2 - 5);
    panel->addChild(box, 0, kTagItemBox);
    Label* hint = textLabel(itemButtons.empty() ? "沒有可以\n使用的道具。" : "請點擊想要\n使用的道具。", 14, KeibaParts::kRed);
    hint->setPosition(box->getContentSize().width / 2, box->getContentSize().height / 2);
    box->addChild(hint, 0, kTagHint);

    panel->addChild(name);
    Label* odds = textLabel(oddsText(horse->getRate()), 16, KeibaParts::kBlue);
    odds->setPosition(pw * 3 / 4, name->getPositionY());
    panel->addChild(odds, 0, kTagOddsLine);

    char line[128];
    const long long total = static_cast<long long>(ticketPrice) * ticketCount;
    std::snprintf(line, sizeof line, "%d張 %s元", ticketCount,
                  Util::formatNumber(static_cast<int>(std::min<long long>(total, INT_MAX))).c_str());
    Label* sum = textLabel(line, 16, KeibaParts::kBlue);
    sum->setPosition(pw / 2, name->getPositionY() - name->getContentSize().height / 2 - sum->getContentSize().height / 2 - 5);
    panel->addChild(sum);
    Label* question = textLabel("要購買馬卷嗎？", 16, KeibaParts::kBlack);
    question->setPosition(pw / 2, ph / 4.5f);
    panel->addChild(question);

    std::vector<eng::MenuItem*> answers;
    if (MenuItemSprite* yes = frameButton("button1.png", [this](eng::Ref*) { purchaseTickets(); })) answers.push_back(yes);
    if (MenuItemSprite* no = frameButton("button2.png", [this](eng::Ref*) { cancelBuyConfirm(); })) answers.push_back(no);
    Menu* menu = Menu::createWithArray(answers);
    menu->alignItemsHorizontallyWithPadding(20);
    menu->setPosition(pw / 2, frameHeight("button4.png"));
    panel->addChild(menu);

    // Where the fixed offsets let the texts touch (the box on the name line, the count on the question,
    // the question on the buttons), the name line, the count and the question share the room between
    // the box and the buttons evenly; in the lower panel without item buttons the box joins them.
    const float buttonsTop = menu->getPositionY() + (answers.empty() ? 0 : answers[0]->getContentSize().height / 2);
    if (KeibaParts::crowds(box, name) || KeibaParts::crowds(name, sum) || KeibaParts::crowds(sum, question) ||
        question->getBoundingBox().getMinY() - buttonsTop < 2) {
        std::vector<Node*> column = {name, sum, question};
        float top = box->getBoundingBox().getMinY();
        if (itemButtons.empty()) {
            column.insert(column.begin(), box);
            top = heading->getBoundingBox().getMinY();
        }
        KeibaParts::spreadBetween(top, buttonsTop, column);
        odds->setPositionY(name->getPositionY());
    }
}

void KeibaScene::showOdds(int item) {
    Node* popup = getChildByTag(kTagBlocker);
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    auto* odds = panel ? dynamic_cast<Label*>(panel->getChildByTag(kTagOddsLine)) : nullptr;
    HorseData* horse = selectedHorse();
    if (!odds || !horse) return;
    const bool doubled = item == KeibaParts::kDoubleOddsItem;
    odds->setString(oddsText(doubled ? horse->getRate() * 2 : horse->getRate()));
    odds->setTextColor(doubled ? KeibaParts::kRed : KeibaParts::kBlue);
}

void KeibaScene::toggleRaceItem(int item) {
    Util::playSE("infl.mp3");
    Node* popup = getChildByTag(kTagBlocker);
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    Node* menu = panel->getChildByTag(kTagItemMenu);
    if (menu) {
        for (Node* button : menu->getChildren()) {
            button->stopAllActions();
            button->setPositionY(0);
        }
    }
    Node* box = panel->getChildByTag(kTagItemBox);
    if (box) box->removeAllChildrenWithCleanup(true);
    ItemData* data = Util::getItemData(item);
    const Size b = box ? box->getContentSize() : Size();
    if (Util::getCurrentUseItemNo() == item) {
        Util::setCurrentUseItemNo(0);
        if (box) {
            Label* hint = textLabel("請點擊想要\n使用的道具。", 14, KeibaParts::kRed);
            hint->setPosition(b.width / 2, b.height / 2);
            box->addChild(hint, 0, kTagHint);
        }
        if (item == KeibaParts::kDoubleOddsItem) showOdds(0);
    } else {
        Util::setCurrentUseItemNo(item);
        const int index = static_cast<int>(std::find(std::begin(kRaceItems), std::end(kRaceItems), item) - std::begin(kRaceItems));
        if (Node* button = menu ? menu->getChildByTag(kTagItemButton4 + index) : nullptr) {
            button->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::JumpTo::create(2.0f, button->getPosition(), 10, 5), eng::DelayTime::create(1.0f))));
        }
        if (box && data) {
            Label* name = textLabel(data->getName(), 16, KeibaParts::kRed);
            name->setPosition(b.width / 2, b.height - name->getContentSize().height / 2 - 5);
            box->addChild(name);
            Label* detail = textLabel(data->getDetail(), 15, KeibaParts::kBlack);
            detail->setHorizontalAlignment(eng::TextHAlignment::CENTER);
            // Under the name, however tall the font draws the two.
            const float underName = name->getPositionY() - name->getContentSize().height / 2 - 2 - detail->getContentSize().height / 2;
            detail->setPosition(b.width / 2, std::min(b.height / 2 - 10, underName));
            box->addChild(detail);
        } else if (!data) {
            eng::log("keiba: item %d has no record; its texts are left out", item);
        }
        showOdds(item);
    }
    if (data) data->release();
}

namespace {

// The purchase: the tickets paid from the cash, the week's outing, the race's stored line-up gone, as one
// save step; the stake stays open until the race has settled, so that a race a kill cuts short gives
// it back at the next start (OpenStake). False when the save did not take it or the cash is short.
bool saveTicketPurchase(int raceNo, int total) {
    SaveTransaction save;
    const int cash = save.readInt("SELECT money FROM user_status");
    if (!save.ok() || cash < total) return false;
    save.write("UPDATE user_status SET money=?", {cash - total});
    Util::doAction(save);
    save.write("DELETE FROM run_horse WHERE race_no=?", {raceNo});
    OpenStake::open(save, total, true);
    return save.commit();
}

} // namespace

void KeibaScene::purchaseTickets() {
    Util::playSE("infl.mp3");
    Node* popup = getChildByTag(kTagBlocker);
    Node* panel = popup ? popup->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const long long total = static_cast<long long>(ticketPrice) * ticketCount;
    const int cash = Util::getMoney();
    if (cash < total) {
        // The cash may have changed since the buy button looked at it: no race without the tickets paid.
        Util::setCurrentUseItemNo(0);
        popup->removeFromParentAndCleanup(true);
        showCannotBuy();
        return;
    }
    panel->removeAllChildrenWithCleanup(true);
    if (!saveTicketPurchase(raceNo, static_cast<int>(total))) {
        eng::log("keiba: the ticket purchase could not be saved; nothing was paid");
        Util::setCurrentUseItemNo(0);
        Label* message = textLabel("存檔失敗，\n沒有購買馬卷。", 14, KeibaParts::kBlack);
        message->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
        panel->addChild(message);
        popup->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::RemoveSelf::create()));
        return;
    }
    Label* message = textLabel("下場比賽馬上開始。", 14, KeibaParts::kBlue);
    message->setPosition(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    panel->addChild(message);
    unscheduleUpdate();
    runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::CallFunc::create([this]() { startRace(); })));
}

void KeibaScene::startRace() {
    eng::Scene* race = KeibaRaceScene::createScene(raceNo, selectedWaku, ticketCount, lineUp);
    releaseLineUp();
    eng::Director::getInstance()->replaceScene(eng::TransitionFade::create(2.5f, race));
}

void KeibaScene::cancelBuyConfirm() {
    Util::playSE("infl.mp3");
    Util::setCurrentUseItemNo(0);
    closePopupOn(this, nullptr);
}

void KeibaScene::showCannotBuy() {
    if (!background()) return;
    // The tutorial race asks for exactly 100 tickets; a player who cannot pay them is told so and let go.
    std::string text = "現金不夠。";
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0) {
        text += formatMoney("\n教學比賽需要%s元。\n存夠了錢再來挑戰吧！", static_cast<long long>(kTutorialTickets) * ticketPrice);
        Util::setOnlyButton(button_id::kAll);
        showNotice(text, [this]() {
            KeibaParts::removeTagged(background(), kTagPointer);
        });
        return;
    }
    showNotice(text, nullptr);
}
