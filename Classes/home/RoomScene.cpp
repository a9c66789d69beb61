// RoomScene: building the room, the forced labour's end, the room popups, the touch and the talk.
// Visitors, the repayment day and borrowing are in the RoomScene<Concern>.cpp files beside this one.
#include "home/RoomScene.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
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
#include "UserDefault.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "home/HomeKit.h"
#include "home/RoomSceneInternal.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ItemPickerLayer.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"
#include "kit/Screens.h"

using namespace room_scene;

namespace {

// Told instead of a visitor's gain or loss that the save did not take.
const char* const kCashNotStored = "存檔失敗，\n現金沒有改變。";

// The two frames alternating, ten frames in all.
std::vector<std::string> tenFrames(const std::string& first, const std::string& second) {
    // Five rounds of the pair give first, second, first, second and so on, so a looped animation
    // passes from the last frame back to the first without showing one picture twice.
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(first);
        frames.push_back(second);
    }
    return frames;
}

// Positions are in the background's own coordinates. The depths are relative to the father, whom
// buildRoom fixes at 7: the defaults 5 and 4 put wife and child behind him, while an 8 brings the
// wife in front.
struct FamilyPlaces {
    eng::Vec2 father, wife, child;
    int wifeZ = 5;
    int childZ = 4;
};

// Where the family sits at each art level. B the background's size, F, W, C the pictures' sizes.
FamilyPlaces familyPlaces(int art, const eng::Size& B, const eng::Size& F, const eng::Size& W, const eng::Size& C) {
    // Places are fractions of the picture sizes measured from the background's middle or edges, so
    // they follow the art when its size changes. With a 320 by 480 background and a father 100
    // high, case 1 puts him at x 160 and y 240 - 25 = 215.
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
        // In front of the father at 7 but still behind the level 10 table, which buildRoom adds at
        // 10.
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

// A picture that failed to load counts as 0 by 0, which lets buildRoom work out all the places
// first and check the pointers afterwards.
eng::Size sizeOf(const eng::Node* node) { return node ? node->getContentSize() : eng::Size(0, 0); }

// A null frame means that the art level has no table.
struct Furniture {
    const char* frame;
    int z;
};

} // namespace

// =================================================================================================
// Building the screen
// =================================================================================================

eng::Scene* RoomScene::createScene() { return Util::createSceneWith(RoomScene::create(), "RoomScene"); }

RoomScene* RoomScene::create() { return eng::createWith(new (std::nothrow) RoomScene(), &RoomScene::init); }

RoomScene::~RoomScene() = default;

void RoomScene::update(float) {}

// The result goes straight into picture names, so a level outside 1 to 10 borrows the art of 5.
// Level 0, for instance, still gets a complete room while the game-over story is on its way.
int RoomScene::artLevel(int level) { return (level >= 1 && level <= 10) ? level : 5; }

// Null until buildRoom has added the picture; after that the room's family, balloon and popups are
// all found through this node.
eng::Node* RoomScene::background() const { return getChildByTag(kTagBackground); }

// The order matters: the repayment flag is read before the room and the bars are built, because
// they look different on that day, and the header and footer exist before the tutorial and the
// item bar are placed against them. The timers come last, so a tutorial can return before they
// start.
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
    // The last instalment shrinks to what is still owed: with 50000 due a month and 30000 of debt,
    // the amount is 30000. It then equals the debt, which is how onRoomTouchEnded recognises a
    // full payoff.
    amountDue = std::min(Util::getReturnMoneyOfMonth(level), Util::getSyakin());

    eng::UserDefault* store = eng::UserDefault::getInstance();
    isRepaymentDay = store->getBoolForKey(keys::kIsHensai, false);
    store->getBoolForKey(keys::kIsAllHensai, false);
    // The day is used up as soon as it has been read: from here on only isRepaymentDay remembers
    // it, and the flush writes the cleared flags out at once, so a room opened later is an
    // ordinary one unless the flag is set again.
    store->setBoolForKey(keys::kIsHensai, false);
    store->setBoolForKey(keys::kIsAllHensai, false);
    store->flush();
    // Before the status bar is built: it takes the repayment-day music from this id and neither
    // starts the collectors again nor runs its daily events.
    if (isRepaymentDay) Util::setCurrentScene(scene_id::kRoomHensai);

    // Needs isRepaymentDay already set, since animateFamily decides by it who is hidden and
    // whether the wife walks about.
    buildRoom(level, v);
    eng::Node* room = background();
    if (level <= 0) {
        // A save left at level 0 (the app closed between a give-up at level 1 and the game-over story):
        // the game-over story comes now and starts the cycle again.
        store->setBoolForKey(keys::kIsGameOver, true);
        store->flush();
        // A delay of 0 leaves the switch to the scheduler, after init has returned and the scene
        // is running. The rest of init still runs for this room.
        scheduleOnce([](float) {
            Screens::replaceWithFade(screen::kStory, 1.0f);
        }, 0, "game over");
    }

    HeaderMenuLayer* header = HeaderMenuLayer::create();
    if (header) {
        if (!isRepaymentDay) header->setMenu(true);
        addChild(header, 13, kTagHeader);
    }
    // The footer is created on a repayment day too and merely hidden, so its tag can be looked up
    // on either kind of day.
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
        // The lower edge of the header, or the top of the visible area when there is no header. A
        // header centred at 460 and 40 high gives 440, and a banner 30 high then has its centre at
        // 440 - 10 - 15 = 415.
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : origin.y + v.height;
        // That point is in window coordinates, but the banner is a child of the room picture,
        // whose corner need not be the window's, hence the conversion.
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
    // Touches are passed on so that this listener, which accepts a touch anywhere, does not take
    // it from other controls. Accepting in onTouchBegan is what makes onTouchEnded arrive at all.
    touch->setSwallowTouches(false);
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onRoomTouchEnded(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    // With a tutorial up, init ends here: no visitor timer, no talk timer, no forced labour check
    // and no item bar. On a repayment day showTutorial is not even called, so the collectors are
    // not held up by it.
    if (!isRepaymentDay && showTutorial(room, v)) return true;

    scheduleUpdate();
    if (isRepaymentDay) {
        scheduleOnce(&RoomScene::startHensaiScene, 0.75f);
    } else {
        // The visitor count decides the pace: below 1 visitorTimer is called every 30 s, otherwise
        // every 2 s with the cat on show as the sign of it.
        if (Util::getUserDefaultInt(keys::kLuckyVisitorCount) < 1) {
            schedule(&RoomScene::visitorTimer, 30.0f);
        } else {
            schedule(&RoomScene::visitorTimer, 2.0f);
            showCatOrnament(room, level);
        }
        // At levels 5 and 9 the wife walks, and her walking sequence in animateFamily calls
        // wifeTalkTimer once she is back in her place. A second timer would make her speak in the
        // middle of the walk.
        if (level != 5 && level != 9) schedule(&RoomScene::wifeTalkTimer, 7.0f);
        // Polled only when the labour is already under way as the room opens; checkWifeForceWork
        // stops the polling itself.
        if (Util::isForceWork()) schedule(&RoomScene::checkWifeForceWork, 0.5f);
    }

    if (auto* bar = Screens::createAs<ItemPickerLayer>(screen::kItemPicker)) {
        // Filled before its size is read, because the position below depends on that size. With a
        // window 320 wide and a bar 50 wide, the centre lies at 320 - 25 - 5 = 290, leaving 5 free
        // at the right edge.
        bar->showItem(Util::getCurrentScene(), ItemPickerLayer::kColumn);
        const eng::Size s = bar->getContentSize();
        const float top = header ? header->getPositionY() - header->getContentSize().height / 2 : origin.y + v.height;
        bar->setPosition(origin.x + v.width - s.width / 2 - 5, top - s.height / 2 + 6);
        addChild(bar, 13, kTagItemBar);
    }
    return true;
}

// Adds the background first, then the family and the table as its children, so that they move with
// it and share its coordinates. Missing family or table pictures are left out one by one; the
// background is always there afterwards, which init relies on.
void RoomScene::buildRoom(int level, const eng::Size& v) {
    const int art = artLevel(level);
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    eng::Sprite* room = eng::Sprite::create(format("level%d_bg.png", art));
    if (!room) {
        // The room's picture is missing: a plain floor keeps the screen usable.
        room = eng::Sprite::create();
        // A sprite without a picture has no size of its own; the rectangle gives it the window's,
        // and the places below are computed from that.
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

    // Art levels without a case in the switch keep the null frame and get no table.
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
            // A second switch is needed because the place depends on the table's size, known only
            // once its picture is loaded. The default can only be 10 here, as no other art level
            // gets this far with a frame.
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
    // Comes last because animateFamily looks the family up by tag and takes their current
    // positions as the ones to return to.
    animateFamily(level, room);
}

// The art level picks the pictures, the real level picks the movement. A room of level 0 therefore
// shows the art of 5 but its wife does not walk, since the level is not 5.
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
        // The wife of art level 1 changes frames five times as fast as the others.
        eng::Animate* talk = frameAnimation(frames, art == 1 ? 0.075f : 0.375f);
        // MoveTo takes absolute targets, so the starting place is kept here for the way back.
        const eng::Vec2 home = wife->getPosition();
        const eng::Size W = wife->getContentSize();
        auto tick = eng::CallFunc::create([this] { wifeTalkTimer(0); });
        if (level == 9 && !isRepaymentDay) {
            // Frames and walk run as two separate actions on the same node, so her pictures keep
            // changing while she moves and while she waits.
            if (talk) wife->runAction(eng::RepeatForever::create(talk));
            // One round lasts 1 + 2 + 1 + 3 = 7 s, the same interval as the talk timer of the
            // levels where she stays put. The tick comes after the return, so that the balloon is
            // placed beside her resting place.
            wife->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::MoveTo::create(1.0f, eng::Vec2(B.width / 2, home.y)), eng::DelayTime::create(2.0f),
                eng::MoveTo::create(1.0f, home), tick, eng::DelayTime::create(3.0f))));
        } else if (level == 5 && !isRepaymentDay) {
            if (talk) wife->runAction(eng::RepeatForever::create(talk));
            // One round lasts 2 + 2 + 2 + 3 = 9 s. She is mirrored just before turning back and
            // mirrored again on arrival, so each round starts with the picture the right way
            // round.
            wife->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::MoveTo::create(2.0f, eng::Vec2(W.width / 2, home.y)), eng::DelayTime::create(2.0f),
                eng::FlipX::create(true), eng::MoveTo::create(2.0f, home), eng::FlipX::create(false), tick,
                eng::DelayTime::create(3.0f))));
        } else if (talk) {
            wife->runAction(eng::RepeatForever::create(eng::Sequence::create(talk, eng::DelayTime::create(2.0f))));
        }
        // She is out of the house during forced labour or a job. The node stays in the room with
        // its actions running; wifeTalkTimer checks visibility, so a hidden wife says nothing. On
        // a repayment day she is shown regardless.
        if (!isRepaymentDay && (Util::isForceWork() || Util::getCurrentWorkNo() != 0)) wife->setVisible(false);
    }
    if (eng::Node* child = room->getChildByTag(kTagChild)) {
        if (eng::Animate* play = frameAnimation(
                tenFrames(format("level%d_child_1.png", art), format("level%d_child_2.png", art)), 0.375f))
            child->runAction(eng::RepeatForever::create(eng::Sequence::create(play, eng::DelayTime::create(0.75f))));
        if (level == 9) {
            const eng::Vec2 home = child->getPosition();
            const eng::Size C = child->getContentSize();
            // Runs beside the frame animation above. A round takes 3.5 s, so the child goes back
            // and forth twice during one walk of the wife.
            child->runAction(eng::RepeatForever::create(eng::Sequence::create(
                eng::MoveTo::create(1.0f, eng::Vec2(C.width / 2, B.height / 2)), eng::DelayTime::create(0.75f),
                eng::MoveTo::create(1.0f, home), eng::DelayTime::create(0.75f))));
        }
        if (isRepaymentDay) child->setVisible(false);
    }
}

// Returns true as soon as a tutorial is due, even if its message or arrow could not be built, and
// init then leaves the timers off. False means that none is due.
bool RoomScene::showTutorial(eng::Node* room, const eng::Size& v) {
    const char* key = nullptr;
    // The first match wins, so the steps come in this order, and the last one also waits until
    // kTutorial22 stands at 1. The flags are only read here; none of them is marked as done.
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
        // Starts above the top edge of the background, out of the way, and slides down from there
        // to half the window's height.
        message->setPosition(B.width / 2, B.height + message->getContentSize().height);
        room->addChild(message, 17);
        message->runAction(slideTo(eng::Vec2(B.width / 2, v.height / 2)));
    }
    eng::Sprite* pointer = Util::createFrameSprite("arrow_up.png");
    if (!pointer) return true;
    const eng::Size p = pointer->getContentSize();
    // Copied into a string so that the comparisons below look at the characters of the key and not
    // at pointers.
    const std::string step = key;
    if (step == keys::kTutorial33) {
        // The player gets one of item 2 if he has none, before showItem fills the bar that the
        // arrow is to point at. A count of 1 or more is left alone.
        if (Util::getUserItemNum(2) < 1) Util::setUserItem(2, 1);
        auto* bar = Screens::createAs<ItemPickerLayer>(screen::kItemPicker);
        eng::Node* header = getChildByTag(kTagHeader);
        if (!bar || !header) return true;
        bar->showItem(Util::getCurrentScene(), ItemPickerLayer::kColumn);
        const eng::Size s = bar->getContentSize();
        bar->setPosition(eng::Director::getInstance()->getVisibleOrigin().x + v.width - s.width / 2 - 5,
                         header->getPositionY() - header->getContentSize().height / 2 - s.height / 2);
        // Added without kTagItemBar, so updateItem does not find this bar and leaves it where the
        // arrow points.
        addChild(bar, 13);
        pointer->setPosition(bar->getPositionX(), bar->getPositionY() - s.height / 2 - p.height / 2);
    } else {
        eng::Node* footer = getChildByTag(kTagFooter);
        const float footerTop = footer ? footer->getPositionY() + footer->getContentSize().height / 2 : 0;
        // The picture points up, so it is flipped to point down at the footer and stands on its
        // upper edge. The place along the footer is counted in arrow widths: for an arrow 40 wide,
        // x is 60 for the first step and 208 for the other.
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
    // The offsets are multiples of the cat's own size from the left edge or the middle, chosen so
    // that each art level has its own spot; at depth 1 the cat stays behind the family.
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
    // JumpTo ends at a fixed point half a picture higher. The first round carries the cat up there
    // in five hops; later rounds start and end at that same point, so it hops on the spot.
    const eng::Vec2 up(cat->getPositionX(), cat->getPositionY() + I.height / 2);
    cat->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::JumpTo::create(2.0f, up, 10, 5), eng::DelayTime::create(1.0f))));
}

// Refills the bar after the items have changed. The new content can change its height, so y is
// worked out again from the header while x is kept. Without a bar or header nothing happens.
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
    // Called every 0.5 s, and goes on only when less than one second is left.
    if (!Util::isForceWork() || Util::getForceWorkTimeRemainSec() >= 1) return;
    // The polling stops before the popup opens, so the news comes once. The flag is cleared before
    // it as well, because the room built after OK reads it to decide whether the wife is visible.
    unschedule(&RoomScene::checkWifeForceWork);
    Util::setForceWork(false);
    showForceWorkEnd();
}

void RoomScene::showForceWorkEnd() {
    // OK does not just close the popup but loads the room afresh; until then the wife stays hidden
    // in this one.
    showOkPopup("老婆的強制勞動\n終於結束了。", eng::Color3B(0, 0, 0), [](eng::Node*) {
        Screens::replaceWithFade(screen::kRoom, 2.5f);
    });
}

// Returns the panel parked above the window, for the caller to fill and slide in, or null if the
// room, overlay or panel is missing. A negative opacity keeps the overlay's own shade. The factors
// stretch the panel relative to its picture.
eng::Scale9Sprite* RoomScene::openPopup(int opacity, float widthFactor, float heightFactor, int panelZ) {
    eng::Node* room = background();
    if (!room) return nullptr;
    ModalLayer* overlay = ModalLayer::create();
    eng::Scale9Sprite* panel = eng::Scale9Sprite::createWithSpriteFrameName("popup.png");
    // Checked before anything is attached, so a missing picture does not leave a bare overlay
    // covering the room.
    if (!overlay || !panel) return nullptr;
    if (opacity >= 0) overlay->setBackgroundOpacity(opacity);
    // Over the whole window, wherever the room picture stands.
    eng::Director* director = eng::Director::getInstance();
    const eng::Size v = director->getVisibleSize();
    overlay->setPosition(room->convertToNodeSpace(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2)));
    room->addChild(overlay, 17, kTagPopup);
    const eng::Size original = panel->getOriginalSize();
    panel->setContentSize(eng::Size(original.width * widthFactor, original.height * heightFactor));
    // A panel 200 high over a window 480 high waits with its centre at 680, so its lower edge at
    // 580 is well out of sight.
    panel->setPosition(v.width / 2, v.height + panel->getContentSize().height);
    overlay->addChild(panel, panelZ, kTagPanel);
    return panel;
}

// The overlay is not removed here: after the panel has slid out, afterOut receives it and has to
// remove it or leave the scene. The callback is copied into the button, as the reference passed in
// may be gone by the time of the tap.
void RoomScene::addOkButton(eng::Node* panel, const std::function<void(eng::Node* overlay)>& afterOut) {
    eng::Menu* menu = eng::Menu::create();
    eng::MenuItemSprite* ok = Util::createFrameButton("button4.png", [menu, panel, afterOut](eng::Ref*) {
        Util::playSE("infl.mp3");
        // Disabled at the first tap; a second one during the slide would start another slide and
        // run afterOut twice.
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
    // Waiting lines go first, one a tap, and the tap is then used up. The states below move on
    // only when both queues are empty.
    if (checkTalkQue()) return;
    if (!isRepaymentDay) {
        if (!isVisitorPresent) return;
        // A visit ends over several taps: VisitorResult shows the popup and moves to VisitorDone,
        // a tap after the last line moves to VisitorLeaving and sends him home. No branch handles
        // VisitorLeaving, so further taps cannot call goHome again.
        if (roomState == RoomState::VisitorDone) {
            roomState = RoomState::VisitorLeaving;
            delFukidashi();
            goHome();
        } else if (roomState == RoomState::VisitorResult) {
            delFukidashi();
            // Tested before the amount, because visitorMoneyChange may hold a gain or loss that
            // never reached the player's cash.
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
            // Only queued now: the popup's OK calls checkTalkQue, which shows this answer once the
            // popup is gone.
            if (!visitorAnswer.empty()) visitorLines.push_back(visitorAnswer);
            roomState = RoomState::VisitorDone;
        }
        return;
    }
    if (roomState != RoomState::CollectorsWaiting) return;
    // Changed before a dialog opens, so another tap falls out at the check above and does not open
    // a second one.
    roomState = RoomState::RepaymentDialog;
    delFukidashi();
    // With 300 due, cash of 200 leads to the failure dialog. Cash of 500 leads to the ordinary
    // payment if the debt is 1000, and to the full payoff if the debt is 300 too. Cash of exactly
    // 300 is enough.
    if (Util::getMoney() < amountDue) {
        showHensaiNG_Confirm();
    } else if (amountDue < Util::getSyakin()) {
        showHensaiOK_Confirm();
    } else {
        showAllHensaiComfirm();
    }
}

// Shows at most one line and tells whether it did. Collectors come before visitors.
bool RoomScene::checkTalkQue() {
    if (!collectorLines.empty()) {
        // Copied out first, because the erase on the next line destroys the element.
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
    // There is one balloon at a time, whoever speaks. The old one goes before the speaker is
    // looked up, so a speaker who has left does not keep it on screen.
    room->removeChildByTag(kTagBalloon);
    eng::Node* speaker = room->getChildByTag(speakerTag);
    if (!speaker) return;

    // Never added to the room: it only supplies the size from which the offsets are taken,
    // although the balloon shown uses another picture.
    eng::Scale9Sprite* measure = eng::Scale9Sprite::createWithSpriteFrameName("fukidashi_left.png");
    const eng::Size R = sizeOf(measure);
    const eng::Vec2 S = speaker->getPosition();
    const eng::Size Ss = speaker->getContentSize();
    const bool topLevel = artLevel(Util::getLevel()) == 10;
    std::string picture = "fukidashi2_right.png";
    eng::Vec2 at;
    bool textRight = true;
    if (speakerTag == kTagCollector) {
        // For a collector 80 wide at (100, 200) and a measure of 150 by 80, this gives x = 100 +
        // 40 + 50 = 190 and y = 200 + 20 = 220, up and to the right of him.
        at = {S.x + Ss.width / 2 + R.width / 3, S.y + R.height / 4};
    } else if (speakerTag == kTagVisitor) {
        at = {S.x + Ss.width / 2 + R.width / 3, S.y + R.height / 3.5f};
        if (topLevel) at = at + eng::Vec2(-20, 20);
    } else {
        // The wife's balloon goes to her left instead, with its text centred.
        picture = "fukidashi2_left.png";
        at = topLevel ? eng::Vec2(S.x - R.width / 4, S.y + R.height) : eng::Vec2(S.x - R.width / 1.5f, S.y + R.height / 1.5f);
        textRight = false;
    }
    eng::Scale9Sprite* balloon = eng::Scale9Sprite::createWithSpriteFrameName(picture);
    if (!balloon) return;
    balloon->setPosition(at);
    room->addChild(balloon, 10, kTagBalloon);
    const eng::Size b = balloon->getContentSize();
    // Leaves 40 for the margins; the lower bound keeps a very narrow picture from giving a
    // negative width.
    const float width = std::max(0.0f, b.width - 40);
    eng::Label* label = eng::Label::createWithSystemFont(text, HomeKit::kFont, 14, eng::Size(width, 0), eng::TextHAlignment::LEFT);
    label->setTextColor(eng::Color4B::BLACK);
    const float w = label->getContentSize().width;
    // On the right-hand balloons the text ends 10 before the right edge: in a balloon 200 wide, a
    // text 160 wide is centred at 110 and reaches from 30 to 190.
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
    // She keeps quiet while away, and while a visitor or the door menu is in the room, since her
    // line would replace the one balloon they share.
    if (!wife || !wife->isVisible() || room->getChildByTag(kTagVisitor) || room->getChildByTag(kTagDoorMenu)) return;
    // A draw of 0 skips this turn, so she does not speak at every tick.
    if (Util::getRand(0, 2) == 0) return;
    showFukidashi(Util::getWifeTalk(Util::getLevel()), kTagWife);
    // This balloon goes after 3 s; a balloon shown meanwhile by someone else stays.
    if (eng::Node* balloon = room->getChildByTag(kTagBalloon))
        balloon->runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::RemoveSelf::create()));
}

void RoomScene::showMessagePopup(const std::string& text, const eng::Color3B& color) {
    // The overlay is removed before the next line is shown, so the balloon does not appear
    // underneath it. With both queues empty the popup simply closes.
    showOkPopup(text, color, [this](eng::Node* overlay) {
        overlay->removeFromParentAndCleanup(true);
        checkTalkQue();
    });
}

void RoomScene::showOkPopup(const std::string& text, const eng::Color3B& color,
                            const std::function<void(eng::Node* overlay)>& afterOut) {
    // If the panel cannot be built, nothing is shown and afterOut does not run.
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
    // Unlike the room popups this one is a child of the layer, so the window's middle is used
    // without conversion. Depth 18 puts it over the header at 13 and the footer at 12, which a
    // child of the room at depth 0 could not cover.
    ask->setPosition(director->getVisibleOrigin() + eng::Vec2(v.width / 2, v.height / 2));
    addChild(ask, 18, kTagGoldWingAsk);
}
