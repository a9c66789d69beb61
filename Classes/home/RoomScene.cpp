#include "home/RoomScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Audio.h"
#include "Director.h"
#include "EventDispatcher.h"
#include "EventListenerTouch.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "ParticleSystem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"
#include "UserDefault.h"
#include "core/AppPlatform.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "core/VisitorData.h"
#include "home/HensaiRecord.h"
#include "home/HomeKit.h"
#include "home/StoryScene.h"
#include "home/HensaiResultScene.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ItemPickerLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

namespace {

const eng::Color4B kRed(255, 0, 0, 255);
const eng::Color4B kBlue(0, 0, 255, 255);
constexpr int kPrankVisitor = 4;
constexpr int kMaxVisitorDraws = 20;
const char* const kCollectorOpening = "喂！大叔！\n還記得今天\n是什麼日子嗎？";
// Told instead of a visitor's gain or loss that the save did not take.
const char* const kCashNotStored = "存檔失敗，\n現金沒有改變。";

// A visit, written as one checked step: the lucky visitor spent (when `lucky` was 1 or more), the first
// visitor's tutorial step done, then the cash changed by `change`. False when the save did not take it.
bool storeVisit(int lucky, bool firstVisitor, int cash, int change) {
    SaveTransaction save;
    if (lucky >= 1) save.writeKey(keys::kLuckyVisitorCount, lucky - 1);
    if (firstVisitor) save.writeKey(keys::kTutorial16, 1);
    const int64_t sum = static_cast<int64_t>(cash) + change;
    // A negative total (a rate below -100) is ignored by the save: the cash stays as it was.
    if (change != 0 && sum >= 0) save.write("UPDATE user_status SET money=?", {static_cast<int>(std::min<int64_t>(INT_MAX, sum))});
    return save.commit();
}

std::string format(const char* pattern, int value) {
    char text[96];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

std::string formatText(const char* pattern, const std::string& value) {
    std::vector<char> text(std::string(pattern).size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), pattern, value.c_str());
    return text.data();
}

eng::ActionInterval* slideTo(const eng::Vec2& to) { return eng::EaseBackInOut::create(eng::MoveTo::create(0.5f, to)); }

// The amount dialog's error line 15 under the edit box, unless its lines would then reach into the pay
// button: it is then centred between the box and the button.
void placeAmountError(eng::Node* error, const eng::Node* edit, const eng::Node* pay) {
    if (!error || !edit || !pay || !pay->getParent()) return;
    const float boxBottom = edit->getPositionY() - edit->getContentSize().height / 2;
    const float buttonTop = pay->getParent()->getPositionY() + pay->getPositionY() + pay->getContentSize().height / 2;
    const float h = error->getContentSize().height;
    float y = boxBottom - 15 - h / 2;
    if (y - h / 2 < buttonTop + 2) y = (boxBottom + buttonTop) / 2;
    error->setPositionY(y);
}

// A frame animation of the listed frames (missing ones left out), each shown `delay` seconds, back to
// the first picture at its end. Null when no frame was found.
eng::Animate* frameAnimation(const std::vector<std::string>& frames, float delay) {
    eng::Animation* animation = eng::Animation::create();
    for (const std::string& frame : frames) animation->addSpriteFrameWithName(frame);
    if (animation->getFrames().empty()) return nullptr;
    animation->setDelayPerUnit(delay);
    animation->setRestoreOriginalFrame(true);
    return eng::Animate::create(animation);
}

// The two frames alternating, ten frames in all.
std::vector<std::string> tenFrames(const std::string& first, const std::string& second) {
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(first);
        frames.push_back(second);
    }
    return frames;
}

// Hidden for a second, then shown and blinking for ever.
void blinkAfterASecond(eng::Node* pointer) {
    pointer->setVisible(false);
    pointer->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFuncN::create([](eng::Node* node) {
        node->setVisible(true);
        node->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f))));
    })));
}

struct FamilyPlaces {
    eng::Vec2 father, wife, child;
    int wifeZ = 5;
    int childZ = 4;
};

// Where the family sits at each art level. B the background's size, F, W, C the pictures' sizes.
FamilyPlaces familyPlaces(int art, const eng::Size& B, const eng::Size& F, const eng::Size& W, const eng::Size& C) {
    FamilyPlaces p;
    switch (art) {
    case 1:
        p.father = {B.width / 2, B.height / 2 - F.height / 4};
        p.wife = {B.width - W.width, B.height / 2 + W.height / 5};
        p.child = {C.width / 1.6f, B.height / 2 - C.height / 2};
        break;
    case 2:
        p.father = {B.width / 2, B.height / 2 - F.height / 1.5f};
        p.wife = {B.width - W.width / 1.8f, B.height / 2 + W.height / 4};
        p.child = {C.width / 1.6f, B.height / 2 - 1.5f * C.height};
        break;
    case 3:
        p.father = {B.width / 2 - F.width / 2.5f, B.height / 2 - F.height / 1.5f};
        p.wife = {B.width - W.width / 2, B.height / 2 - W.height / 5};
        p.child = {B.width / 2 + C.width, B.height / 2};
        p.childZ = 3;
        break;
    case 4:
        p.father = {B.width / 2, B.height / 2 - F.height / 3};
        p.wife = {B.width / 2 + W.width, B.height / 2 + W.height / 1.8f};
        p.child = {C.width + C.width / 10, B.height / 2 - C.height / 4};
        break;
    case 6:
        p.father = {B.width / 2 - F.width / 3.2f + 6, B.height / 2 - F.height / 2.8f};
        p.wife = {B.width / 2 + W.width, B.height / 2};
        p.child = {C.width / 1.5f, B.height / 2 + C.height / 3.8f};
        break;
    case 7:
        p.father = {B.width / 2, B.height / 2 - F.height / 3};
        p.wife = {B.width / 2 + W.width / 1.1f, B.height / 2 + W.height / 2};
        p.child = {C.width / 2, B.height / 2};
        p.wifeZ = 4;
        break;
    case 8:
        p.father = {B.width / 2 + F.width / 10, B.height / 2 - F.height / 2.5f};
        p.wife = {B.width - W.width / 1.2f, B.height / 2 - W.height / 2};
        p.child = {C.width + C.width, B.height / 2 - C.height / 2};
        break;
    case 9:
        p.father = {F.width / 2 - 6, B.height / 2 - F.height / 2};
        p.wife = {B.width - W.width / 1.5f, B.height / 2};
        p.child = {C.width, B.height / 2 + C.height / 2};
        break;
    case 10:
        p.father = {B.width / 2 + F.width / 6, B.height / 2 + F.height / 2.5f};
        p.wife = {B.width - W.width / 1.8f, B.height / 2 - W.height / 4};
        p.child = {C.width / 2 + 2, B.height / 2 - C.height / 4};
        p.wifeZ = 8;
        break;
    default:   // 5
        p.father = {B.width / 2 + F.width / 2.5f, B.height / 2 + F.height / 4};
        p.wife = {B.width - W.width / 1.5f, B.height / 2 - W.height / 3};
        p.child = {C.width + C.width / 5, B.height / 2 - 1.2f * C.height};
        p.wifeZ = 8;
        break;
    }
    return p;
}

eng::Size sizeOf(const eng::Node* node) { return node ? node->getContentSize() : eng::Size(0, 0); }

struct Furniture {
    const char* frame;
    int z;
};

// The collector's picture and line of the shortage dialog, by the borrowing tries left.
struct Collector {
    const char* picture;
    const char* line;
};

Collector collectorForTries(int tries) {
    switch (tries) {
    case 4: return {"hensai1.png", "你都在幹什麼。\n開什麼玩笑？"};
    case 3: return {"hensai2.png", "喔…\n膽子倒是挺大的。"};
    case 2: return {"hensai3.png", "喂！\n快點給我適可而止！！"};
    case 1: return {"hensai4.png", "草泥馬！\n給老子小心一點！！"};
    case 0: return {"hensai5.png", "禿頭！\n小心我們把你幹掉！"};
    default: return {"hensai_start.png", "你這混蛋！\n在小看我們啊！"};
    }
}

} // namespace

// =================================================================================================
// Building the screen
// =================================================================================================

eng::Scene* RoomScene::createScene() { return Util::createSceneWith(RoomScene::create(), "RoomScene"); }

RoomScene* RoomScene::create() { return eng::createWith(new (std::nothrow) RoomScene(), &RoomScene::init); }

RoomScene::~RoomScene() = default;

void RoomScene::update(float) {}

int RoomScene::artLevel(int level) { return (level >= 1 && level <= 10) ? level : 5; }

eng::Node* RoomScene::background() const { return getChildByTag(kTagBackground); }

bool RoomScene::init() {
    if (!eng::Layer::init()) return false;
    Util::setCurrentScene(scene_id::kRoom);
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();

    visitorMoneyChange = 0;
    isVisitorPresent = false;
    isWatchingAdMovie = false;
    validHelper = Util::getRand(1, 6);
    helperNumbers = {1, 2, 3, 4, 5, 6};
    eng::log("valid helper => %d %s", validHelper, getHelperName(validHelper).c_str());
    borrowTriesLeft = 5;
    roomState = RoomState::Idle;

    const int level = Util::getLevel();
    amountDue = std::min(Util::getReturnMoneyOfMonth(level), Util::getSyakin());

    eng::UserDefault* store = eng::UserDefault::getInstance();
    isRepaymentDay = store->getBoolForKey(keys::kIsHensai, false);
    store->getBoolForKey(keys::kIsAllHensai, false);
    store->setBoolForKey(keys::kIsHensai, false);
    store->setBoolForKey(keys::kIsAllHensai, false);
    store->flush();
    // Before the status bar is built: it takes the repayment-day music from this id and neither
    // starts the collectors again nor runs its daily events.
    if (isRepaymentDay) Util::setCurrentScene(scene_id::kRoomHensai);

    buildRoom(level, v);
    eng::Node* room = background();
    if (level <= 0) {
        // A save left at level 0 (the app closed between a give-up at level 1 and the game-over story):
        // the game-over story comes now and starts the cycle again.
        store->setBoolForKey(keys::kIsGameOver, true);
        store->flush();
        scheduleOnce([](float) {
            Screens::replaceWithFade(screen::kStory, 1.0f);
        }, 0, "game over");
    }

    HeaderMenuLayer* header = HeaderMenuLayer::create();
    if (header) {
        if (!isRepaymentDay) header->setMenu(true);
        addChild(header, 13, kTagHeader);
    }
    if (FooterMenuLayer* footer = FooterMenuLayer::create()) {
        footer->setMenu(1);
        addChild(footer, 12, kTagFooter);
        footer->setVisible(!isRepaymentDay);
    }

    // The level banner under the status bar.
    if (eng::Scale9Sprite* banner = eng::Scale9Sprite::createWithSpriteFrameName("titlebar.png")) {
        const eng::Size original = banner->getOriginalSize();
        if (artLevel(level) == 10) banner->setContentSize(eng::Size(original.width * 1.2f, original.height));
        const eng::Size b = banner->getContentSize();
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : origin.y + v.height;
        banner->setPosition(room->convertToNodeSpace(eng::Vec2(origin.x + v.width / 2, top - 10 - b.height / 2)));
        room->addChild(banner, 11);
        eng::Label* name = HomeKit::label(Util::getCurrentLifeLevelName(), 18, eng::Color4B::BLACK);
        name->setPosition(b.width / 2, b.height / 2);
        banner->addChild(name);
        if (isRepaymentDay) {
            banner->setVisible(false);
        } else {
            banner->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::Hide::create()));
        }
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(false);
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onRoomTouchEnded(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    if (!isRepaymentDay && showTutorial(room, v)) return true;

    scheduleUpdate();
    if (isRepaymentDay) {
        scheduleOnce(&RoomScene::startHensaiScene, 0.75f);
    } else {
        if (Util::getUserDefaultInt(keys::kLuckyVisitorCount) < 1) {
            schedule(&RoomScene::visitorTimer, 30.0f);
        } else {
            schedule(&RoomScene::visitorTimer, 2.0f);
            showCatOrnament(room, level);
        }
        if (level != 5 && level != 9) schedule(&RoomScene::wifeTalkTimer, 7.0f);
        if (Util::isForceWork()) schedule(&RoomScene::checkWifeForceWork, 0.5f);
    }

    if (auto* bar = Screens::createAs<ItemPickerLayer>(screen::kItemPicker)) {
        bar->showItem(Util::getCurrentScene(), ItemPickerLayer::kColumn);
        const eng::Size s = bar->getContentSize();
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : origin.y + v.height;
        bar->setPosition(origin.x + v.width - s.width / 2 - 5, top - s.height / 2 + 6);
        addChild(bar, 13, kTagItemBar);
    }
    return true;
}

void RoomScene::buildRoom(int level, const eng::Size& v) {
    const int art = artLevel(level);
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    eng::Sprite* room = eng::Sprite::create(format("level%d_bg.png", art));
    if (!room) {
        // The room's picture is missing: a plain floor keeps the screen usable.
        room = eng::Sprite::create();
        room->setTextureRect(eng::Rect(0, 0, v.width, v.height));
        room->setColor(eng::Color3B(60, 50, 40));
    }
    room->setPosition(origin + eng::Vec2(v.width / 2, v.height / 2));
    addChild(room, 0, kTagBackground);
    const eng::Size B = room->getContentSize();

    eng::Sprite* father = Util::findFrameSprite(format("level%d_oyaji_1.png", art));
    eng::Sprite* wife = Util::findFrameSprite(format("level%d_wife_1.png", art));
    eng::Sprite* child = Util::findFrameSprite(format("level%d_child_1.png", art));
    const FamilyPlaces places = familyPlaces(art, B, sizeOf(father), sizeOf(wife), sizeOf(child));
    if (father) {
        father->setPosition(places.father);
        room->addChild(father, 7, kTagFather);
    }
    if (wife) {
        wife->setPosition(places.wife);
        room->addChild(wife, places.wifeZ, kTagWife);
    }
    if (child) {
        child->setPosition(places.child);
        room->addChild(child, places.childZ, kTagChild);
    }

    Furniture furniture = {nullptr, 0};
    switch (art) {
    case 6: furniture = {"level6_table.png", 6}; break;
    case 7: furniture = {"level7_table.png", 6}; break;
    case 9: furniture = {"level9_table.png", 8}; break;
    case 10: furniture = {"level10_table.png", 10}; break;
    default: break;
    }
    if (furniture.frame) {
        if (eng::Sprite* table = Util::createFrameSprite(furniture.frame)) {
            const eng::Size T = table->getContentSize();
            switch (art) {
            case 6: table->setPosition(B.width - T.width / 2 + 6, B.height / 2 - T.height / 2); break;
            case 7: table->setPosition(B.width / 2 + T.width / 3, B.height / 2 + T.height / 4); break;
            case 9: table->setPosition(B.width - T.width / 2, B.height / 2 - T.height); break;
            default: table->setPosition(B.width - T.width / 2, B.height / 2 - T.height / 1.4f); break;
            }
            room->addChild(table, furniture.z);
        }
    }
    if (art == 1) {
        if (eng::ParticleSystem* rain = eng::ParticleSystem::create("rain.plist")) {
            rain->setPosition(B.width / 2, B.height);
            rain->setAutoRemoveOnFinish(true);
            room->addChild(rain, 17);
        }
    }
    animateFamily(level, room);
}

void RoomScene::animateFamily(int level, eng::Node* room) {
    const int art = artLevel(level);
    const eng::Size B = room->getContentSize();
    if (eng::Node* father = room->getChildByTag(kTagFather)) {
        if (eng::Animate* sit = frameAnimation({format("level%d_oyaji_1.png", art), format("level%d_oyaji_2.png", art)}, 0.75f))
            father->runAction(eng::RepeatForever::create(eng::Sequence::create(sit, eng::DelayTime::create(3.0f))));
    }
    if (eng::Node* wife = room->getChildByTag(kTagWife)) {
        const std::vector<std::string> frames =
            tenFrames(format("level%d_wife_1.png", art), format("level%d_wife_2.png", art));
        eng::Animate* talk = frameAnimation(frames, art == 1 ? 0.075f : 0.375f);
        const eng::Vec2 home = wife->getPosition();
        const eng::Size W = wife->getContentSize();
        auto tick = eng::CallFunc::create([this] { wifeTalkTimer(0); });
        if (level == 9 && !isRepaymentDay) {
            if (talk) wife->runAction(eng::RepeatForever::create(talk));
            wife->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::MoveTo::create(1.0f, eng::Vec2(B.width / 2, home.y)), eng::DelayTime::create(2.0f),
                eng::MoveTo::create(1.0f, home), tick, eng::DelayTime::create(3.0f))));
        } else if (level == 5 && !isRepaymentDay) {
            if (talk) wife->runAction(eng::RepeatForever::create(talk));
            wife->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::MoveTo::create(2.0f, eng::Vec2(W.width / 2, home.y)), eng::DelayTime::create(2.0f),
                eng::FlipX::create(true), eng::MoveTo::create(2.0f, home), eng::FlipX::create(false), tick,
                eng::DelayTime::create(3.0f))));
        } else if (talk) {
            wife->runAction(eng::RepeatForever::create(eng::Sequence::create(talk, eng::DelayTime::create(2.0f))));
        }
        if (!isRepaymentDay && (Util::isForceWork() || Util::getCurrentWorkNo() != 0)) wife->setVisible(false);
    }
    if (eng::Node* child = room->getChildByTag(kTagChild)) {
        if (eng::Animate* play = frameAnimation(
                tenFrames(format("level%d_child_1.png", art), format("level%d_child_2.png", art)), 0.375f))
            child->runAction(eng::RepeatForever::create(eng::Sequence::create(play, eng::DelayTime::create(0.75f))));
        if (level == 9) {
            const eng::Vec2 home = child->getPosition();
            const eng::Size C = child->getContentSize();
            child->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::MoveTo::create(1.0f, eng::Vec2(C.width / 2, B.height / 2)), eng::DelayTime::create(0.75f),
                eng::MoveTo::create(1.0f, home), eng::DelayTime::create(0.75f))));
        }
        if (isRepaymentDay) child->setVisible(false);
    }
}

bool RoomScene::showTutorial(eng::Node* room, const eng::Size& v) {
    const char* key = nullptr;
    if (Util::getUserDefaultInt(keys::kTutorial1) == 0) {
        key = keys::kTutorial1;
    } else if (Util::getUserDefaultInt(keys::kTutorial15) == 0) {
        key = keys::kTutorial15;
    } else if (Util::getUserDefaultInt(keys::kTutorial22) == 1 && Util::getUserDefaultInt(keys::kTutorial33) == 0) {
        key = keys::kTutorial33;
    }
    if (!key) return false;

    const eng::Size B = room->getContentSize();
    if (MessageLayer* message = MessageLayer::create()) {
        message->setTutorial(key);
        message->setPosition(B.width / 2, B.height + message->getContentSize().height);
        room->addChild(message, 17);
        message->runAction(slideTo(eng::Vec2(B.width / 2, v.height / 2)));
    }
    eng::Sprite* pointer = Util::createFrameSprite("arrow_up.png");
    if (!pointer) return true;
    const eng::Size p = pointer->getContentSize();
    const std::string step = key;
    if (step == keys::kTutorial33) {
        if (Util::getUserItemNum(2) < 1) Util::setUserItem(2, 1);
        auto* bar = Screens::createAs<ItemPickerLayer>(screen::kItemPicker);
        eng::Node* header = getChildByTag(kTagHeader);
        if (!bar || !header) return true;
        bar->showItem(Util::getCurrentScene(), ItemPickerLayer::kColumn);
        const eng::Size s = bar->getContentSize();
        bar->setPosition(eng::Director::getInstance()->getVisibleOrigin().x + v.width - s.width / 2 - 5,
                         header->getPositionY() - header->getContentSize().height / 2 - s.height / 2);
        addChild(bar, 13);
        pointer->setPosition(bar->getPositionX(), bar->getPositionY() - s.height / 2 - p.height / 2);
    } else {
        eng::Node* footer = getChildByTag(kTagFooter);
        const float footerTop = footer ? footer->getPositionY() + footer->getContentSize().height / 2 : 0;
        pointer->setFlippedY(true);
        pointer->setPosition((step == keys::kTutorial1 ? 1.5f : 5.2f) * p.width, footerTop + p.height / 2);
    }
    addChild(pointer, 17);
    blinkAfterASecond(pointer);
    return true;
}

void RoomScene::showCatOrnament(eng::Node* room, int level) {
    eng::Sprite* cat = Util::createFrameSprite("icon_item02.png");
    if (!cat) return;
    const eng::Size I = cat->getContentSize();
    const eng::Size B = room->getContentSize();
    const int art = artLevel(level);
    if (art == 1) {
        cat->setPosition(I.width / 2, B.height / 2 + 2 * I.height);
    } else if (art >= 2 && art <= 4) {
        cat->setPosition(2 * I.width, B.height / 2 + I.height);
    } else if (art == 10) {
        cat->setPosition(B.width / 2 + I.width / 2, B.height / 2 + 2 * I.height);
    } else {
        cat->setPosition(2 * I.width, B.height / 2 + 2 * I.height);
    }
    room->addChild(cat, 1);
    const eng::Vec2 up(cat->getPositionX(), cat->getPositionY() + I.height / 2);
    cat->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::JumpTo::create(2.0f, up, 10, 5), eng::DelayTime::create(1.0f))));
}

void RoomScene::updateItem() {
    eng::Node* bar = getChildByTag(kTagItemBar);
    auto* items = dynamic_cast<ItemPickerLayer*>(bar);
    if (!items) return;
    eng::Node* header = getChildByTag(kTagHeader);
    if (!header) return;
    const float x = items->getPositionX();
    items->showItem(Util::getCurrentScene(), ItemPickerLayer::kColumn);
    items->setPosition(x, header->getPositionY() - header->getContentSize().height / 2 -
                              items->getContentSize().height / 2 + 6);
}

// =================================================================================================
// Forced labour
// =================================================================================================

void RoomScene::checkWifeForceWork(float) {
    if (!Util::isForceWork() || Util::getForceWorkTimeRemainSec() >= 1) return;
    unschedule(&RoomScene::checkWifeForceWork);
    Util::setForceWork(false);
    showForceWorkEnd();
}

void RoomScene::showForceWorkEnd() {
    showOkPopup("老婆的強制勞動\n終於結束了。", eng::Color3B(0, 0, 0), [](eng::Node*) {
        Screens::replaceWithFade(screen::kRoom, 2.5f);
    });
}

eng::Scale9Sprite* RoomScene::openPopup(int opacity, float widthFactor, float heightFactor, int panelZ) {
    eng::Node* room = background();
    if (!room) return nullptr;
    ModalLayer* overlay = ModalLayer::create();
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    if (!overlay || !panel) return nullptr;
    if (opacity >= 0) overlay->setBackgroundOpacity(opacity);
    // Over the whole window, wherever the room picture stands.
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    overlay->setPosition(room->convertToNodeSpace(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2)));
    room->addChild(overlay, 17, kTagPopup);
    const eng::Size original = panel->getOriginalSize();
    panel->setContentSize(eng::Size(original.width * widthFactor, original.height * heightFactor));
    panel->setPosition(v.width / 2, v.height + panel->getContentSize().height);
    overlay->addChild(panel, panelZ, kTagPanel);
    return panel;
}

void RoomScene::addOkButton(eng::Node* panel, const std::function<void(eng::Node* overlay)>& afterOut) {
    eng::Menu* menu = eng::Menu::create();
    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", [menu, panel, afterOut](eng::Ref*) {
        Util::playSE("infl.mp3");
        menu->setEnabled(false);
        eng::Node* overlay = panel->getParent();
        if (!overlay) return;
        const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
        panel->runAction(
            eng::Sequence::create(slideTo(out), eng::CallFunc::create([overlay, afterOut] { afterOut(overlay); })));
    });
    if (ok) menu->addChild(ok, 0, kTagOk);
    menu->setPosition(panel->getContentSize().width / 2, 30);
    panel->addChild(menu, 0, kTagButtons);
}

// =================================================================================================
// Touch and talk
// =================================================================================================

void RoomScene::onRoomTouchEnded(eng::Touch*, eng::Event*) {
    // While a borrow video plays, the room waits for its verdict.
    if (isWatchingAdMovie) return;
    if (checkTalkQue()) return;
    if (!isRepaymentDay) {
        if (!isVisitorPresent) return;
        if (roomState == RoomState::VisitorDone) {
            roomState = RoomState::VisitorLeaving;
            delFukidashi();
            goHome();
        } else if (roomState == RoomState::VisitorResult) {
            delFukidashi();
            if (visitorCashUnsaved) {
                showMessagePopup(kCashNotStored, eng::Color3B(255, 0, 0));
            } else if (visitorMoneyChange > 0) {
                showMessagePopup(formatText("獲得了\n%s元\n現金！", Util::formatNumber(visitorMoneyChange)),
                                 eng::Color3B(0, 0, 255));
            } else if (visitorMoneyChange < 0) {
                // The change is held within +-INT_MAX, so its magnitude is an int.
                showMessagePopup(formatText("減少了\n%s元\n現金...", Util::formatNumber(-visitorMoneyChange)),
                                 eng::Color3B(255, 0, 0));
            } else {
                showMessagePopup("只是小鬼的惡作劇...", eng::Color3B(0, 0, 0));
            }
            if (!visitorAnswer.empty()) visitorLines.push_back(visitorAnswer);
            roomState = RoomState::VisitorDone;
        }
        return;
    }
    if (roomState != RoomState::CollectorsWaiting) return;
    roomState = RoomState::RepaymentDialog;
    delFukidashi();
    if (Util::getMoney() < amountDue) {
        showHensaiNG_Confirm();
    } else if (amountDue < Util::getSyakin()) {
        showHensaiOK_Confirm();
    } else {
        showAllHensaiComfirm();
    }
}

bool RoomScene::checkTalkQue() {
    if (!collectorLines.empty()) {
        const std::string line = collectorLines.front();
        collectorLines.erase(collectorLines.begin());
        showFukidashi(line, kTagCollector);
        return true;
    }
    if (!visitorLines.empty()) {
        const std::string line = visitorLines.front();
        visitorLines.erase(visitorLines.begin());
        showFukidashi(line, kTagVisitor);
        return true;
    }
    return false;
}

void RoomScene::showFukidashi(const std::string& text, int speakerTag) {
    eng::Node* room = background();
    if (!room) return;
    room->removeChildByTag(kTagBalloon);
    eng::Node* speaker = room->getChildByTag(speakerTag);
    if (!speaker) return;

    eng::Scale9Sprite* measure = eng::Scale9Sprite::createWithSpriteFrameName("fukidashi_left.png");
    const eng::Size R = sizeOf(measure);
    const eng::Vec2 S = speaker->getPosition();
    const eng::Size Ss = speaker->getContentSize();
    const bool topLevel = artLevel(Util::getLevel()) == 10;
    std::string picture = "fukidashi2_right.png";
    eng::Vec2 at;
    bool textRight = true;
    if (speakerTag == kTagCollector) {
        at = {S.x + Ss.width / 2 + R.width / 3, S.y + R.height / 4};
    } else if (speakerTag == kTagVisitor) {
        at = {S.x + Ss.width / 2 + R.width / 3, S.y + R.height / 3.5f};
        if (topLevel) at = at + eng::Vec2(-20, 20);
    } else {
        picture = "fukidashi2_left.png";
        at = topLevel ? eng::Vec2(S.x - R.width / 4, S.y + R.height) : eng::Vec2(S.x - R.width / 1.5f, S.y + R.height / 1.5f);
        textRight = false;
    }
    eng::Scale9Sprite* balloon = eng::Scale9Sprite::createWithSpriteFrameName(picture);
    if (!balloon) return;
    balloon->setPosition(at);
    room->addChild(balloon, 10, kTagBalloon);
    const eng::Size b = balloon->getContentSize();
    const float width = std::max(0.0f, b.width - 40);
    eng::Label* label = eng::Label::createWithSystemFont(text, HomeKit::kFont, 14, eng::Size(width, 0), eng::TextHAlignment::LEFT);
    label->setTextColor(eng::Color4B::BLACK);
    const float w = label->getContentSize().width;
    label->setPosition(textRight ? eng::Vec2(b.width - w / 2 - 10, b.height / 2) : eng::Vec2(b.width / 2, b.height / 2));
    balloon->addChild(label);
}

void RoomScene::delFukidashi() {
    if (eng::Node* room = background()) room->removeChildByTag(kTagBalloon);
}

// =================================================================================================
// The wife's talk and the room popups
// =================================================================================================

void RoomScene::wifeTalkTimer(float) {
    eng::Node* room = background();
    if (!room) return;
    eng::Node* wife = room->getChildByTag(kTagWife);
    if (!wife || !wife->isVisible() || room->getChildByTag(kTagVisitor) || room->getChildByTag(kTagDoorMenu)) return;
    if (Util::getRand(0, 2) == 0) return;
    showFukidashi(Util::getWifeTalk(Util::getLevel()), kTagWife);
    // This balloon goes after 3 s; a balloon shown meanwhile by someone else stays.
    if (eng::Node* balloon = room->getChildByTag(kTagBalloon))
        balloon->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::RemoveSelf::create()));
}

void RoomScene::showMessagePopup(const std::string& text, const eng::Color3B& color) {
    showOkPopup(text, color, [this](eng::Node* overlay) {
        overlay->removeFromParentAndCleanup(true);
        checkTalkQue();
    });
}

void RoomScene::showOkPopup(const std::string& text, const eng::Color3B& color,
                            const std::function<void(eng::Node* overlay)>& afterOut) {
    eng::Scale9Sprite* panel = openPopup(-1, 1.5f, 1.0f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2)));
    eng::Label* label = HomeKit::label(text, 15, eng::Color4B(color.r, color.g, color.b, 255), eng::TextHAlignment::LEFT);
    label->setPosition(p.width / 2, p.height - 50);
    panel->addChild(label);
    addOkButton(panel, afterOut);
}

void RoomScene::showBuyWing() {
    eng::Node* ask = Screens::create(screen::kGoldWingAsk);
    if (!ask) return;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    ask->setPosition(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2));
    addChild(ask, 18, kTagGoldWingAsk);
}

// =================================================================================================
// Visitors
// =================================================================================================

int RoomScene::visitorCashChange(float rate, int cash, int instalment) {
    if (!std::isfinite(rate) || rate == 0) return 0;
    // The figures as the game has always worked them out: single precision, truncated toward zero.
    const float base = rate > 0 ? static_cast<float>(instalment) : static_cast<float>(cash);
    const double change = static_cast<double>(rate * base / 100.0f);
    if (change >= INT_MAX) return INT_MAX;
    if (change <= -static_cast<double>(INT_MAX)) return -INT_MAX;
    return static_cast<int>(change);
}

void RoomScene::visitorTimer(float) {
    eng::log("call visitor timer");
    const int lucky = Util::getUserDefaultInt(keys::kLuckyVisitorCount);
    const int draw = Util::getRand(0, 2);
    eng::Node* room = background();
    if ((lucky < 1 && draw == 0) || !room || isVisitorPresent || room->getChildByTag(kTagDoorMenu)) return;
    delFukidashi();

    const int art = artLevel(Util::getLevel());
    const bool street = art == 1;
    eng::MenuItemSprite* door = Util::createFrameButton(street ? "houmon1.png" : "houmon2.png", [this](eng::Ref*) { onVisitorButton(); });
    if (!door) return;
    Util::playSE(street ? "dash.mp3" : "interphone01.mp3");
    const eng::Size d = door->getContentSize();
    const eng::Size B = room->getContentSize();
    if (art == 1) {
        door->setPosition(d.width / 2, B.height / 2 + 2 * d.height);
    } else if (art == 10) {
        door->setPosition(B.width / 2 + d.width / 2, B.height / 2 + 2 * d.height);
    } else {
        door->setPosition(d.width, B.height / 2 + 2 * d.height);
    }
    eng::Menu* menu = eng::Menu::create({door});
    menu->setPosition(0, 0);
    room->addChild(menu, 10, kTagDoorMenu);

    if (Util::getUserDefaultInt(keys::kTutorial16) != 0) {
        menu->runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::RemoveSelf::create()));
        return;
    }
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    if (MessageLayer* message = MessageLayer::create()) {
        message->setTutorial(keys::kTutorial16);
        message->setPosition(B.width / 2, B.height + message->getContentSize().height);
        room->addChild(message, 17);
        message->runAction(slideTo(eng::Vec2(B.width / 2, v.height / 2)));
    }
    if (eng::Sprite* pointer = Util::createFrameSprite("arrow_up.png")) {
        pointer->setPosition(door->getPositionX(),
                             door->getPositionY() - d.height / 2 - pointer->getContentSize().height / 2);
        room->addChild(pointer, 1, kTagDoorPointer);
        blinkAfterASecond(pointer);
    }
}

void RoomScene::onVisitorButton() {
    Util::playSE("infl.mp3");
    delFukidashi();
    if (isVisitorPresent) return;
    isVisitorPresent = true;
    if (eng::Node* footer = getChildByTag(kTagFooter)) footer->setVisible(false);
    eng::Node* room = background();
    if (room) room->removeChildByTag(kTagDoorMenu);
    const bool firstVisitor = Util::getUserDefaultInt(keys::kTutorial16) == 0;
    if (firstVisitor) {
        if (room) room->removeChildByTag(kTagDoorPointer);
        Util::setOnlyButton(button_id::kAll);
    }

    const int level = Util::getLevel();
    const int lucky = Util::getUserDefaultInt(keys::kLuckyVisitorCount);
    const bool mustBeGift = lucky >= 1 || Util::getMoney() < 1 || firstVisitor;
    VisitorData* visitor = Util::getVisitorData(level);
    // A visit that must bring a gift draws again, at most 20 draws in all; without a gift by then (or
    // without any record) it is the prank.
    for (int draws = 1; mustBeGift && visitor && visitor->getRate() <= 0; ++draws) {
        visitor->release();
        visitor = draws < kMaxVisitorDraws ? Util::getVisitorData(level) : nullptr;
    }
    if (lucky >= 1) eng::log("lucky count %d", lucky - 1);

    int number = kPrankVisitor;
    float rate = 0;
    std::string ask;
    std::string answer;
    if (visitor) {
        number = visitor->getNo();
        rate = visitor->getRate();
        ask = visitor->getAsk();
        answer = visitor->getAnswer();
        visitor->release();
    }

    const int cash = Util::getMoney();
    const int change = visitorCashChange(rate, cash, Util::getReturnMoneyOfMonth(level));
    visitorCashUnsaved = !storeVisit(lucky, firstVisitor, cash, change);
    if (visitorCashUnsaved) eng::log("the visitor's cash change could not be stored");

    if (number != kPrankVisitor && room) {
        const std::string first = format("raihousya%d_1.png", number);
        if (eng::Sprite* guest = Util::createFrameSprite(first)) {
            const eng::Size g = guest->getContentSize();
            guest->setPosition(g.width / 2 + g.width / 10, room->getContentSize().height - g.height);
            if (artLevel(level) == 10) {
                guest->setScale(0.8f);
                guest->setPositionX(guest->getPositionX() + 5);
            }
            room->addChild(guest, 2, kTagVisitor);
            if (eng::Animate* move = frameAnimation({first, format("raihousya%d_2.png", number)}, 0.75f))
                guest->runAction(eng::RepeatForever::create(eng::Sequence::create(move, eng::DelayTime::create(1.0f))));
        }
        showFukidashi(ask, kTagVisitor);
    }
    if (number == kPrankVisitor) {
        delFukidashi();
        showMessagePopup("只是小鬼的惡作劇...", eng::Color3B(0, 0, 0));
        roomState = RoomState::VisitorDone;
    } else {
        visitorMoneyChange = change;
        visitorAnswer = answer;
        roomState = RoomState::VisitorResult;
    }
}

// =================================================================================================
// The repayment day
// =================================================================================================

void RoomScene::startHensaiScene(float) {
    eng::Node* room = background();
    if (!room) return;
    const int level = Util::getLevel();
    const int art = artLevel(level);
    eng::Node* father = room->getChildByTag(kTagFather);
    const eng::Vec2 seat = father ? father->getPosition() : eng::Vec2(0, 0);
    if (art == 7 || art == 9) {
        if (eng::Sprite* seatArt = Util::createFrameSprite(art == 7 ? "level7_chair.png" : "level9_sofa.png")) {
            seatArt->setPosition(seat);
            room->addChild(seatArt, 7);
        }
    }
    if (father) father->removeFromParentAndCleanup(true);

    const eng::Size B = room->getContentSize();
    eng::Vec2 collectorAt(0, B.height);
    if (eng::Sprite* collector = Util::createFrameSprite("syakkintori_1.png")) {
        const eng::Size c = collector->getContentSize();
        collectorAt = eng::Vec2(c.width / 2 + c.width / 10, B.height - c.height);
        if (art == 10) {
            collector->setScale(0.8f);
            collectorAt.x += 5;
        }
        collector->setPosition(collectorAt);
        room->addChild(collector, 2, kTagCollector);
        if (eng::Animate* move = frameAnimation({"syakkintori_1.png", "syakkintori_2.png"}, 0.375f))
            collector->runAction(eng::RepeatForever::create(eng::Sequence::create(move, eng::DelayTime::create(1.0f))));
    }
    if (eng::Sprite* kneeling = Util::createFrameSprite(format("level%d_oyaji_3.png", art))) {
        kneeling->setPosition(collectorAt.x, collectorAt.y - kneeling->getContentSize().height / 2);
        if (art == 10) kneeling->setScale(0.8f);
        room->addChild(kneeling, 3, kTagFather);
    }
    roomState = RoomState::CollectorsWaiting;
    collectorLines.push_back(kCollectorOpening);
}

std::string RoomScene::checkTypedAmount(const std::string& typed, int amountDue, int cash, int* amount) {
    const std::string text = Util::trim(typed);
    if (text.empty()) return "請輸入數值";
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != ' ' && c != '\t') return "請輸入數值";
    }
    if (Util::strlen_utf8(text.c_str()) >= 10) return "數值過大";
    int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    if (n < amountDue) return formatText("至少需要還款\n%s元。", Util::formatNumber(amountDue));
    if (n > cash) return "現金不夠。";
    if (amount) *amount = static_cast<int>(n);
    return "";
}

void RoomScene::showHensaiOK_Confirm() {
    eng::Scale9Sprite* panel = openPopup(-1, 1.3f, 1.0f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2 + p.height / 4)));

    eng::Label* prompt =
        HomeKit::label(formatText("今天是還款日。\n準備還多少錢？\n(最少%s元)", Util::formatNumber(amountDue)), 16, eng::Color4B::BLACK);
    prompt->setPosition(p.width / 2, p.height - 50);
    panel->addChild(prompt);

    eng::Vec2 boxAt(p.width / 2, p.height / 2);
    eng::Size box(130, 30);
    if (eng::Scale9Sprite* field = eng::Scale9Sprite::createWithSpriteFrameName("nyuryoku.png")) {
        if (eng::EditBox* edit = eng::EditBox::create(box, field)) {
            edit->setPosition(boxAt);
            edit->setFontSize(20);
            edit->setFontColor(eng::Color3B(0, 0, 0));
            edit->setMaxLength(9);
            edit->setReturnType(eng::EditBox::KeyboardReturnType::DONE);
            edit->setInputMode(eng::EditBox::InputMode::NUMERIC);
            edit->setDelegate(this);
            panel->addChild(edit, 16, kTagEditBox);
        }
    }
    eng::Label* unit = HomeKit::label("元", 18, kBlue);
    unit->setPosition(boxAt.x + box.width / 2 + unit->getContentSize().width, boxAt.y);
    panel->addChild(unit);
    eng::Label* error = HomeKit::label("", 14, kRed, eng::TextHAlignment::CENTER, "Helvetica-Bold");
    error->setPosition(p.width / 2, boxAt.y - box.height / 2 - error->getContentSize().height / 2 - 15);
    panel->addChild(error, 1, kTagError);

    eng::Menu* menu = eng::Menu::create();
    eng::MenuItemSprite* pay = Util::createFrameButton("button3.png", nullptr);
    if (pay) {
        pay->setCallback([this](eng::Ref* sender) { onPayTypedAmount(dynamic_cast<eng::Node*>(sender)); });
        menu->addChild(pay, 0, kTagOk);
    }
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(p.width / 2, 30);
    panel->addChild(menu, 0, kTagButtons);
    placeAmountError(error, panel->getChildByTag(kTagEditBox), pay);
}

void RoomScene::onPayTypedAmount(eng::Node* button) {
    Util::playSE("infl.mp3");
    eng::Node* room = background();
    eng::Node* overlay = room ? room->getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    auto* error = panel ? panel->getChildByTag<eng::Label>(kTagError) : nullptr;
    if (!error) return;
    error->setString("");
    auto* edit = panel->getChildByTag<eng::EditBox>(kTagEditBox);
    if (!edit) return;
    int amount = 0;
    const std::string problem = checkTypedAmount(edit->getText(), amountDue, Util::getMoney(), &amount);
    if (!problem.empty()) {
        error->setString(problem);
        placeAmountError(error, edit, button);
        return;
    }
    auto* item = dynamic_cast<eng::MenuItem*>(button);
    if (item) item->setEnabled(false);
    const int previous = amountDue;
    amountDue = std::min(amount, Util::getSyakin());
    if (!hensaiSuccess(HensaiRecord::kCash)) {
        amountDue = previous;
        if (item) item->setEnabled(true);
    }
}

void RoomScene::showAllHensaiComfirm() {
    eng::Scale9Sprite* panel = openPopup(-1, 1.5f, 1.0f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2)));

    eng::Label* first = HomeKit::label("這樣你的債務就還清了！", 16, eng::Color4B::BLACK);
    const float h1 = first->getContentSize().height;
    first->setPosition(p.width / 2, p.height / 2 + h1);
    panel->addChild(first);
    eng::Label* debt = HomeKit::label(formatText("%s元", Util::formatNumber(Util::getSyakin())), 16, kRed);
    debt->setPosition(p.width / 2, first->getPositionY() - h1 / 2 - debt->getContentSize().height / 2 - 10);
    panel->addChild(debt);

    eng::Menu* menu = eng::Menu::create();
    // Captioned as a confirmation (button4.png reads "close" in the stand-in art).
    eng::MenuItemSprite* pay = Util::createFrameButton("button3.png", [this, menu](eng::Ref*) {
        Util::playSE("infl.mp3");
        menu->setEnabled(false);
        if (!hensaiSuccess(HensaiRecord::kCash)) menu->setEnabled(true);
    });
    if (pay) menu->addChild(pay, 0, kTagOk);
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(p.width / 2, 30);
    panel->addChild(menu, 0, kTagButtons);
}

void RoomScene::showHensaiNG_Confirm() {
    eng::Scale9Sprite* panel = openPopup(200, 1.4f, 1.15f, 5);
    if (!panel) return;
    eng::Node* overlay = panel->getParent();
    const eng::Size o = overlay->getContentSize();
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    const float restY = v.height > 480 ? o.height / 2 - p.height / 2 - 10 : o.height / 2 - p.height / 2 + 20;
    panel->runAction(slideTo(eng::Vec2(v.width / 2, restY)));

    const Collector who = collectorForTries(borrowTriesLeft);
    eng::Vec2 pictureAt(o.width / 2, o.height / 2);
    float pictureH = 0;
    if (eng::Sprite* picture = eng::Sprite::create(who.picture)) {
        pictureH = picture->getContentSize().height;
        pictureAt.y += pictureH / 4;
        picture->setPosition(pictureAt);
        overlay->addChild(picture, 1);
    }
    if (eng::Sprite* balloon = Util::createFrameSprite("hensai_fukidashi.png")) {
        const eng::Size b = balloon->getContentSize();
        balloon->setPosition(o.width - b.width / 2 - 5, pictureAt.y + pictureH / 2 - b.height / 2 + 10);
        overlay->addChild(balloon, 2, kTagCollectorBalloon);
        eng::Label* line = HomeKit::label(who.line, 16, eng::Color4B::BLACK);
        line->setPosition(b.width / 2, b.height / 2);
        balloon->addChild(line);
    }

    eng::Label* first = HomeKit::label("今天是還債日，\n但是沒有準備好金額…", 16, eng::Color4B::BLACK);
    const float h1 = first->getContentSize().height;
    first->setPosition(p.width / 2, p.height - h1 / 2 - 10);
    panel->addChild(first);
    eng::Label* due = HomeKit::label(formatText("[還債額: %s元]", Util::formatNumber(amountDue)), 16, kRed);
    due->setPosition(p.width / 2, first->getPositionY() - h1 / 2 - due->getContentSize().height / 2 - 5);
    panel->addChild(due);

    eng::Menu* menu = eng::Menu::create();
    if (borrowTriesLeft >= 1 && AppPlatform::isAdMovie()) {
        eng::MenuItemSprite* borrow = Util::createFrameButton("kounyuubar.png", [this, menu](eng::Ref*) {
            Util::playSE("infl.mp3");
            menu->setEnabled(false);
            eng::Node* room = background();
            eng::Node* dialog = room ? room->getChildByTag(kTagPopup) : nullptr;
            if (!dialog) return;
            showHelpConfirm();
            dialog->removeFromParentAndCleanup(true);
        });
        if (borrow) {
            eng::Node* bar = borrow->getNormalImage();
            eng::Label* caption = HomeKit::label("找別人借", 14, kBlue);
            caption->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
            bar->addChild(caption);
            menu->addChild(borrow, 0, kTagBorrow);
        }
    }
    eng::MenuItemSprite* wing = Util::createFrameButton("kounyuubar.png", [this, menu](eng::Ref*) {
        Util::playSE("infl.mp3");
        if (Util::getGoldWing() < 1) {
            showBuyWing();
            return;
        }
        menu->setEnabled(false);
        if (!hensaiSuccess(HensaiRecord::kGoldWing)) menu->setEnabled(true);
    });
    if (wing) {
        eng::Node* bar = wing->getNormalImage();
        const eng::Size s = bar->getContentSize();
        float iconX = 0, iconY = s.height / 2;
        float iconW = 0;
        if (eng::Sprite* icon = Util::createFrameSprite("icon_gold.png")) {
            iconW = icon->getContentSize().width;
            iconX = 2 * iconW;
            icon->setPosition(iconX, iconY);
            bar->addChild(icon);
        }
        eng::Label* times = HomeKit::label("X", 12, kRed);
        const float tw = times->getContentSize().width;
        times->setPosition(iconX + iconW / 2 + tw, iconY);
        bar->addChild(times);
        eng::Label* one = HomeKit::label(format("%d", 1), 14, kRed);
        one->setPosition(times->getPositionX() + tw / 2 + one->getContentSize().width, iconY);
        bar->addChild(one);
        eng::Label* hand = HomeKit::label("交出", 14, kBlue);
        hand->setPosition(s.width / 2 + hand->getContentSize().width / 2, iconY);
        bar->addChild(hand);
        menu->addChild(wing, 0, kTagGoldWing);
    }
    eng::MenuItemSprite* giveUp = Util::createFrameButton("kounyuubar.png", [this, menu](eng::Ref*) { onGiveUp(menu); });
    if (giveUp) {
        eng::Node* bar = giveUp->getNormalImage();
        eng::Label* caption = HomeKit::label("放棄掙扎…", 14, kBlue);
        caption->setPosition(bar->getContentSize().width / 2, bar->getContentSize().height / 2);
        bar->addChild(caption);
        menu->addChild(giveUp, 0, kTagGiveUp);
    }
    menu->alignItemsVerticallyWithPadding(10);
    menu->setPosition(p.width / 2, 70);
    panel->addChild(menu, 0, kTagButtons);
}

void RoomScene::onGiveUp(eng::Menu* buttons) {
    Util::playSE("infl.mp3");
    buttons->setEnabled(false);
    if (!HensaiRecord::giveUp()) {
        eng::log("the give-up could not be recorded");
        buttons->setEnabled(true);
        return;
    }
    blockScreen();
    eng::Node* room = background();
    eng::Node* overlay = room ? room->getChildByTag(kTagPopup) : nullptr;
    eng::Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (panel) {
        const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
        panel->runAction(eng::Sequence::create(slideTo(out), eng::Hide::create(), eng::CallFunc::create([overlay] {
            eng::Node* balloon = overlay->getChildByTag(kTagCollectorBalloon);
            if (!balloon) return;
            balloon->removeAllChildrenWithCleanup(true);
            eng::Label* line = HomeKit::label("你說什麼…", 16, eng::Color4B::BLACK);
            line->setPosition(balloon->getContentSize().width / 2, balloon->getContentSize().height / 2);
            balloon->addChild(line);
        })));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create([] {
        eng::UserDefault* store = eng::UserDefault::getInstance();
        store->setIntegerForKey(keys::kHensaiResult, -1);
        store->flush();
        Screens::replaceWithFade(screen::kHensaiResult, 1.0f);
    })));
}

// =================================================================================================
// Borrowing the instalment by watching a video
// =================================================================================================

void RoomScene::showHelpConfirm() {
    eng::Scale9Sprite* panel = openPopup(-1, 1.5f, 1.7f, 1);
    if (!panel) return;
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    const eng::Size p = panel->getContentSize();
    panel->runAction(slideTo(eng::Vec2(v.width / 2, v.height / 2)));

    eng::Label* first = HomeKit::label("只要有一個人\n借你錢應急。", 16, eng::Color4B::BLACK, eng::TextHAlignment::LEFT);
    first->setPosition(p.width / 2, p.height - 50);
    panel->addChild(first);
    eng::Label* second = HomeKit::label("要去拜託別人嗎？\n(播放影片)", 16, eng::Color4B::BLACK);
    second->setPosition(p.width / 2, first->getPositionY() - first->getContentSize().height / 2 - 5 -
                                         second->getContentSize().height / 2);
    panel->addChild(second);
    eng::Label* tries = HomeKit::label(format("還有%d次", borrowTriesLeft), 14, kRed);
    tries->setPosition(p.width / 2, second->getPositionY() - second->getContentSize().height / 2 - 5 -
                                        tries->getContentSize().height / 2);
    panel->addChild(tries);

    eng::Menu* grid = eng::Menu::create();
    grid->setPosition(0, 0);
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
        if (asked) normal->setColor(eng::Color3B(100, 100, 100));
        eng::Label* name = HomeKit::label(getHelperName(helper), 18, eng::Color4B::BLACK);
        name->setPosition(b.width / 2, b.height / 2);
        normal->addChild(name);
        eng::MenuItemSprite* button = eng::MenuItemSprite::create(normal, pressed, nullptr);
        button->setCallback([this, button, helper](eng::Ref*) { chooseHelper(button, helper); });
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
        back->setEnabled(false);
        grid->setEnabled(false);
        eng::Node* overlay = panel->getParent();
        if (!overlay) return;
        const eng::Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
        panel->runAction(eng::Sequence::create(slideTo(out), eng::CallFunc::create([this, overlay] {
            overlay->removeFromParentAndCleanup(true);
            showHensaiNG_Confirm();
        })));
    });
    if (backButton) back->addChild(backButton, 0, kTagOk);
    back->setPosition(p.width / 2, 30);
    panel->addChild(back, 0, kTagButtons);
}

void RoomScene::chooseHelper(eng::MenuItem* button, int helper) {
    if (button) button->setEnabled(false);
    eng::log("selected name => %s", getHelperName(helper).c_str());
    if (std::find(askedHelpers.begin(), askedHelpers.end(), helper) != askedHelpers.end()) return;
    if (auto* grid = dynamic_cast<eng::Menu*>(button ? button->getParent() : nullptr)) grid->setEnabled(false);
    --borrowTriesLeft;
    askedHelpers.push_back(helper);
    roomState = RoomState::CollectorsWaiting;
    chosenHelper = helper;
    eng::Audio::pauseBackgroundMusic();
    schedule(&RoomScene::checkAdMovie, 0.5f);
    isWatchingAdMovie = true;
    // One guard at a time: an earlier one never outlives its video.
    stopActionByTag(kActionVideoGuard);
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

void RoomScene::checkAdMovie(float) {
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

void RoomScene::adMovieTimeout() {
    // A video that has ended is settled by the poll within 0.5 s.
    if (!isWatchingAdMovie || AppPlatform::isAdMovieEnd() || AppPlatform::isAdMovieReward()) return;
    isWatchingAdMovie = false;
    cancelAdMovie();
}

void RoomScene::completeAdMovie() { scheduleOnce(&RoomScene::completeAdMovieAfter, 0.2f); }

void RoomScene::completeAdMovieAfter(float) {
    unschedule(&RoomScene::completeAdMovieAfter);
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    if (chosenHelper != validHelper) {
        showFailPopupToNG_Confirm("沒有借到錢...");
        roomState = RoomState::CollectorsWaiting;
        return;
    }
    showOkPopup("成功借到了錢！", eng::Color3B(0, 0, 0), [this](eng::Node* overlay) {
        eng::Node* room = background();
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

void RoomScene::cancelAdMovie() {
    AppPlatform::setAdMovieDelegate(nullptr);
    eng::Audio::resumeBackgroundMusic();
    showFailPopupToNG_Confirm("還是不要去麻煩別人了...");
    roomState = RoomState::CollectorsWaiting;
}

void RoomScene::showFailPopupToNG_Confirm(const std::string& text) {
    showOkPopup(text, eng::Color3B(0, 0, 0), [this](eng::Node* overlay) {
        overlay->removeFromParentAndCleanup(true);
        showHensaiNG_Confirm();
    });
}

bool RoomScene::hensaiSuccess(int kind) {
    if (!HensaiRecord::settle(kind, amountDue)) {
        eng::log("the repayment could not be recorded");
        return false;
    }
    blockScreen();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setIntegerForKey(keys::kHensaiResult, kind);
    store->setIntegerForKey(keys::kHensaiMoney, amountDue);
    store->flush();
    Screens::replaceWithFade(screen::kHensaiResult, 1.0f);
    return true;
}

void RoomScene::blockScreen() {
    if (getChildByTag(kTagBlocker)) return;
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 100, kTagBlocker);
    }
}

void RoomScene::goHome() {
    runAction(eng::Sequence::create(eng::DelayTime::create(0.25f), eng::CallFunc::create([] {
        Screens::replaceWithFade(screen::kRoom, 1.0f);
    })));
}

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
