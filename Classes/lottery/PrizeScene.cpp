/*
 * Draws the winning number for the earliest day that still waits, settles that day in the save and
 * shows the result board. init loads the day's tickets and starts with a popup or the first wheel;
 * each wheel spins through rotateRoulette and tick until stopRoulette fixes its digit, from the
 * last digit to the first, and then calls for the next wheel or for slidePrizeScene. m_digit_index
 * tells which digit is being drawn, and m_prize_digit collects the result. createPrizeLayer
 * grades, pays and stores before the board slides in. A saved flag marks a draw that was begun but
 * not settled, and on the next visit such a draw skips the wheels.
 */
#include "lottery/PrizeScene.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Director.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"
#include "core/ItemData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/FooterMenuLayer.h"
#include "kit/HeaderMenuLayer.h"
#include "kit/ModalLayer.h"
#include "lottery/KujiParts.h"
#include "kit/ScreenKit.h"
#include "kit/Screens.h"
#include "lottery/KujiRules.h"
#include "lottery/KujiStore.h"

using eng::Label;
using eng::Menu;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The order of the offer, with the item that covers the most digits first: rigWheel favours three
// digits for 303, two for 302 and one for 301.
const int kItems[3] = {303, 302, 301};

} // namespace

// create gives null when init finds no waiting day or cannot set itself up, and the casino scene
// is returned in its place.
eng::Scene* PrizeScene::createScene() {
    PrizeScene* layer = PrizeScene::create();
    if (!layer) {
        eng::log("lottery draw: no day waits for its draw; back to the casino");
        return Screens::createScene(screen::kCasino);
    }
    return Util::createSceneWith(layer, "PrizeScene");
}

PrizeScene* PrizeScene::create() { return eng::createWith(new (std::nothrow) PrizeScene(), &PrizeScene::init); }

PrizeScene::~PrizeScene() = default;

bool PrizeScene::init() {
    // The map is sorted by day, so begin() is the earliest one; later days wait for another visit.
    // An empty ticket list is refused too, since useLotteryItem picks from the list and needs at
    // least one entry.
    const std::map<int, std::vector<int>> waiting = Util::getWaitKuji();
    if (waiting.empty() || waiting.begin()->second.empty()) return false;
    if (!initWithColor(eng::Color4B(255, 255, 255, 255))) return false;
    // Index 3 is the units digit and index 0 the thousands digit, in the same order as the plates
    // from left to right. The draw counts down from 3, and -1 means that all digits are fixed.
    m_digit_index = 3;
    m_use_item_no = 0;
    m_target_kuji_no = 0;
    KujiParts::loadSheet();

    HeaderMenuLayer* header = HeaderMenuLayer::create();
    if (header) addChild(header, 12, kTagHeader);
    Util::setBackgroundMusic("prize.mp3");
    // The navigation bar exists from the start, because the board measures itself against it, but
    // it stays hidden until the board has arrived.
    if (FooterMenuLayer* footer = FooterMenuLayer::addTo(this, 11, kTagFooter)) footer->setVisible(false);

    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    eng::LayerColor* draw = eng::LayerColor::create(eng::Color4B(255, 255, 255, 255), v.width, v.height);
    // Makes the position mean the layer's centre, which slidePrizeScene relies on when it moves
    // the layer out to minus half its width.
    draw->setIgnoreAnchorPointForPosition(false);
    draw->setAnchorPoint(Vec2(0.5f, 0.5f));
    draw->setPosition(o + Vec2(v.width / 2, v.height / 2));
    addChild(draw, 0, kTagDrawLayer);
    Sprite* bg = KujiParts::frameOr("kujibg.png", v);
    bg->setPosition(v.width / 2, v.height / 2);
    draw->addChild(bg, 0, kTagBackground);
    const Size bs = bg->getContentSize();

    Sprite* left = KujiParts::frameOr("kujishikai1.png", Size(100, 150));
    left->setPosition(left->getContentSize().width / 2, bs.height / 2 - 50);
    bg->addChild(left, 1, kTagHostLeft);
    Sprite* right = KujiParts::frameOr("kujishikai2.png", Size(100, 150));
    right->setPosition(bs.width - right->getContentSize().width / 2, bs.height / 2 - 50);
    bg->addChild(right, 1, kTagHostRight);

    // The digit plates, just under the status bar, blinking.
    const float barBottom =
        header ? bg->convertToNodeSpace(header->convertToWorldSpace(Vec2(0, 0))).y : bs.height;
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    // The four centres divide the width into fifths: on a background 320 wide they lie at 64, 128,
    // 192 and 256. The index is part of the tag, so stopRoulette can reach a plate through
    // m_digit_index.
    for (int i = 0; i < 4; ++i) {
        Sprite* plate = KujiParts::frameOr("kujinumber1.png", Size(50, 50));
        plate->setPosition(bs.width * (i + 1) / 5, barBottom - 5 - plate->getContentSize().height / 2);
        bg->addChild(plate, 2, kTagPlate + i);
        eng::SpriteFrame* one = frames->getSpriteFrameByName("kujinumber1.png");
        eng::SpriteFrame* two = frames->getSpriteFrameByName("kujinumber2.png");
        // A plate blinks only if both pictures are in the cache; otherwise it stands still.
        if (one && two) {
            plate->runAction(eng::RepeatForever::create(
                eng::Animate::create(eng::Animation::createWithSpriteFrames({one, two}, 0.5f))));
        }
        // Empty until stopRoulette finds it by its tag 1 and writes the digit.
        Label* digit = KujiParts::label("", 16, KujiParts::kBlack);
        digit->setPosition(plate->getContentSize().width / 2, plate->getContentSize().height / 2);
        plate->addChild(digit, 1, 1);
    }

    // The stop button, its bottom 10 below the hosts' bottom; hidden until a wheel has arrived.
    eng::MenuItemSprite* stop = KujiParts::button("kuji_stop.png", [this](Node*) { stopRoulette(); });
    stop->setTag(1);
    Menu* stopMenu = Menu::create({stop});
    const float hostsBottom = left->getBoundingBox().getMinY();
    stopMenu->setPosition(bs.width / 2, hostsBottom - 10 + stop->getContentSize().height / 2);
    stopMenu->setVisible(false);
    bg->addChild(stopMenu, 5, kTagStopMenu);

    m_kuji_date = waiting.begin()->first;
    m_kuji_list = waiting.begin()->second;

    Sprite* panel = KujiParts::frameOr("kuji_mynumber.png", Size(300, 80));
    const Size ps = panel->getContentSize();
    panel->setPosition(bs.width / 2, hostsBottom - 10 - ps.height / 2);
    bg->addChild(panel, 3, kTagTicketPanel);
    // Two rows of five around the panel's middle: tickets 0 to 4 take the columns -2 to 2 above
    // it, tickets 5 to 9 the same columns below. The index goes into the tag, by which markTickets
    // finds the label again.
    for (size_t i = 0; i < m_kuji_list.size() && i < 10; ++i) {
        Label* ticket = KujiParts::label(KujiParts::format("%04d", m_kuji_list[i]), 16, KujiParts::kRed);
        const int column = static_cast<int>(i) - (i < 5 ? 2 : 7);
        ticket->setPosition(ps.width / 2 + column * ps.width / 6, ps.height / 2 + (i < 5 ? 1 : -1) * ps.height / 4);
        panel->addChild(ticket, 1, kTagSlotLabel + static_cast<int>(i));
    }
    if (m_kuji_list.size() > 10) eng::log("lottery draw: %zu tickets on one day, ten shown", m_kuji_list.size());

    // Every digit gets a random value at once. On the normal way the wheels overwrite all four;
    // after an interrupted draw these values are the winning number.
    for (int& d : m_prize_digit) d = Util::getRand(0, 9);

    // stopRoulette sets this flag at the first stop and settleDay clears it, so 1 means that a
    // draw was left in between. No wheel is offered again then: the warning leads straight to the
    // result.
    if (Util::getUserDefaultInt(keys::kStartRoulette) == 1) {
        showWarning("開獎過程被打斷\n中獎號碼已經被選出。");
    } else if (Util::getUserItemNum(301) >= 1 || Util::getUserItemNum(302) >= 1 || Util::getUserItemNum(303) >= 1) {
        showConfirmItemUse();
    } else {
        showNextRoulette();
    }
    return true;
}

// Gives null once slidePrizeScene has taken the draw layer's tag away, so callers have to check. A
// callback that comes late then ends without touching the layer that is sliding out.
Node* PrizeScene::drawBackground() const {
    Node* draw = getChildByTag(kTagDrawLayer);
    return draw ? draw->getChildByTag(kTagBackground) : nullptr;
}

// Looks the wheel up by tags each time instead of keeping a pointer. The frame that is leaving has
// lost its tag, so this finds the current wheel.
Sprite* PrizeScene::wheel() const {
    Node* bg = drawBackground();
    Node* frame = bg ? bg->getChildByTag(kTagFrame) : nullptr;
    return frame ? frame->getChildByTag<Sprite>(kTagWheel) : nullptr;
}

// ---- The wheels --------------------------------------------------------------------------------------

namespace {

// The ten slot labels of a wheel, slot 0 at the top and the others clockwise.
void labelWheel(Sprite* wheel, const int values[10]) {
    const Size ws = wheel->getContentSize();
    for (int i = 0; i < 10; ++i) {
        // Takes an old label away first, so that labelling the same wheel again does not stack two
        // digits on one slot.
        if (Node* old = wheel->getChildByTag(PrizeScene::kTagSlotLabel + i)) old->removeFromParent();
        Label* label = KujiParts::label(std::to_string(values[i]), 18, KujiParts::kBlack);
        const Size ls = label->getContentSize();
        // Angles for cos and sin grow anticlockwise from the right, so the slots go clockwise by
        // subtracting: slot 0 is at 90 degrees, slot 1 at 54, slot 5 at -90, the bottom. The label
        // is turned by the same 36 degrees per slot, so its head points outwards, and it sits
        // inside the rim by its own size.
        const double theta = (90.0 - 36.0 * i) * kPi / 180.0;
        label->setRotation(36.0f * i);
        label->setPosition(static_cast<float>((ws.width / 2 - ls.width) * std::cos(theta) + ws.width / 2),
                           static_cast<float>((ws.height / 2 - ls.height) * std::sin(theta) + ws.height / 2));
        wheel->addChild(label, 1, PrizeScene::kTagSlotLabel + i);
    }
}

} // namespace

// Brings in the wheel for the digit at m_digit_index and sets it spinning. The old frame leaves to
// the right while the new one enters from the left. The frame and its wheel must be attached
// before rigWheel and startRoulette run, since both reach the wheel by its tag.
void PrizeScene::showNextRoulette() {
    Node* bg = drawBackground();
    if (!bg) return;
    const Size bs = bg->getContentSize();
    if (Node* previous = bg->getChildByTag(kTagFrame)) {
        // Gives the tag free at once, because the old frame lives on for 0.75 seconds and would
        // otherwise be found in place of the new one.
        previous->setTag(-1);
        previous->runAction(eng::Sequence::create(
            eng::MoveTo::create(0.75f, Vec2(bs.width + previous->getContentSize().width, previous->getPositionY())),
            eng::RemoveSelf::create()));
    }
    Sprite* frame = KujiParts::frameOr("kuji_roulette1.png", Size(220, 260));
    const Size fs = frame->getContentSize();
    frame->setPosition(-fs.width, bs.height / 2);
    bg->addChild(frame, 4, kTagFrame);
    Sprite* wheelSprite = KujiParts::frameOr("kuji_roulette2.png", Size(200, 200));
    const Size ws = wheelSprite->getContentSize();
    wheelSprite->setPosition(fs.width / 2, ws.height / 2 + 10);
    frame->addChild(wheelSprite, 1, kTagWheel);
    Sprite* pointer = KujiParts::frameOr("kuji_roulette3.png", Size(20, 30));
    pointer->setPosition(fs.width / 2, wheelSprite->getPositionY() + ws.height / 2);
    frame->addChild(pointer, 3, 2);

    // Back to the plain order, as the previous digit may have left a changed set. rigWheel may
    // alter the values, and only then are they written on the wheel, so that the labels show what
    // stopRoulette will read.
    for (int i = 0; i < 10; ++i) m_roulette_value[i] = i;
    rigWheel();
    labelWheel(wheelSprite, m_roulette_value);

    // Counts the wheels from 1 to 4: index 3, the units digit, gives 1, and index 0 gives 4.
    Label* caption = KujiParts::label(KujiParts::format("第%d位", 4 - m_digit_index), 20, eng::Color3B::WHITE);
    caption->setPosition(fs.width / 2, fs.height - 2.5f * caption->getContentSize().height);
    frame->addChild(caption, 4, 3);

    // The wheel already turns while it slides in, but the stop button appears only once the frame
    // stands in the middle.
    frame->runAction(eng::Sequence::create(eng::MoveTo::create(0.75f, Vec2(bs.width / 2, bs.height / 2)),
                                           eng::CallFunc::create([this]() {
                                               Node* b = drawBackground();
                                               if (Node* stop = b ? b->getChildByTag(kTagStopMenu) : nullptr)
                                                   stop->setVisible(true);
                                           })));
    startRoulette();
}

// Favours the digit that brings the number closer to the chosen ticket, as far as the used item
// reaches. For ticket 4827, item 303 favours 7, then 2, then 8; item 302 stops after the 2 and
// item 301 after the 7. The thousands digit is never favoured.
void PrizeScene::rigWheel() {
    const int t = m_target_kuji_no;
    int favoured = -1;
    if (m_digit_index == 3 && (m_use_item_no == 301 || m_use_item_no == 302 || m_use_item_no == 303))
        favoured = t % 10;
    else if (m_digit_index == 2 && (m_use_item_no == 302 || m_use_item_no == 303))
        favoured = t / 10 % 10;
    else if (m_digit_index == 1 && m_use_item_no == 303)
        favoured = t / 100 % 10;
    // 0 is a digit like the others, so -1 stands for no favour; the wheel then keeps its ten
    // different digits and no second wheel is shown.
    if (favoured < 0) return;
    KujiRules::rigSlots(favoured, [](int a, int b) { return Util::getRand(a, b); }, m_roulette_value);
    setDummyRoulette();
}

// Puts a wheel with the plain digits in the real wheel's place, while the real one waits outside
// to the left and pushes it away later. wheel() still means the real one, so the digit is read
// from that from the start.
void PrizeScene::setDummyRoulette() {
    Sprite* real = wheel();
    if (!real) return;
    Node* frame = real->getParent();
    Sprite* dummy = KujiParts::frameOr("kuji_roulette2.png", real->getContentSize());
    dummy->setPosition(real->getPosition());
    frame->addChild(dummy, real->getLocalZOrder(), kTagDummy);
    const int plain[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    labelWheel(dummy, plain);
    const float width = real->getContentSize().width;
    // The place is kept before the real wheel is moved away, since both later targets are worked
    // out from it. With wheels 200 wide at x = 110, the real one waits at -490 and then stops at
    // -90, where its right edge touches the plain wheel's left edge at 10.
    const Vec2 place = real->getPosition();
    real->setPosition(place - Vec2(3 * width, 0));
    real->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.75f),
        eng::MoveTo::create(0.4f, Vec2(place.x - dummy->getContentSize().width / 2 - width / 2, place.y)),
        eng::CallFunc::create([this]() { swapDummyRoulette(); })));
}

// The last part of the exchange: the real wheel takes the plain one's place in 0.1 seconds, the
// plain one flies off to the upper right, and both hosts look surprised.
void PrizeScene::swapDummyRoulette() {
    Sprite* real = wheel();
    Node* frame = real ? real->getParent() : nullptr;
    Node* dummy = frame ? frame->getChildByTag(kTagDummy) : nullptr;
    if (!dummy) return;
    real->runAction(eng::MoveTo::create(0.1f, dummy->getPosition()));
    const Size ds = dummy->getContentSize();
    // Without its tag the plain wheel is no longer turned by rotateRoulette, and a further call of
    // this method would end at the check above.
    dummy->setTag(-1);
    dummy->runAction(eng::Sequence::create(eng::MoveBy::create(0.5f, Vec2(3 * ds.width, 3 * ds.height)),
                                           eng::RemoveSelf::create()));
    surprise(kTagHostLeft, "kujishikai1_odoroki.png", "kujishikai1.png", true);
    surprise(kTagHostRight, "kujishikai2_odoroki.png", "kujishikai2.png", false);
}

// Changes a host's picture for two seconds and hangs a mark over its head. The mark is mirrored
// for the left host, and each mark sits at the host's outer edge.
void PrizeScene::surprise(int hostTag, const char* surprised, const char* normal, bool left) {
    Node* bg = drawBackground();
    auto* host = bg ? bg->getChildByTag<Sprite>(hostTag) : nullptr;
    if (!host) return;
    Util::replaceSpriteImageFromCache(host, surprised);
    if (Node* old = host->getChildByTag(kTagSurprise)) old->removeFromParent();
    if (Sprite* mark = KujiParts::frame("kuji_odoroki.png")) {
        const Size hs = host->getContentSize();
        const Size ms = mark->getContentSize();
        mark->setFlippedX(left);
        mark->setPosition(left ? ms.width / 2 : hs.width - ms.width / 2, hs.height);
        host->addChild(mark, 1, kTagSurprise);
    }
    // A copy of the name, because the callback runs two seconds later. The host pointer can be
    // captured as it is: the action runs on the host itself and ends with it.
    const std::string back = normal;
    host->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([host, back]() {
        if (Node* mark = host->getChildByTag(kTagSurprise)) mark->removeFromParent();
        Util::replaceSpriteImageFromCache(host, back);
    })));
}

// Starts at a random slot and turns the wheel to match, which sets up the rule for the whole spin:
// after each step, slot m_roulette_counter is under the pointer. With a counter of 4 the wheel
// stands at -144 degrees, and slot 4 is at the top.
void PrizeScene::startRoulette() {
    m_is_stop = false;
    m_roulette_counter = Util::getRand(0, 9);
    if (Sprite* w = wheel()) w->setRotation(-36.0f * m_roulette_counter);
    rotateRoulette();
}

void PrizeScene::rotateRoulette() {
    // A clockwise step of 36 degrees brings the slot before this one to the top, so the counter
    // goes down. It does so before the turn begins: a stop in the middle of a step takes the slot
    // on which the wheel comes to rest when that step ends.
    m_roulette_counter -= 1;
    eng::log("m_roulette_counter = %d", m_roulette_counter);
    Sprite* w = wheel();
    if (!w) return;
    // One step of 0.05 seconds, after which tick asks for the next, so a full turn takes half a
    // second. If the wheel is gone, no step is started and the chain ends.
    w->runAction(eng::Sequence::create(eng::RotateBy::create(0.05f, 36.0f),
                                       eng::CallFunc::create([this]() { tick(); })));
    // The plain wheel turns at the same pace, so both are in motion when they change places.
    if (Node* dummy = w->getParent()->getChildByTag(kTagDummy)) dummy->runAction(eng::RotateBy::create(0.05f, 36.0f));
}

// The link between two steps. After a stop it does not ask for another one, and the wheel stays
// where it is. From slot 0 the counter goes to -1, which is slot 9 here.
void PrizeScene::tick() {
    if (m_is_stop) return;
    if (m_roulette_counter < 0) m_roulette_counter = 9;
    rotateRoulette();
}

void PrizeScene::stopRoulette() {
    Util::playSE("infl.mp3");
    // Saved at the first stop, so that leaving and coming back cannot give another try at the
    // wheels. settleDay sets it back to 0 together with the results.
    Util::setUserDefaultInt(keys::kStartRoulette, 1);
    // Until the next wheel starts, m_is_stop holds off a further press, which would otherwise fix
    // a second digit from the same wheel.
    if (m_is_stop || m_digit_index < 0) return;
    m_is_stop = true;
    Node* bg = drawBackground();
    if (Node* stop = bg ? bg->getChildByTag(kTagStopMenu) : nullptr) stop->setVisible(false);
    // The stop can fall between a step to -1 and the tick that wraps it, so the same wrap is
    // needed here before the counter serves as an index.
    if (m_roulette_counter < 0) m_roulette_counter = 9;
    const int digit = m_roulette_value[m_roulette_counter];
    m_prize_digit[m_digit_index] = digit;
    if (Node* plate = bg ? bg->getChildByTag(kTagPlate + m_digit_index) : nullptr) {
        if (auto* label = plate->getChildByTag<Label>(1)) label->setString(std::to_string(digit));
    }
    // Moves on before markTickets runs, as that method works out the number of fixed digits from
    // the index: after the first stop it is 2, which makes one fixed digit.
    m_digit_index -= 1;
    markTickets();
    // The pause shows the digit and also lets the last step and its tick run out. startRoulette
    // clears m_is_stop, and a tick still pending at that moment would spin the wheel in a second
    // chain.
    runAction(eng::Sequence::create(eng::DelayTime::create(1.25f), eng::CallFunc::create([this]() {
        if (m_digit_index < 0)
            slidePrizeScene();
        else
            showNextRoulette();
    })));
}

// Turns the tickets black that no longer match the digits drawn so far. With 2 and 7 fixed as the
// last two, the modulus is 100: ticket 4827 stays red and 4817 goes black. A black ticket needs no
// way back, since every longer ending contains the shorter one.
void PrizeScene::markTickets() {
    Node* bg = drawBackground();
    Node* panel = bg ? bg->getChildByTag(kTagTicketPanel) : nullptr;
    if (!panel) return;
    const int fixed = 3 - m_digit_index;
    int modulus = 1;
    for (int i = 0; i < fixed; ++i) modulus *= 10;
    // The digits not yet drawn still hold their random start values here; the modulus cuts them
    // off.
    const int number = 1000 * m_prize_digit[0] + 100 * m_prize_digit[1] + 10 * m_prize_digit[2] + m_prize_digit[3];
    for (size_t i = 0; i < m_kuji_list.size() && i < 10; ++i) {
        if (m_kuji_list[i] % modulus == number % modulus) continue;
        if (auto* label = panel->getChildByTag<Label>(kTagSlotLabel + static_cast<int>(i)))
            label->setTextColor(eng::Color4B(0, 0, 0, 255));
    }
}

// ---- Popups --------------------------------------------------------------------------------------------

void PrizeScene::closePopup(const std::function<void()>& after) {
    // Slides the popup's panel out at the top, removes the overlay and then runs the given step,
    // so that the next stage begins on a free screen.
    Node* overlay = getChildByTag(kTagOverlay);
    Node* panel = overlay ? overlay->getChildByTag(kTagPanel) : nullptr;
    if (!panel) return;
    const Vec2 out(panel->getPositionX(), overlay->getContentSize().height + panel->getContentSize().height);
    // The tag goes first: a second call during the slide finds no overlay and returns, so the step
    // runs once.
    overlay->setTag(-1);
    // Ends a slide-in that may still be running, which would pull the panel the other way.
    panel->stopAllActions();
    panel->runAction(eng::Sequence::create(ScreenKit::backSlide(out),
                                           eng::CallFunc::create([overlay, after]() {
                                               overlay->removeFromParentAndCleanup(true);
                                               if (after) after();
                                           })));
}

void PrizeScene::showWarning(const std::string& text) {
    ModalLayer* overlay = ModalLayer::create();
    // Without a popup the result follows at once, so the interrupted day is still settled.
    if (!overlay) {
        slidePrizeScene();
        return;
    }
    addChild(overlay, 13, kTagOverlay);
    const Size v = KujiParts::visibleSize();
    const Size os = overlay->getContentSize();
    const Size ps = KujiParts::frameSize("ending_pop.png", Size(280, 200));
    Node* panel = KujiParts::nineSlice("ending_pop.png", ps);
    panel->setPosition(os.width / 2, v.height + ps.height);
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(ScreenKit::backSlide(Vec2(os.width / 2, os.height / 2)));

    if (Sprite* host = KujiParts::frame("kujishikai1_2.png")) {
        host->setScale(0.8f);
        const Size hs = host->getContentSize() * 0.8f;
        host->setPosition(ps.width - hs.width / 2, 2 + hs.height / 2);
        panel->addChild(host, 1);
    }
    // A fixed width with height 0 lets the text wrap and grow downwards. Its height is read only
    // afterwards, to put the top edge 10 points below the panel's.
    Label* message = Label::createWithSystemFont(text, ScreenKit::kFont, 16, Size(ps.width - 20, 0), eng::TextHAlignment::LEFT);
    message->setTextColor(eng::Color4B(0, 0, 0, 255));
    message->setPosition(ps.width / 2, ps.height - 10 - message->getContentSize().height / 2);
    panel->addChild(message, 2);

    Menu* buttons = KujiParts::popupButtons({{"button1.png", [this](Node*) {
                                                 Util::playSE("infl.mp3");
                                                 closePopup([this]() { slidePrizeScene(); });
                                             }}});
    buttons->getChildren()[0]->setTag(1);
    buttons->setPosition(ps.width / 2, KujiParts::frameSize("button4.png", Size(100, 40)).height);
    panel->addChild(buttons, 3, kTagPopupButtons);
}

// Offers the first owned item of kItems, one item per draw. Whatever prevents the offer, be it no
// item, no record or no popup, leads on to the first wheel, so the draw never stalls here.
void PrizeScene::showConfirmItemUse() {
    int item = 0;
    for (int candidate : kItems) {
        if (Util::getUserItemNum(candidate) >= 1) {
            item = candidate;
            break;
        }
    }
    if (item == 0) {
        showNextRoulette();
        return;
    }
    ItemData* data = Util::getItemData(item);
    if (!data) {
        eng::log("lottery draw: item %d has no record; no offer", item);
        showNextRoulette();
        return;
    }
    // Name and text are copied out before the record is released, because the popup uses them
    // after that.
    const std::string name = data->getName();
    const std::string detail = data->getDetail();
    data->release();
    const int owned = Util::getUserItemNum(item);

    ModalLayer* overlay = ModalLayer::create();
    if (!overlay) {
        showNextRoulette();
        return;
    }
    const Size v = KujiParts::visibleSize();
    overlay->setPosition(KujiParts::visibleOrigin() + Vec2(v.width / 2, v.height / 2));
    addChild(overlay, 13, kTagOverlay);
    const Size os = overlay->getContentSize();
    const Size picture = KujiParts::frameSize("popup.png", Size(280, 240));
    // Wider than the picture, but at least 5 points inside the screen on each side: a picture 280
    // wide asks for 420 and gets 310 on a screen 320 wide.
    const Size ps(std::min(picture.width * 1.5f, v.width - 10), picture.height * 1.4f);
    Node* panel = KujiParts::nineSlice("popup.png", ps);
    panel->setPosition(os.width / 2, os.height + ps.height);
    overlay->addChild(panel, 1, kTagPanel);
    panel->runAction(ScreenKit::backSlide(Vec2(os.width / 2, os.height / 2)));

    Label* nameLabel = KujiParts::label(name, 18, KujiParts::kBlue);
    const float nameH = nameLabel->getContentSize().height;
    nameLabel->setPosition(ps.width / 2, ps.height - nameH - 10);
    panel->addChild(nameLabel, 1);
    float below = nameLabel->getBoundingBox().getMinY() - 8;   // the next element's top
    // The picture and the count beside it are optional. If the picture is missing, below keeps its
    // value and the description moves up under the name.
    if (Sprite* icon = KujiParts::frame(KujiParts::format("item%02d.png", item))) {
        const Size is = icon->getContentSize();
        icon->setPosition(ps.width / 2, below - is.height / 2);
        panel->addChild(icon, 1);
        Label* times = KujiParts::label("x", 16, KujiParts::kBlack);
        times->setPosition(icon->getBoundingBox().getMaxX() + times->getContentSize().width / 2,
                           icon->getBoundingBox().getMinY() + times->getContentSize().height / 2);
        panel->addChild(times, 1);
        Label* count = KujiParts::label(Util::formatNumber(owned), 18, KujiParts::kBlack);
        count->setPosition(times->getBoundingBox().getMaxX() + count->getContentSize().width / 2,
                           times->getPositionY());
        panel->addChild(count, 1);
        below = icon->getBoundingBox().getMinY() - 5;
    }
    Label* detailLabel = KujiParts::label(detail, 16, KujiParts::kBlack);
    detailLabel->setPosition(ps.width / 2, below - detailLabel->getContentSize().height / 2);
    panel->addChild(detailLabel, 1);
    Label* ask = KujiParts::label("要使用嗎？", 16, KujiParts::kBlue);
    ask->setPosition(ps.width / 2, detailLabel->getBoundingBox().getMinY() - ask->getContentSize().height - 10);
    panel->addChild(ask, 1);

    Menu* buttons = KujiParts::popupButtons({{"button1.png", [this, item](Node*) { useLotteryItem(item); }},
                                             {"button2.png", [this](Node*) { declineLotteryItem(); }}});
    buttons->getChildren()[0]->setTag(1);
    buttons->getChildren()[1]->setTag(2);
    buttons->alignItemsHorizontallyWithPadding(20);
    buttons->setPosition(ps.width / 2, KujiParts::frameSize("button4.png", Size(100, 40)).height);
    panel->addChild(buttons, 2, kTagPopupButtons);
    eng::log("itemNo:%d   %s => %d個", item, name.c_str(), owned);
}

void PrizeScene::useLotteryItem(int item) {
    Util::playSE("infl.mp3");
    Util::setUserItem(item, std::max(0, Util::getUserItemNum(item) - 1));
    m_use_item_no = item;
    // Picks one of the day's tickets, each entry with the same chance, and rigWheel steers towards
    // it. Item and ticket must both be set before the first wheel is built.
    m_target_kuji_no = m_kuji_list[Util::getRand(0, static_cast<int>(m_kuji_list.size()) - 1)];
    closePopup([this]() { showNextRoulette(); });
}

// m_use_item_no stays 0, so rigWheel leaves all four wheels plain.
void PrizeScene::declineLotteryItem() {
    Util::playSE("infl.mp3");
    closePopup([this]() { showNextRoulette(); });
}

// ---- Settling and the result board ---------------------------------------------------------------------

void PrizeScene::checkPrize() {
    // Needs m_prize_no to be set already. m_best keeps one entry per ticket in the order of
    // m_kuji_list, because settleDay pairs the two lists by index.
    const KujiRules::Grade grade = KujiRules::grade(m_prize_no, m_kuji_list);
    m_prize_count.assign(grade.counts, grade.counts + 4);
    m_best = grade.best;
}

// Moves the draw out to the left and the board in from the right. The day is settled while the
// board is being built, so the result is in the save before the player sees it.
void PrizeScene::slidePrizeScene() {
    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    if (Node* draw = getChildByTag(kTagDrawLayer)) {
        draw->setTag(-1);
        // Stops a movement of the layer itself, so that nothing competes with the slide.
        draw->stopAllActions();
        draw->runAction(eng::Sequence::create(
            eng::MoveTo::create(0.5f, Vec2(-draw->getContentSize().width / 2, draw->getPositionY())),
            eng::RemoveSelf::create()));
    }
    eng::LayerColor* board = createPrizeLayer();
    addChild(board, 1, kTagBoard);
    board->runAction(eng::Sequence::create(eng::MoveTo::create(0.5f, o + Vec2(v.width / 2, v.height / 2)),
                                           eng::CallFunc::create([this]() {
                                               if (Node* footer = getChildByTag(kTagFooter)) footer->setVisible(true);
                                           })));
}

// Grades the tickets, pays and stores the day, then builds the board one screen width to the
// right. It adds the prize to the current cash, so it must run once per draw.
eng::LayerColor* PrizeScene::createPrizeLayer() {
    // Joins the digits with the thousands first: 4, 8, 2, 7 give 4827. Drawn digits and the random
    // ones of an interrupted draw are treated alike.
    m_prize_no = 1000 * m_prize_digit[0] + 100 * m_prize_digit[1] + 10 * m_prize_digit[2] + m_prize_digit[3];
    checkPrize();

    const Size v = KujiParts::visibleSize();
    const Vec2 o = KujiParts::visibleOrigin();
    eng::LayerColor* board = eng::LayerColor::create(eng::Color4B(255, 255, 255, 0), v.width, v.height);
    board->setIgnoreAnchorPointForPosition(false);
    board->setAnchorPoint(Vec2(0.5f, 0.5f));
    board->setPosition(o + Vec2(v.width + v.width / 2, v.height / 2));
    const float w = v.width, h = v.height;

    KujiRules::Grade grade;
    for (int t = 0; t < 4; ++t) grade.counts[t] = m_prize_count[t];
    // Kept in 64 bits, as many first prizes could pass the range of an int. addCapped brings the
    // cash back into range, and the sum on the board is limited separately.
    const int64_t total = KujiRules::total(grade);
    const int oldCash = Util::getMoney();
    const int newCash = KujiRules::addCapped(oldCash, total);
    const bool stored = KujiStore::settleDay(m_kuji_date, m_kuji_list, m_best, newCash);
    if (!stored) eng::log("lottery draw: the result of %d could not be stored; the day still waits", m_kuji_date);
    eng::log("prize %lld  money %d => %d", static_cast<long long>(total), oldCash, newCash);

    if (Sprite* picture = KujiParts::frame("kuji_happyou.png")) {
        picture->setPosition(w / 2, h / 2);
        board->addChild(picture, -1);
    }
    // Where the placements below would overlap (both frames under the status bar), the board fits
    // itself: the return button stays below the status bar, the date and the prize table come down until
    // the table clears the button, the date moves right of the button, the table closes up where the
    // ticket panel would not fit under it, and the ticket panel comes down until it clears the table and
    // up until its total clears the navigation bar.
    eng::MenuItemSprite* back = KujiParts::button("button_return.png", [this](Node* item) { onBoardReturn(item); });
    back->setTag(1);
    Menu* backMenu = Menu::create({back});
    const Size b = back->getContentSize();
    float backY = h / 2 + h / 4 + 1.5f * b.height;
    if (Node* header = getChildByTag(kTagHeader)) {
        const float barBottom = header->convertToWorldSpace(Vec2(0, 0)).y - o.y;   // in the board's space
        // The lower of the two places wins. With h = 480, a button 40 high and the bar's bottom at
        // 430, the usual 420 gives way to 405.
        backY = std::min(backY, barBottom - 5 - b.height / 2);
    }
    backMenu->setPosition(b.width / 2 + 10, backY);
    board->addChild(backMenu, 3, kTagBoardReturn);

    Label* date = KujiParts::label(
        KujiParts::format("%d年%d月%d日出售的彩卷", m_kuji_date / 10000, m_kuji_date / 100 % 100, m_kuji_date % 100), 14,
        KujiParts::kBlack);
    const float dh = date->getContentSize().height;
    float dateY = h / 2 + h / 4 + dh + 25;
    const float tableTop = dateY - dh / 2 - 10;   // the first prize line's top edge
    // Moves the date down by just the amount by which the table would reach into the button. With
    // the button at 405 and a date 16 high, the table would begin at 383 but has to stay under
    // 382, so the date goes from 401 to 400.
    dateY -= std::max(0.0f, tableTop - (backY - b.height / 2 - 3));
    // Centred slightly right of the middle, unless a long date would then come closer than 5
    // points to the button's right edge.
    date->setPosition(std::max(w / 2 + 10, b.width + 10 + 5 + date->getContentSize().width / 2), dateY);
    board->addChild(date, 1, kTagBoardDate);

    static const char* const kTierText[4] = {"1等獎(%s)", "2等獎(%s)", "3等獎(%s)", "4等獎(%s)"};
    static const char* const kPrizeText[4] = {"250萬元", "5萬元", "2500元", "100元"};
    static const char* const kNotes[4] = {"", "(後3位)", "(後2位)", "(後1位)"};
    static const float kNoteSize[4] = {0, 9, 13, 13};
    // Each tier compares one digit less, and the padding keeps leading zeros: 4027 is shown as
    // 4027, 027, 27 and 7.
    static const char* const kDigits[4] = {"%04d", "%03d", "%02d", "%d"};
    static const int kModulus[4] = {10000, 1000, 100, 10};
    Label* tiers[4] = {};
    Label* notes[4] = {};
    Label* digitLabels[4] = {};
    Label* counts[4] = {};
    for (int t = 0; t < 4; ++t) {
        const float size = t == 0 ? 15 : 13;
        char text[64];
        std::snprintf(text, sizeof text, kTierText[t], kPrizeText[t]);
        tiers[t] = KujiParts::label(text, size, KujiParts::kBlack);
        board->addChild(tiers[t], 1, kTagTierLabel + t + 1);
        digitLabels[t] = KujiParts::label(KujiParts::format(kDigits[t], m_prize_no % kModulus[t]), size, KujiParts::kBlack);
        board->addChild(digitLabels[t], 1, kTagTierDigits + t + 1);
        counts[t] = KujiParts::label(KujiParts::format("%d張", m_prize_count[t]), size, KujiParts::kRed);
        board->addChild(counts[t], 1, kTagTierCount + t + 1);
        // The first tier has no note, so notes[0] stays null and layTable skips it.
        if (t > 0) {
            notes[t] = KujiParts::label(kNotes[t], kNoteSize[t], KujiParts::kBlack);
            board->addChild(notes[t], 1, kTagTierNote + t + 1);
        }
    }
    // The prize table under the date; returns its bottom. Closed up, each tier line follows 5 points
    // below the line above and each note hangs 2 points under its tier (for screens too short for the
    // table's usual spacing and the ticket panel below it).
    auto layTable = [&](bool closedUp) {
        float lineBottom = date->getBoundingBox().getMinY();
        for (int t = 0; t < 4; ++t) {
            const float th = tiers[t]->getContentSize().height;
            const float y = t == 0 ? lineBottom - 10 - th / 2 : lineBottom - 5 - (closedUp ? th / 2 : th);
            tiers[t]->setPosition(120, y);
            digitLabels[t]->setPosition(w / 2 + 5 + w / 5 - digitLabels[t]->getContentSize().width / 2, y);
            counts[t]->setPosition(w - counts[t]->getContentSize().width - 40, y);
            lineBottom = y - th / 2;
            if (notes[t]) {
                const float nh = notes[t]->getContentSize().height;
                notes[t]->setPosition(120, lineBottom - (closedUp ? 2 + nh / 2 : nh));
                lineBottom = notes[t]->getBoundingBox().getMinY();
            }
        }
        return lineBottom;
    };
    // The usual spacing is tried first. Each run sets every position anew, so a second run simply
    // replaces the first.
    float lineBottom = layTable(false);

    const int shown = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    // A result that could not be stored pays nothing: the board says so instead of a sum.
    Label* totalLabel = KujiParts::label(stored ? "中獎金額 : " + Util::formatNumber(shown) + "元" : "結果未能保存",
                                         20, KujiParts::kRed);
    Label* title = KujiParts::label("你的獎卷號碼", 18, KujiParts::kBlack);
    std::vector<Label*> tickets;
    for (size_t i = 0; i < m_kuji_list.size() && i < 10; ++i)
        tickets.push_back(KujiParts::label(KujiParts::format("%04d", m_kuji_list[i]), 16, KujiParts::kBlack));
    // A label made only to measure the height of a ticket row, which the panel's size depends on.
    const float lh = KujiParts::label("0000", 16, KujiParts::kBlack)->getContentSize().height;

    // The ticket panel: 1.5 times its picture's height, but tall enough that the title at its top and the
    // total at its bottom stay clear of the two rows of tickets around its middle; its centre h/5 below
    // the middle.
    const Size pictureSize = KujiParts::frameSize("menuuebg.png", Size(320, 60));
    const float tallest = std::max(title->getContentSize().height, totalLabel->getContentSize().height);
    // The ticket rows reach 1.5 lines from the middle; beyond them come a gap of 4, the title or
    // total, and 10 points of margin. With a line of 18 and a tallest text of 22 this makes 126,
    // more than the 90 from a picture 60 high.
    const Size ps(w - 20, std::max(1.5f * pictureSize.height, 2 * (14 + tallest + 1.5f * lh)));
    float lowest = -ps.height;   // the panel's lowest centre: its total clear of the navigation bar
    if (Node* footer = getChildByTag(kTagFooter)) {
        const float barTop = footer->getBoundingBox().getMaxY() - o.y;   // in the board's space once it arrives
        // The total's bottom edge is 10 points above the panel's and has to stay 3 above the bar.
        // With the bar's top at 50 and a panel 126 high, the centre may go down to 106: the panel
        // ends at 43 and the total at 53.
        lowest = barTop + 3 - 10 + ps.height / 2;
    }
    if (lineBottom - 3 - ps.height / 2 < lowest) lineBottom = layTable(true);
    // The bar has the last word: the panel goes down to clear the table, but never below lowest.
    // With h = 480 and the table ending at 200, the usual 144 becomes 134, which is still above
    // 106.
    const float panelY = std::max(std::min(h / 2 - h / 5, lineBottom - 3 - ps.height / 2), lowest);
    Node* panel = KujiParts::nineSlice("menuuebg.png", ps);
    panel->setOpacity(150);
    panel->setPosition(pictureSize.width / 2, panelY);
    board->addChild(panel, 1, kTagBoardPanel);
    title->setPosition(ps.width / 2, ps.height - 10 - title->getContentSize().height / 2);
    panel->addChild(title, 1);
    for (size_t i = 0; i < tickets.size(); ++i) {
        const int column = static_cast<int>(i) - (i < 5 ? 2 : 7);
        tickets[i]->setPosition(ps.width / 2 + column * ps.width / 6, ps.height / 2 + (i < 5 ? lh : -lh));
        panel->addChild(tickets[i], 1, kTagSlotLabel + static_cast<int>(i));
    }
    // The total belongs to the board and not to the panel, so its place is taken from the panel's
    // box in the board's space, and it uses the panel's own x.
    totalLabel->setPosition(pictureSize.width / 2,
                            panel->getBoundingBox().getMinY() + totalLabel->getContentSize().height / 2 + 10);
    board->addChild(totalLabel, 2, kTagBoardTotal);
    return board;
}

void PrizeScene::onBoardReturn(Node* button) {
    Util::playSE("infl.mp3");
    // The overlay's tag serves as a lock: once a press has put the clear layer up, further presses
    // end here and the scene is changed once.
    if (getChildByTag(kTagOverlay)) return;
    if (ModalLayer* blocker = ModalLayer::create()) {
        blocker->setBackgroundOpacity(0);
        addChild(blocker, 999, kTagOverlay);
    }
    // The change of scene waits until the button's own movement is over.
    button->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([]() {
        Screens::replaceWithFade(screen::kCasino, 2.5f);
    })));
}
