// KeibaRaceScene: the goal, the places the gauge gives, the run to the line and the finish.
#include "casino/KeibaRaceScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "ActionInstant.h"
#include "ActionInterval.h"
#include "Log.h"
#include "ParticleSystem.h"
#include "Sprite.h"
#include "casino/KeibaParts.h"
#include "casino/KeibaRaceSceneInternal.h"
#include "core/HorseData.h"
#include "core/Util.h"
#include "kit/ModalLayer.h"

using eng::Node;
using eng::Size;
using eng::Sprite;
using eng::Vec2;
using namespace keiba_race;

// ---- goal ------------------------------------------------------------------------------------------

int KeibaRaceScene::placeAfterZone(int zone, int p) {
    // Worked from place 6: yellow gives 2 and green gives 4. From place 3 yellow would give -1, so
    // the lower bound holds it at 1.
    if (zone == kZoneRed) return 1;
    if (zone == kZoneYellow) return std::max(p - 4, 1);
    if (zone == kZoneGreen) return std::max(p - 2, 1);
    // The black zones ignore p: the horse drops to place 8, the last of the eight runners.
    if (zone >= kZoneBlack1 && zone <= kZoneBlack4) return 8;
    return 0;
}

namespace {

// Picks the commentary pattern by zone (row) and by the place held before the stop (column). Each
// pattern holds exactly one %s for the horse's name, which withText relies on.
const char* goalLine(int zone, int p) {
    static const char* const kLines[3][4] = {
        {"%s!!\n完全沒有給對手機會！", "%s!!\n要在這裡追上來了嗎！", "從後面衝了上來\n%s果然名不虛傳！！", "%s！！\n究竟發生了什麼！！"},
        {"%s!!\n完全沒有給對手機會！", "來咯來咯來咯！\n%s!!", "要衝了嗎！？\n%s!!", "%s！！\n激烈的追逐戰！！"},
        {"%s!!\n完全沒有給對手機會！", "來咯來咯來咯！\n%s!!", "%s!!\n來不來的及！？", "%s！！\n還是太難了嗎！？"},
    };
    const int row = zone == KeibaRaceScene::kZoneRed ? 0 : zone == KeibaRaceScene::kZoneYellow ? 1 : 2;
    // Places 1, 2-4, 5-7 and 8 map to columns 0 to 3, so a horse coming from place 6 reads column
    // 2. A place of 0, no horse with the post, also falls into column 0.
    const int column = p <= 1 ? 0 : p <= 4 ? 1 : p <= 7 ? 2 : 3;
    return kLines[row][column];
}

} // namespace

// Applies the gauge zone to finishOrder first, then stages what the player sees: commentary, the
// horse's move and the cut-in. The phase goes on from a timer on the screen itself, so a missing
// picture or horse sprite does not stop the race.
void KeibaRaceScene::showGoal(int zone) {
    Node* bg = background();
    if (!bg) return;
    const Size b = bg->getContentSize();
    logOrder("goal before----->");
    // Read before the order is changed, since the moves, the line and the test for overtaking all
    // need the old place.
    const int p = playerPlace();
    HorseData* mine = playerHorse();
    const std::string name = mine ? mine->getName() : "";
    Node* mySprite = bg->getChildByTag(kTagHorse + selectedWaku);
    std::string line;

    if (zone >= kZoneBlack1 && zone <= kZoneBlack4) {
        // Places count from 1 and indexes from 0: place 3 of eight moves from index 2 to index 7.
        // Without the guard, place 0 would give index -1.
        if (p > 0) moveInOrder(finishOrder, p - 1, static_cast<int>(finishOrder.size()) - 1);
        const int r = Util::getRand(1, 4);
        line = withText(r == 1 ? "怎麼了？\n%s居然停了下來！？" : r == 2 ? "%s 逆行！\n究竟是怎麼一回事！？" : "%s！？\n這是要去哪裡！？", name);
        if (mySprite) {
            // r is captured by value so that the reaction played two seconds later matches the
            // commentary chosen now.
            mySprite->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFuncN::create([this, r](Node* horse) {
                playFailReaction(horse, r, 3.0f);
            })));
        } else {
            eng::log("keiba race: the player's horse sprite is missing");
        }
    } else if (zone == kZoneRed || zone == kZoneYellow || zone == kZoneGreen) {
        const int k = placeAfterZone(zone, p);
        if (p > 0) moveInOrder(finishOrder, p - 1, k - 1);
        line = withText(goalLine(zone, p), name);
        // A horse already in front has nobody to pass and stays put, except in the red zone, where
        // it still pulls away.
        const bool moves = zone == kZoneRed || p != 1;
        // The order is already changed, so index k holds the horse right behind the player's new
        // place. Yellow from place 6 gives k = 2, and index 2 is the former second, now third.
        const size_t passed = zone == kZoneRed ? 1 : static_cast<size_t>(k);
        Node* other = passed < finishOrder.size() ? bg->getChildByTag(kTagHorse + finishOrder[passed]->getWaku()) : nullptr;
        if (moves && mySprite && other) {
            const float w = mySprite->getContentSize().width;
            // Red ends a full horse width ahead of the passed horse, the other zones only a sixth
            // of it.
            const float x = other->getPositionX() + (zone == kZoneRed ? w : w / 6);
            mySprite->runAction(eng::MoveTo::create(5.0f, Vec2(x, mySprite->getPositionY())));
        } else if (moves) {
            eng::log("keiba race: a horse sprite is missing; the player's horse does not move");
        }
    } else {
        // With no zone the line stays empty, so the commentary below is skipped.
        doDeadHeat(0);
    }
    if (zone != kZoneNone) jikkyo(line);

    // The cut-in: a dimmed overlay with the zone's picture and a figure that slides in and out.
    int kind = 5;
    const char* particle = nullptr;
    if (zone == kZoneRed) kind = 3, particle = "ojisancutin3.plist";
    if (zone == kZoneYellow) kind = 2, particle = "ojisancutin2.plist";
    if (zone == kZoneGreen) kind = 1, particle = "ojisancutin1.plist";
    if (zone >= kZoneBlack1 && zone <= kZoneBlack4) kind = 4;
    ModalLayer* overlay = ModalLayer::create();
    bg->addChild(overlay, 31, kTagPopup);
    KeibaParts::coverScreen(overlay);
    Sprite* cut = picture(withInt("keiba_cutin%d.png", kind));
    Sprite* figure = picture(withInt("keiba_cutinoyaji%d.png", kind));
    float cutHeight = 0;
    if (cut) {
        cutHeight = cut->getContentSize().height;
        cut->setPosition(overlay->getContentSize().width / 2, overlay->getContentSize().height / 2);
        overlay->addChild(cut);
    }
    if (particle) {
        if (eng::ParticleSystem* effect = eng::ParticleSystem::create(particle)) {
            effect->setPosition(b.width / 2, b.height / 2 - (zone == kZoneYellow ? cutHeight / 2 : 0));
            effect->setAutoRemoveOnFinish(true);
            // Added to the screen and not to the overlay, so the effect outlives the cut-in and
            // removes itself when finished.
            addChild(effect, 31);
        }
    }
    // Finds the overlay by its tag when it fires, so no pointer to it has to stay valid until
    // then.
    auto removeOverlay = eng::CallFunc::create([this]() {
        KeibaParts::removeTagged(background(), kTagPopup);
    });
    if (cut && figure) {
        const Size f = figure->getContentSize();
        // The figure is a child of the cut-in picture, so these positions are in the picture's own
        // space: it starts beyond the right edge and leaves past the left one.
        figure->setPosition(cut->getContentSize().width + f.width, f.height / 2);
        cut->addChild(figure, 2);
        figure->runAction(eng::Sequence::create(easedMove(0.25f, Vec2(f.width / 2, f.height / 2)), eng::DelayTime::create(1.0f),
                                                easedMove(0.25f, Vec2(-f.width, f.height / 2)), removeOverlay));
    } else {
        eng::log("keiba race: a cut-in picture is missing");
        // Lasts as long as the figure's 0.25 + 1 + 0.25 seconds.
        overlay->runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), removeOverlay));
    }
    logOrder("goal after----->");
    // Matches the five seconds of the overtaking move. It must run on the screen, as the overlay
    // is gone after 1.5 seconds.
    runAction(eng::Sequence::create(eng::DelayTime::create(5.0f), eng::CallFunc::create([this]() { showGoalLine(); })));
}

void KeibaRaceScene::playFailReaction(Node* horse, int r, float flight) {
    Node* bg = background();
    if (!bg) return;
    // Clearing the tag hides the horse from runToGoal, which looks runners up by tag and would
    // otherwise send it over the line.
    horse->setTag(0);
    const float w = horse->getContentSize().width;
    const float y = horse->getPositionY();
    if (r == 1) {
        horse->stopAllActions();
        horse->runAction(eng::MoveTo::create(2.0f, Vec2(-w, y)));
    } else if (r == 2) {
        // Other actions keep running here, unlike in the other two branches.
        horse->setFlippedX(true);
        horse->runAction(eng::MoveTo::create(2.0f, Vec2(-w, y)));
    } else {
        horse->stopAllActions();
        // Attached children would spin along with the horse.
        horse->removeAllChildrenWithCleanup(true);
        horse->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.1f, 180)));
        horse->runAction(eng::MoveTo::create(flight, Vec2(-2 * w, bg->getContentSize().height + 2 * horse->getContentSize().height)));
    }
}

void KeibaRaceScene::showGoalLine() {
    Node* bg = background();
    if (!bg) return;
    Node* fence = bg->getChildByTag(kTagBackFence);
    // The goal takes its height from the back fence, so without the fence it is not created.
    Sprite* goal = fence ? picture("keibagoal.png") : nullptr;
    if (!goal) {
        // No goal line to bring in: the horses run to the goal all the same.
        eng::log("keiba race: the goal line cannot be shown");
        runToGoal();
        return;
    }
    const float W = bg->getContentSize().width;
    goal->setPosition(W + goal->getContentSize().width / 2, fence->getPositionY());
    bg->addChild(goal, 6);
    const float distance = goal->getPositionX() - W / 2;
    // Constant speed of 250 units a second: a distance of 350 takes 1.4 seconds.
    goal->runAction(eng::Sequence::create(eng::MoveTo::create(distance / 250, Vec2(W / 2, goal->getPositionY())),
                                          eng::CallFunc::create([this]() { runToGoal(); })));
}

void KeibaRaceScene::runToGoal() {
    if (!finishOrder.empty()) jikkyo(withText("%s已經到達了終點！！", finishOrder.front()->getName()));
    Node* bg = background();
    if (!bg) return;
    particleCount = 0;
    schedule(&KeibaRaceScene::showParticle, 0.75f);
    for (int i = 0; i < 2; ++i) {
        for (int base : {kTagTree, kTagBackBar, kTagFrontBar}) {
            // The scenery stops, and from here only the horses move.
            if (Node* piece = bg->getChildByTag(base + i)) piece->stopAllActions();
        }
    }
    const float W = bg->getContentSize().width;
    for (int n = 1; n <= 8; ++n) {
        Node* horse = bg->getChildByTag(kTagHorse + n);
        if (!horse) continue;
        const float w = horse->getContentSize().width;
        // The time grows with the square root of the distance: 100 units take 1 second, 400 take
        // 2. The absolute value keeps the root valid for a horse already past the target.
        const float seconds = std::sqrt(std::fabs(W + w - horse->getPositionX())) / 10;
        horse->runAction(eng::Sequence::create(eng::MoveTo::create(seconds, Vec2(W + w, horse->getPositionY())),
                                               eng::RemoveSelf::create()));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(3.0f), eng::FadeOut::create(0.5f),
                                    eng::CallFunc::create([this]() { finishRace(); })));
}

void KeibaRaceScene::finishRace() {
    if (!finishOrder.empty() && finishOrder.front()->getWaku() == selectedWaku) {
        showResult();
        return;
    }
    const int count = Util::getKeibaPlayCount();
    // Counts 0, 3, 6 and so on bring the replay offer; 1, 2, 4 and 5 go straight to the result.
    if (count == 0 || count % 3 == 0) {
        showRetryChance();
    } else {
        // Counted with the result, in its save step: a race cut short before it counts nothing.
        countsAsLost = true;
        showResult();
    }
}
