// RoomScene: visitors at the door, their cash change and the reload after a visit.
#include "home/RoomScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Sprite.h"
#include "core/SaveTransaction.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "core/VisitorData.h"
#include "home/RoomSceneInternal.h"
#include "kit/MessageLayer.h"
#include "kit/Screens.h"

using namespace room_scene;

namespace {

// The prank is also the fallback when no visitor record is left. It shows no guest figure and ends
// the visit without an answer stage.
constexpr int kPrankVisitor = 4;
constexpr int kMaxVisitorDraws = 20;

// A visit, written as one checked step: the lucky visitor spent (when `lucky` was 1 or more), the first
// visitor's tutorial step done, then the cash changed by `change`. False when the save did not take it.
bool storeVisit(int lucky, bool firstVisitor, int cash, int change) {
    SaveTransaction save;
    // One lucky visit is used up whatever the drawn visitor brings, so a count of 3 becomes 2. A
    // count of 0 is left alone and cannot go negative.
    if (lucky >= 1) save.writeKey(keys::kLuckyVisitorCount, lucky - 1);
    if (firstVisitor) save.writeKey(keys::kTutorial16, 1);
    // The sum is taken in 64 bits because two large ints can overflow. For example, 2000000000 +
    // 1000000000 gives 3000000000, which is then capped at 2147483647 before it is written.
    const int64_t sum = static_cast<int64_t>(cash) + change;
    // A negative total (a rate below -100) is ignored by the save: the cash stays as it was.
    if (change != 0 && sum >= 0) save.write("UPDATE user_status SET money=?", {static_cast<int>(std::min<int64_t>(INT_MAX, sum))});
    return save.commit();
}

} // namespace

// =================================================================================================
// Visitors
// =================================================================================================

int RoomScene::visitorCashChange(float rate, int cash, int instalment) {
    // NaN and infinity count as no change, since neither has an int value to convert to.
    if (!std::isfinite(rate) || rate == 0) return 0;
    // The figures as the game has always worked them out: single precision, truncated toward zero.
    const float base = rate > 0 ? static_cast<float>(instalment) : static_cast<float>(cash);
    // A positive rate is a percentage of the instalment, a negative one a percentage of the cash.
    // Rate 20 with an instalment of 15000 gives 3000; rate -10 with cash of 15 gives -1.5, which
    // becomes -1. As a float, cash above 16777216 may already be rounded.
    const double change = static_cast<double>(rate * base / 100.0f);
    // The limits are tested while the value is still a double, because converting an out-of-range
    // double to int is undefined. The lower limit is -INT_MAX, so the result can be negated
    // without overflow.
    if (change >= INT_MAX) return INT_MAX;
    if (change <= -static_cast<double>(INT_MAX)) return -INT_MAX;
    return static_cast<int>(change);
}

void RoomScene::visitorTimer(float) {
    eng::log("call visitor timer");
    const int lucky = Util::getUserDefaultInt(keys::kLuckyVisitorCount);
    const int draw = Util::getRand(0, 2);
    eng::Node* room = background();
    // A draw of 0 ends this attempt unless a lucky visit is waiting, which skips the chance. The
    // other tests keep a second door button from appearing beside an open one or during a visit.
    if ((lucky < 1 && draw == 0) || !room || isVisitorPresent || room->getChildByTag(kTagDoorMenu)) return;
    delFukidashi();

    const int art = artLevel(Util::getLevel());
    const bool street = art == 1;
    eng::MenuItemSprite* door = Util::createFrameButton(street ? "houmon1.png" : "houmon2.png", [this](eng::Ref*) { onVisitorButton(); });
    if (!door) return;
    Util::playSE(street ? "dash.mp3" : "interphone01.mp3");
    const eng::Size d = door->getContentSize();
    const eng::Size B = room->getContentSize();
    // The door's place depends on the room art: at the left edge for art 1, just right of the
    // middle for art 10, and half a door's width in from the left edge for the rest.
    if (art == 1) {
        door->setPosition(d.width / 2, B.height / 2 + 2 * d.height);
    } else if (art == 10) {
        door->setPosition(B.width / 2 + d.width / 2, B.height / 2 + 2 * d.height);
    } else {
        door->setPosition(d.width, B.height / 2 + 2 * d.height);
    }
    eng::Menu* menu = eng::Menu::create({door});
    // With the menu at the room's origin, the door's position is also a position in the room, and
    // the pointer below relies on that.
    menu->setPosition(0, 0);
    room->addChild(menu, 10, kTagDoorMenu);

    // Once the tutorial step is done, an unanswered door button removes itself after five seconds,
    // and a later timer call can bring another. Before that it stays until pressed, with a message
    // and a pointer.
    if (Util::getUserDefaultInt(keys::kTutorial16) != 0) {
        menu->runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::RemoveSelf::create()));
        return;
    }
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    if (MessageLayer* message = MessageLayer::create()) {
        message->setTutorial(keys::kTutorial16);
        // The message starts above the room's top edge and slides down into view.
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

// Settles the whole visit at the press: the visitor is drawn and the cash stored before the guest
// speaks. The outcome is left in visitorMoneyChange, visitorAnswer and roomState for the steps
// that follow.
void RoomScene::onVisitorButton() {
    Util::playSE("infl.mp3");
    delFukidashi();
    if (isVisitorPresent) return;
    // Set before anything else is done, so a second press returns above and cannot store another
    // visit.
    isVisitorPresent = true;
    if (eng::Node* footer = getChildByTag(kTagFooter)) footer->setVisible(false);
    eng::Node* room = background();
    if (room) room->removeChildByTag(kTagDoorMenu);
    // Read before storeVisit, which sets this key to 1.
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
        // Each rejected record is released before the next draw. The first draw was made above, so
        // draws 1 to 19 fetch another and 20 leaves null.
        visitor->release();
        visitor = draws < kMaxVisitorDraws ? Util::getVisitorData(level) : nullptr;
    }
    if (lucky >= 1) eng::log("lucky count %d", lucky - 1);

    int number = kPrankVisitor;
    float rate = 0;
    std::string ask;
    std::string answer;
    // Everything needed later is copied out before the record is released.
    if (visitor) {
        number = visitor->getNo();
        rate = visitor->getRate();
        ask = visitor->getAsk();
        answer = visitor->getAnswer();
        visitor->release();
    }

    // This one reading serves both the percentage and the new total. storeVisit writes the total
    // as an absolute amount, so the cash must not change between the two.
    const int cash = Util::getMoney();
    const int change = visitorCashChange(rate, cash, Util::getReturnMoneyOfMonth(level));
    visitorCashUnsaved = !storeVisit(lucky, firstVisitor, cash, change);
    if (visitorCashUnsaved) eng::log("the visitor's cash change could not be stored");

    if (number != kPrankVisitor && room) {
        const std::string first = format("raihousya%d_1.png", number);
        if (eng::Sprite* guest = Util::createFrameSprite(first)) {
            const eng::Size g = guest->getContentSize();
            // A guest 100 wide is centred at x 60, which leaves a margin of a tenth of its width
            // at the left.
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
    // The prank has no answer stage: its texts are dropped and the state goes straight to
    // VisitorDone.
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

// Waits a quarter of a second, then fades to a newly opened room screen. The wait is an action on
// this layer, so it runs only while the layer does.
void RoomScene::goHome() {
    runAction(eng::Sequence::create(eng::DelayTime::create(0.25f), eng::CallFunc::create([] {
        Screens::replaceWithFade(screen::kRoom, 1.0f);
    })));
}
