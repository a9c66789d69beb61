// KeibaRaceScene: the first straight, the last corner, and the last straight with its gauge.
#include "casino/KeibaRaceScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Audio.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "UserDefault.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaRaceSceneInternal.h"
#include "core/HorseData.h"
#include "core/Util.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"

using eng::Label;
using eng::Menu;
using eng::MenuItemSprite;
using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;
using namespace keiba_race;

namespace {

// Measures a picture without showing it. A missing picture gives a zero size, so layouts that use
// it still work out.
Size frameSize(const std::string& name) {
    Sprite* probe = picture(name);
    return probe ? probe->getContentSize() : Size();
}

} // namespace

// ---- first straight and last corner ----------------------------------------------------------------

namespace {

// Ten pieces of a frame in a row from x0, each moving to `toX` in (i + 1) x unit seconds, then removed.
void addScrollingRow(Node* bg, const std::string& frame, float x0, float step, float y, int z, float toX, float unit) {
    // The sign of step lays the row out to the left (-1) or the right (1) of x0, and a negative
    // toX sends it off the left edge. With x0 160, step -1 and pieces 100 wide, piece 3 starts at
    // -140 and takes 4 units to reach its target.
    for (int i = 0; i < 10; ++i) {
        Sprite* piece = Util::createFrameSprite(frame);
        // All ten pieces use the same frame, so if it is missing the whole row is given up.
        if (!piece) return;
        const float w = piece->getContentSize().width;
        piece->setPosition(x0 + step * i * w, y);
        bg->addChild(piece, z);
        // Half a width is added beyond the edge so that a piece is out of sight before RemoveSelf
        // takes it away.
        const float target = toX >= 0 ? toX + w / 2 : -w / 2;
        piece->runAction(eng::Sequence::create(eng::MoveTo::create((i + 1) * unit, Vec2(target, y)), eng::RemoveSelf::create()));
    }
}

} // namespace

// Builds the first straight with scenery running to the right, puts the eight horses on shuffled
// spots and moves on to the last corner after five seconds.
void KeibaRaceScene::showFirstStraight() {
    racePhase = 3;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(3));
    const float W = bg->getContentSize().width;
    const float H = bg->getContentSize().height;

    const Size tree = frameSize("keibabg1_03.png");
    // The unit of 6 seconds against 1 second for the fence bars makes the trees pass more slowly,
    // so they look farther away.
    addScrollingRow(bg, "keibabg1_03.png", W / 2, -1, H / 2 + tree.height + 50, 3, W, 6.0f);
    // The bars take their height from the fence. Without the fence picture they run along the
    // middle. With H 480 and a fence 20 high, the back fence stands at 240 + 40 - 5 = 275.
    float backY = H / 2;
    if (Sprite* fence = Util::createFrameSprite("sakuushiro2.png")) {
        backY = H / 2 + 2 * fence->getContentSize().height - 5;
        fence->setPosition(W / 2, backY);
        bg->addChild(fence, 5);
    }
    addScrollingRow(bg, "sakuushiro1.png", W / 2, -1, backY, 4, W, 1.0f);
    float frontY = H / 2;
    // Stays 0 when the front fence is missing, so the lowest lane below can still be worked out.
    float frontH = 0;
    if (Sprite* fence = Util::createFrameSprite("sakutemae2.png")) {
        frontH = fence->getContentSize().height;
        frontY = H / 2 - 2 * frontH - 3;
        fence->setPosition(W / 2, frontY);
        bg->addChild(fence, 21);
    }
    addScrollingRow(bg, "sakutemae1.png", W / 2, -1, frontY, 20, W, 1.0f);

    const Size horse = frameSize("keibauma1_1.png");
    const float hw = horse.width;
    // Ordered from the farthest lane to the nearest. The drawing depth below relies on this order.
    const float lanes[3] = {H / 2 + horse.height / 2, H / 2, frontY + frontH / 2 + 20};
    // Three trailing horses near the left edge, five leaders just right of the centre, spread over
    // the three lanes so that no two of a group share one.
    const int laneOf[8] = {0, 1, 2, 0, 1, 2, 1, 0};
    // Each x belongs to the entry of laneOf with the same index, so the two arrays must be changed
    // together.
    const float xs[8] = {40 + hw / 2,      40 + hw,          40 + 1.5f * hw,   W / 2 + hw + 9,
                         W / 2 + hw + 12, W / 2 + hw + 25, W / 2 + hw + 18, W / 2 + hw + 21};
    std::vector<Vec2> points;
    for (int k = 0; k < 8; ++k) points.emplace_back(xs[k], lanes[laneOf[k]]);
    std::random_device device;
    std::mt19937 generator(device());
    // Only the spots are shuffled. Who stands where on this straight is chance and says nothing
    // about finishOrder.
    std::shuffle(points.begin(), points.end(), generator);

    // Horses go by post number here, and the tag kTagHorse + n lets a horse be found by that
    // number. A horse without a picture is left out and the others still appear.
    for (int n = 1; n <= 8; ++n) {
        const std::string frame = withInt("keibauma1_%d.png", n);
        Sprite* sprite = Util::createFrameSprite(frame);
        if (!sprite) continue;
        if (n == selectedWaku) addPlayerArrow(sprite, 0.5f);
        const Vec2 point = points[n - 1];
        sprite->setPosition(point);
        int depth = 7;
        // Gives depths 7 to 9, in front of the back fence at 5 and behind the front bars at 20.
        // The exact float comparison works because each point's y was copied unchanged from lanes.
        for (int lane = 0; lane < 3; ++lane) {
            if (lanes[lane] == point.y) depth += lane;
        }
        bg->addChild(sprite, depth, kTagHorse + n);
        addGallop(sprite, frame, withInt("keibauma2_%d.png", n));
    }
    // The timer runs on the scene, so clearing the background's children does not stop it.
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this]() { showLastCorner(false); })));
    jikkyo("第二梯隊正在尋找機會。");
}

// Shows the corner for five seconds and then starts the last straight. With stay set, the timer
// still fires but does nothing, and the corner remains.
void KeibaRaceScene::showLastCorner(bool stay) {
    racePhase = 4;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(4));
    const float W = bg->getContentSize().width;
    const float H = bg->getContentSize().height;

    const Size tree = frameSize("keibabg2_03.png");
    // Step 1 and a negative toX turn the row round: the trees start to the right of the middle and
    // leave on the left, against the direction of the first straight.
    addScrollingRow(bg, "keibabg2_03.png", W / 2, 1, H / 2 + tree.height + 70, 3, -1, 6.0f);
    // Builds one curved fence from three numbered frames. At 0.1 seconds a frame the loop repeats
    // every 0.3 seconds, which makes the fence seem to turn. The outer fence stands high in the
    // centre and the inner one at the left edge.
    auto curve = [&](const char* pattern, bool outer) {
        const std::string first = withInt(pattern, 1);
        Sprite* fence = Util::createFrameSprite(first);
        if (!fence) return;
        const Size s = fence->getContentSize();
        fence->setPosition(outer ? Vec2(W / 2, H / 2 + 2 * s.height + 20) : Vec2(s.width / 2, H / 2));
        bg->addChild(fence, 5);
        eng::Animation* animation = eng::Animation::create();
        for (int i = 1; i <= 3; ++i) animation->addSpriteFrameWithName(withInt(pattern, i));
        animation->setDelayPerUnit(0.1f);
        animation->setRestoreOriginalFrame(true);
        // The null test keeps a failed animation from being wrapped in RepeatForever; the fence
        // then simply stands still.
        if (eng::Animate* turn = eng::Animate::create(animation)) fence->runAction(eng::RepeatForever::create(turn));
    };
    curve("sakucurve2_%d.png", true);
    curve("sakucurve1_%d.png", false);

    const Size horse = frameSize("keibauma3_1.png");
    const float hw = horse.width;
    const float hh = horse.height;
    // Spots are fixed by post number here, with no shuffle: horse n stands on points[n - 1].
    const Vec2 points[8] = {{W / 2 - hw / 2, H / 2 + hh / 2},      {W / 2, H / 2 + hh / 2 - 10},
                            {W / 2 + 10, H / 2 + hh / 2 - 20},     {W / 2 + hw / 2, H / 2 + hh / 2 - 30},
                            {W / 2 - hw / 2, H / 2 + 30},           {W / 2, H / 2},
                            {W / 2 + hw / 2, H / 2 - 10},           {W / 2 - 30, H / 2 - hh / 2}};
    for (int n = 1; n <= 8; ++n) {
        const std::string frame = withInt("keibauma3_%d.png", n);
        Sprite* sprite = Util::createFrameSprite(frame);
        if (!sprite) continue;
        sprite->setPosition(points[n - 1]);
        int depth = 7;
        // Later points are drawn further forward and larger. Where no two points share a height,
        // horse 1 gets depth 7 and scale 4/6, horse 5 gets depth 11 and scale 5/6, and horse 8
        // gets depth 14 and scale 8/6.
        for (int k = 0; k < 8; ++k) {
            if (points[k].y == points[n - 1].y) {
                depth += k;
                sprite->setScale(std::max(k + 1, 4) / 6.0f);
            }
        }
        bg->addChild(sprite, depth, kTagHorse + n);
        addGallop(sprite, frame, withInt("keibauma4_%d.png", n));
    }
    // stay is captured by value, because the callback runs long after this method has returned.
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this, stay]() {
        if (!stay) showLastStraight();
    })));
    jikkyo("最後的彎道！\n有沒有機會在此超越！？");
    // The player's horse is found again by its tag. If its picture was missing the cast gives null
    // and no arrow is added.
    if (auto* mine = dynamic_cast<Sprite*>(bg->getChildByTag(kTagHorse + selectedWaku))) addPlayerArrow(mine, 1.0f);
}

// ---- last straight and gauge -----------------------------------------------------------------------

float KeibaRaceScene::zoneFactor(int item) {
    // Multiplies the widths of the coloured gauge zones. At level 6 the green, yellow and red
    // zones are 20, 15 and 10 wide; item 103 makes them 40, 30 and 20.
    switch (item) {
        case 103: return 2.0f;
        case 102: return 1.5f;
        case 101: return 1.3f;
        default: return 1.0f;
    }
}

// Time for the marker to cross the gauge once in one direction. There and back takes 1.4 seconds,
// 1.2 in race 2 and 1.0 in race 3, so the later races leave less time to aim.
float KeibaRaceScene::markerLegSeconds(int race) { return race == 2 ? 0.6f : race == 3 ? 0.5f : 0.7f; }

namespace {

// Moves a scenery piece left off the background at a constant speed; on arrival the piece removes
// itself and `again` adds the next piece under the same tag. Both happen in one step: a sequence
// whose node has removed itself runs no further part, so a step after the removal would never come.
void scrollLeft(Node* piece, float speed, const std::function<void()>& again) {
    const float w = piece->getContentSize().width;
    // The way to go is the piece's x plus half its width, which ends just off the left edge. A
    // piece 100 wide at x 370 has 420 points to go and takes 2.1 seconds at speed 200.
    const float distance = std::fabs(piece->getPositionX() + w / 2);
    piece->runAction(eng::Sequence::create(eng::MoveTo::create(distance / speed, Vec2(-w / 2, piece->getPositionY())),
                                           eng::CallFuncN::create([again](Node* arrived) {
                                               arrived->removeFromParentAndCleanup(true);
                                               again();
                                           })));
}

} // namespace

// Adds the next tree just beyond the right edge and hands itself to scrollLeft as the follow-up,
// so each tree brings on the next. The chain ends when the background's children are cleared with
// cleanup, because the move that would call it is stopped.
void KeibaRaceScene::showLastStraightWood(int tag) {
    Node* bg = background();
    if (!bg) return;
    Sprite* tree = Util::createFrameSprite("keibabg1_03.png");
    if (!tree) return;
    const Size s = tree->getContentSize();
    const Size b = bg->getContentSize();
    tree->setPosition(b.width + s.width / 2, b.height / 2 + s.height + 30);
    bg->addChild(tree, 3, tag);
    scrollLeft(tree, 200, [this, tag]() { showLastStraightWood(tag); });
}

void KeibaRaceScene::showLastStraightFenceBar(bool back, int tag) {
    Node* bg = background();
    Node* fence = bg ? bg->getChildByTag(back ? kTagBackFence : kTagFrontFence) : nullptr;
    // The new bar takes its height from the standing fence. Without that fence there is nothing to
    // line up with, and the chain of bars ends.
    if (!fence) return;
    Sprite* bar = Util::createFrameSprite(back ? "sakuushiro1.png" : "sakutemae1.png");
    if (!bar) return;
    bar->setPosition(bg->getContentSize().width + bar->getContentSize().width / 2, fence->getPositionY());
    bg->addChild(bar, back ? 4 : 20, tag);
    scrollLeft(bar, 250, [this, back, tag]() { showLastStraightFenceBar(back, tag); });
}

// Builds the run to the goal: moving scenery, the gauge with its marker, and the horses in the
// places of finishOrder. It is used for the first run and for the replay, so finishOrder must be
// final before the call. stopGaugeMarker takes over from here.
void KeibaRaceScene::showLastStraight() {
    racePhase = 5;
    Node* bg = background();
    if (!bg) return;
    bg->removeAllChildrenWithCleanup(true);
    Util::replaceSpriteImage(backgroundSprite(), getBackground(3));
    // The menu is only hidden here; showResult removes it.
    if (Node* skip = getChildByTag(kTagSkipMenu)) skip->setVisible(false);
    const float W = bg->getContentSize().width;
    const float H = bg->getContentSize().height;
    const float visibleH = visibleSize().height;

    // The key stays 0 until stopGaugeMarker sets it, so the window no longer appears once a gauge
    // has been stopped.
    if (Util::getUserDefaultInt(keys::kTutorial31) == 0) {
        if (MessageLayer* window = MessageLayer::create()) {
            window->setTutorial(keys::kTutorial31);
            window->setPosition(W / 2, H + window->getContentSize().height);
            bg->addChild(window, 31);
            window->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f),
                                                    easedMove(0.5f, Vec2(W / 2, KeibaParts::screenMiddleY(bg)))));
        }
    }

    // Two trees start side by side, the second one width further right. Each has its own tag and
    // its own chain, so one is on its way while the other is replaced.
    for (int i = 0; i < 2; ++i) {
        if (Sprite* tree = Util::createFrameSprite("keibabg1_03.png")) {
            const Size s = tree->getContentSize();
            tree->setPosition(W / 2 + i * s.width, H / 2 + s.height + 30);
            bg->addChild(tree, 3, kTagTree + i);
            const int tag = kTagTree + i;
            scrollLeft(tree, 200, [this, tag]() { showLastStraightWood(tag); });
        }
    }
    // The fence is added before its bars because they read its height, and
    // showLastStraightFenceBar later finds it by its tag.
    auto fenceRow = [&](bool back) {
        Sprite* fence = Util::createFrameSprite(back ? "sakuushiro2.png" : "sakutemae2.png");
        if (!fence) return;
        const float fh = fence->getContentSize().height;
        fence->setPosition(W / 2, back ? H / 2 + 2 * fh - 5 : H / 2 - 2 * fh - 3);
        bg->addChild(fence, back ? 5 : 21, back ? kTagBackFence : kTagFrontFence);
        for (int i = 0; i < 2; ++i) {
            Sprite* bar = Util::createFrameSprite(back ? "sakuushiro1.png" : "sakutemae1.png");
            if (!bar) return;
            const int tag = (back ? kTagBackBar : kTagFrontBar) + i;
            bar->setPosition(W / 2 + i * bar->getContentSize().width, fence->getPositionY());
            bg->addChild(bar, back ? 4 : 20, tag);
            scrollLeft(bar, 250, [this, back, tag]() { showLastStraightFenceBar(back, tag); });
        }
    };
    fenceRow(true);
    fenceRow(false);

    // The gauge: its zones are wider for a better horse and with a hostess's reward item.
    HorseData* mine = playerHorse();
    // Without a horse the level is 0, which still leaves zones 14, 9 and 4 wide before the factor,
    // so the gauge stays playable.
    const int level = mine ? mine->getLevel() : 0;
    const float m = zoneFactor(itemInUse);
    if (itemInUse == 103 && Util::getUserDefaultInt(keys::kTutorial22) == 0) Util::setUserDefaultInt(keys::kTutorial22, 1);
    eng::Scale9Sprite* gauge = eng::Scale9Sprite::createWithSpriteFrameName("keiba_gage.png");
    const Size g = gauge ? gauge->getOriginalSize() : Size(240, 30);
    const float gx = W / 2;
    const float gy = visibleH - 2 * g.height;
    if (gauge) {
        gauge->setPosition(gx, gy);
        bg->addChild(gauge, 22, kTagGauge);
    }
    // One block on the gauge. x is its centre, and the tag is how stopGaugeMarker finds it again.
    struct Zone {
        int tag;
        eng::Color3B colour;
        float width;
        float x;
    };
    // With a gauge 240 wide centred at 160, the coloured zones are centred at 100, 160 and 220,
    // and the black blocks at 64, 136, 196 and 256. Only the coloured widths grow with level and
    // item, so a wide zone can reach under a black block.
    const Zone zones[7] = {
        {kZoneGreen, eng::Color3B(169, 229, 53), (level + 14) * m, gx - g.width / 4},
        {kZoneYellow, eng::Color3B(255, 226, 0), (level + 9) * m, gx},
        {kZoneRed, eng::Color3B(255, 0, 0), (level + 4) * m, gx + g.width / 4},
        {20, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + g.width / 10},
        {21, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + 4 * g.width / 10},
        {22, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + 6.5f * g.width / 10},
        {23, eng::Color3B(0, 0, 0), 10, gx - g.width / 2 + 9 * g.width / 10},
    };
    // The blocks are sprites without a picture, sized by a texture rectangle and coloured. Depth
    // 23 puts them above the gauge at 22 and below its frame at 24 and the marker at 25.
    for (const Zone& zone : zones) {
        Sprite* rect = Sprite::create();
        rect->setTextureRect(eng::Rect(0, 0, zone.width, g.height - 10));
        rect->setColor(zone.colour);
        rect->setPosition(zone.x, gy);
        bg->addChild(rect, 23, zone.tag);
    }
    if (Sprite* frame = Util::createFrameSprite("keiba_gageflame.png")) {
        frame->setPosition(gx, gy);
        bg->addChild(frame, 24);
    }
    Sprite* marker = Util::createFrameSprite("keiba_gageshirushi.png");
    // Even an empty marker is added, because stopGaugeMarker needs a node with this tag to read
    // the stopping point from.
    if (!marker) marker = Sprite::create();
    marker->setPosition(gx - g.width / 2, gy);
    bg->addChild(marker, 25, kTagMarker);
    const float leg = markerLegSeconds(raceNo);
    // The marker swings from end to end until it is stopped. On a gauge 240 wide in race 3 it
    // moves 480 points a second, so a zone 20 wide is passed in about 0.04 seconds.
    marker->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::MoveTo::create(leg, Vec2(gx + g.width / 2, gy)),
                                                                       eng::MoveTo::create(leg, Vec2(gx - g.width / 2, gy)))));

    char place[256];
    std::snprintf(place, sizeof place, "[%s]　現在第%d名", mine ? mine->getName().c_str() : "", playerPlace());
    Label* placeLabel = textLabel(place, 18, KeibaParts::kBlue);
    placeLabel->setPosition(W / 2, gy + g.height / 2 + placeLabel->getContentSize().height / 2 + 10);
    bg->addChild(placeLabel, 0);

    if (MenuItemSprite* stop = frameButton("keiba_stopbutton.png", [this](eng::Ref* sender) { stopGaugeMarker(sender); })) {
        Menu* menu = Menu::create({stop});
        menu->setPosition(W / 2, H / 2 - H / 4 + 30);
        bg->addChild(menu, 25);
    } else {
        // Without its button the gauge could never be stopped: the marker's stop comes by itself.
        runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::CallFunc::create([this]() { stopGaugeMarker(nullptr); })));
    }
    if (mine) eng::log("selected => %d枠 %s", mine->getWaku(), mine->getName().c_str());

    const float h = frameHeight("keibauma1_1.png");
    // The formation trails up to 190 points behind the leader at the centre; where the screen is too
    // narrow for that and a horse's width, the gaps are drawn in evenly so that the last horses (the
    // player's among them, with its arrow) stay on the screen.
    const float reach = visibleSize().width / 2 - frameSize("keibauma5_1.png").width / 2 - 5;
    // With a screen 320 wide and a horse 80 wide, reach is 160 - 40 - 5 = 115 and k about 0.6, so
    // the gap of 190 shrinks to 115. On wider screens k is 1. The lower bound of 0 keeps the gaps
    // from turning negative.
    const float k = reach < 190 ? std::max(reach, 0.0f) / 190 : 1.0f;
    auto behind = [&](float gap) { return W / 2 - gap * k; };
    // Indexed by place, not by post number: entry 0 is the leader. Each entry goes with the same
    // index in lastStraightDepths.
    lastStraightPositions = {{W / 2, H / 2 + h / 2},                  {behind(40), H / 2 + h / 2 - 50},
                             {behind(100), H / 2},                    {behind(150), H / 2 - 5},
                             {behind(180), H / 2 - 30},               {behind(180), H / 2 - h / 2},
                             {behind(190), H / 2 - h / 2 - 5},        {behind(190), H / 2 + h / 2}};
    // Nearer horses, lower on the screen, get higher depths. The eighth shares the leader's height
    // and so also its depth of 1. With 7 added, the highest is 14, still behind the front bars at
    // 20.
    lastStraightDepths = {1, 3, 2, 4, 5, 6, 7, 1};
    // Bounded by both lists, so a finish order longer than the eight spots does not read past the
    // end.
    for (size_t p = 0; p < finishOrder.size() && p < lastStraightPositions.size(); ++p) {
        // The place decides the spot, while the post number decides the picture and the tag.
        const int n = finishOrder[p]->getWaku();
        eng::log("%d位[%d枠] pos=>%f", static_cast<int>(p) + 1, n, lastStraightPositions[p].x);
        const std::string frame = withInt("keibauma5_%d.png", n);
        Sprite* sprite = Util::createFrameSprite(frame);
        if (!sprite) {
            eng::log("keiba race: the horse picture %s is missing", frame.c_str());
            continue;
        }
        sprite->setPosition(lastStraightPositions[p]);
        bg->addChild(sprite, lastStraightDepths[p] + 7, kTagHorse + n);
        addGallop(sprite, frame, withInt("keibauma6_%d.png", n));
        if (n == selectedWaku) addPlayerArrow(sprite, 0.5f);
    }
    jikkyo("馬上就要到終點了！\n最後一段直道！");

    // The sound setting is read at each cheer, so a change made in between counts. The cheers come
    // at once, after 2 seconds and after 3.
    auto crowd = []() {
        if (Util::isSE()) eng::Audio::playEffect("waa.mp3", true, 1.0f, 0.0f, 1.0f);
    };
    crowd();
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create(crowd), eng::DelayTime::create(1.0f),
                                    eng::CallFunc::create(crowd)));
}

// Ends the swing and hands the zone that was hit to showGoal. It is called by the stop button, or
// by the timer with a null sender when the button could not be made; the cast then gives null and
// the button step is skipped.
void KeibaRaceScene::stopGaugeMarker(eng::Ref* sender) {
    playEffect("infl.mp3");
    if (auto* item = dynamic_cast<eng::MenuItem*>(sender)) {
        // The button goes first, so a second press cannot end the race again.
        item->setEnabled(false);
        item->setVisible(false);
    }
    Node* bg = background();
    if (!bg) return;
    Node* marker = bg->getChildByTag(kTagMarker);
    // The order decides where blocks overlap: black wins over any colour, then red, yellow and
    // green.
    const int order[7] = {20, 21, 22, 23, kZoneRed, kZoneYellow, kZoneGreen};
    bool complete = marker != nullptr;
    for (int tag : order) complete = complete && bg->getChildByTag(tag) != nullptr;
    if (!complete) {
        // A gauge that lost a node still ends the race: the stop counts as outside every zone.
        eng::log("keiba race: the gauge is incomplete; the stop counts as no zone");
        showGoal(kZoneNone);
        return;
    }
    // Stopped before its position is read, so the point tested is the one where the marker stays.
    marker->stopAllActions();
    if (Util::getUserDefaultInt(keys::kTutorial31) == 0) {
        Util::setUserDefaultInt(keys::kTutorial31, 1);
        // On the first gauge the marker is put on the centre of the red zone wherever it was
        // stopped. The nearest black block is centred a tenth of the gauge away, 24 points on one
        // 240 wide, and reaches only 5 points to each side, so red is what the search finds.
        marker->setPosition(bg->getChildByTag(kZoneRed)->getPosition());
    }
    int zone = kZoneNone;
    for (int tag : order) {
        // Only the marker's position point counts, not the width of its picture. Blocks and marker
        // are children of the same background, so their coordinates compare directly. If no block
        // holds the point, zone stays kZoneNone.
        if (bg->getChildByTag(tag)->getBoundingBox().containsPoint(marker->getPosition())) {
            zone = tag;
            break;
        }
    }
    showGoal(zone);
}
