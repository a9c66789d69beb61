// The race screen up to the first straight: build, announcement, start, gates, skip, commentary,
// backgrounds, confetti and the way out.
#include <algorithm>
#include <cmath>

#include "Audio.h"

#include "keiba_fixture.h"

namespace {

using testing_support::Harness;
using eng::Node;

// Tests here steer by time since the screen was built. A test calls startRace, stores the build
// time in built, then uses at() to move the clock forward to a chosen second. The targets must
// rise, because at() advances by the difference from now.
class KeibaRaceStartTest : public keiba_test::KeibaRaceTestBase {
protected:
    // Steps to `seconds` after the screen was built (it was built one frame before the start).
    void at(double seconds) { harness.advance(seconds - (harness.elapsed() - built)); }

    // Harness time at which the screen was built. Set it after startRace and before the first
    // at(); left at 0, at() would count from the start of the harness clock.
    double built = 0;
};
INSTANTIATE_TEST_SUITE_P(BothHeights, KeibaRaceStartTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(KeibaRaceStartTest, BuildsWithItsOwnCopiesAndThePriceOfTheRace) {
    // Race 7 lies outside 1 to 3 and costs the same 50 as race 1.
    const std::pair<int, int> prices[] = {{1, 50}, {2, 500}, {3, 5000}, {7, 50}};
    for (const auto& [raceNo, price] : prices) {
        KeibaRaceScene* screen = startRace(raceNo);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getTicketPrice(), price);
        EXPECT_EQ(screen->getRacePhase(), 1);
        ASSERT_EQ(screen->getLineUp().size(), 8u);
        for (int i = 0; i < 8; ++i) {
            // The pointers must differ while number and rate agree: the screen works on copies, so
            // what it does to a runner cannot reach the horses of the fixture.
            EXPECT_NE(screen->getLineUp()[i], horses[i]);
            EXPECT_EQ(screen->getLineUp()[i]->getNo(), horses[i]->getNo());
            EXPECT_EQ(screen->getLineUp()[i]->getWaku(), i + 1);
            EXPECT_FLOAT_EQ(screen->getLineUp()[i]->getRate(), horses[i]->getRate());
        }
        EXPECT_EQ(screen->getFinishOrder().size(), 8u);
        // The saved result already equals the finishing order on a screen just built, so the
        // outcome is settled before a horse runs.
        EXPECT_EQ(screen->getSavedResult(), screen->getFinishOrder());
        EXPECT_NE(screen->getChildByTag(KeibaRaceScene::kTagSkipMenu), nullptr);
        EXPECT_EQ(dynamic_cast<eng::Sprite*>(raceBg())->getResourceName(), screen->getBackground(1));
    }
    EXPECT_EQ(Util::getCurrentScene(), 4);   // the race stores no scene id
}

TEST_P(KeibaRaceStartTest, BackgroundNamesByRace) {
    KeibaRaceScene* screen = startRace(1);
    EXPECT_EQ(screen->getBackground(3), "keiba_onborobg3.png");
    screen = startRace(2);
    EXPECT_EQ(screen->getBackground(1), "keiba_tadanobg1.png");
    screen = startRace(3);
    EXPECT_EQ(screen->getBackground(4), "keiba_nauibg4.png");
    // Race 0 gets the same family of pictures as race 1.
    screen = startRace(0);
    EXPECT_EQ(screen->getBackground(2), "keiba_onborobg2.png");
}

struct TimelineCase {
    int race;
    bool music;
    double start;   // "各就各位。"
};

TEST_P(KeibaRaceStartTest, TheAnnouncementStartAndGatesComeOnTime) {
    // Music decides the wait: races 1 and 2 start at 4.5 s with it, race 3 at 11.5 s. Without it
    // race 3 starts at 2.5 s, just like race 1.
    const TimelineCase cases[] = {{1, true, 4.5}, {2, true, 4.5}, {3, true, 11.5}, {1, false, 2.5}, {3, false, 2.5}};
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE("race " + std::to_string(c.race) + (c.music ? " music" : " silent"));
        Util::setBGM(c.music);
        // Recorded calls pile up over the cases; without this the count of exactly one music call
        // would fail from the second case on.
        audio->clear();
        startRace(c.race);
        // Taken anew for each case, since the harness clock runs on from one race to the next.
        built = harness.elapsed() - testing_support::kFrameSeconds;
        // The announcement is due at 1.5 s. Looking 0.05 s before and after it pins the moment
        // without depending on the exact frame.
        at(1.45);
        EXPECT_EQ(commentary(), "");
        at(1.55);
        EXPECT_EQ(commentary(), "比賽馬上開始。");
        const auto music = audio->callsNamed("playBackgroundMusic");
        if (c.music) {
            ASSERT_EQ(music.size(), 1u);
            EXPECT_EQ(music[0].file, c.race == 3 ? "fanfare.mp3" : "trumpet1.mp3");
            EXPECT_FALSE(music[0].loop);
        } else {
            EXPECT_TRUE(music.empty());
        }
        if (c.race == 3 && c.music) {
            at(3.05);
            EXPECT_EQ(commentary(), "旌旗飄揚，會場也沸騰了起來！");
        }
        at(c.start - 0.05);
        EXPECT_EQ(race()->getRacePhase(), 1);
        at(c.start + 0.05);
        EXPECT_EQ(race()->getRacePhase(), 2);
        EXPECT_EQ(commentary(), "各就各位。");
        EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 1), nullptr);
        // The gates open three seconds after the start call: for a start at 4.5 s the text is
        // still missing at 7.45 s and there at 7.55 s, together with the second background and the
        // eight horses.
        at(c.start + 2.95);
        EXPECT_NE(commentary(), "現在開跑！");
        at(c.start + 3.05);
        EXPECT_EQ(commentary(), "現在開跑！");
        EXPECT_EQ(dynamic_cast<eng::Sprite*>(raceBg())->getResourceName(), race()->getBackground(2));
        for (int p = 1; p <= 8; ++p) EXPECT_NE(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + p), nullptr) << p;
    }
}

TEST_P(KeibaRaceStartTest, TheGatesSetHalfVolumeAndStartTheLoopsAndTheHorsesLeave) {
    KeibaRaceScene* screen = startRace(1, 5);
    built = harness.elapsed() - testing_support::kFrameSeconds;
    // Just after the gates open: 4.5 s for race 1 with music, plus 3 s. With music off the gates
    // would open at 5.5 s and the times below would not fit.
    at(7.55);
    // The slowest horse's time to run out to the left, sqrt(|x + width|) / 10 s (measured a frame or two late).
    double longest = 0;
    for (int p = 1; p <= 8; ++p) {
        Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + p);
        ASSERT_NE(horse, nullptr);
        // Must be read while the horses are still on the background, as they are removed later. A
        // horse with x + width = 400 needs sqrt(400) / 10 = 2 s.
        longest = std::max(longest, std::sqrt(std::fabs(double(horse->getPositionX()) + horse->getContentSize().width)) / 10);
    }
    EXPECT_EQ(effects("jail-door-close1.mp3"), 1);
    EXPECT_FLOAT_EQ(eng::Audio::getEffectsVolume(), 0.5f);
    // The two loops are not part of the gate opening itself; they begin between 7.55 s and 7.8 s.
    EXPECT_EQ(effects("horse_run.mp3"), 0);
    at(7.8);
    EXPECT_EQ(effects("horse_run.mp3"), 1);
    EXPECT_EQ(effects("fire8.mp3"), 1);
    for (const auto& call : audio->callsNamed("playEffect")) {
        if (call.file == "horse_run.mp3" || call.file == "fire8.mp3") {
            EXPECT_TRUE(call.loop);
        }
    }
    const struct {
        int post;
        float scale;
        // The z order is the post plus 7, so post 1 gives 8 and post 8 gives 15: higher posts are
        // drawn larger and in front of lower ones.
        int z;
    } gates[] = {{1, 0.85f, 8}, {4, 0.9f, 11}, {8, 1.1f, 15}};
    for (const auto& g : gates) {
        Node* horse = raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + g.post);
        ASSERT_NE(horse, nullptr);
        EXPECT_FLOAT_EQ(horse->getScale(), g.scale);
        EXPECT_EQ(horse->getLocalZOrder(), g.z);
    }
    EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 5)->getChildrenCount(), 1u);   // the arrow
    EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + 4)->getChildrenCount(), 0u);
    // Every horse runs out to the left in sqrt(|x + width|) / 10 s; the first straight follows one second
    // after the slowest.
    at(7.5 + longest + 0.1);
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagHorse + p), nullptr) << p;
    // With a longest run of 2 s the horses are gone by 9.6 s, the phase is still 2 at 10.4 s and
    // has become 3 by 10.65 s, either side of the change due at 10.5 s.
    at(7.5 + longest + 0.9);
    EXPECT_EQ(screen->getRacePhase(), 2);
    at(7.5 + longest + 1.15);
    EXPECT_EQ(screen->getRacePhase(), 3);
}

TEST_P(KeibaRaceStartTest, WithoutSoundEffectsNothingPlaysAndTheVolumeStays) {
    Util::setSE(false);
    // A known value other than the 0.5 the gates would set, so that an untouched volume can be
    // told from a changed one.
    eng::Audio::setEffectsVolume(1.0f);
    startRace(1);
    built = harness.elapsed() - testing_support::kFrameSeconds;
    at(8.0);
    EXPECT_TRUE(audio->callsNamed("playEffect").empty());
    EXPECT_FLOAT_EQ(eng::Audio::getEffectsVolume(), 1.0f);
}

TEST_P(KeibaRaceStartTest, TheCommentaryBoxExistsOnceAndIsMadeAnewAfterTheStart) {
    KeibaRaceScene* screen = startRace(1);
    screen->jikkyo("一");
    Node* box = raceBg()->getChildByTag(KeibaRaceScene::kTagCommentary);
    screen->jikkyo("二");
    // The same node after a second call: new text goes into the existing box instead of stacking
    // another on top.
    EXPECT_EQ(raceBg()->getChildByTag(KeibaRaceScene::kTagCommentary), box);
    EXPECT_EQ(commentary(), "二");
    int boxes = 0;
    for (Node* child : raceBg()->getChildren()) boxes += child->getTag() == KeibaRaceScene::kTagCommentary;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(box->getLocalZOrder(), 26);
    // The old box pointer is not read from here on, so the check holds whether the start keeps
    // that box or replaces it.
    screen->showStart(0);
    EXPECT_EQ(commentary(), "各就各位。");
}

TEST_P(KeibaRaceStartTest, ArmedItemFourDoublesTheOddsAndIsUsedUpOnce) {
    Util::setUserItem(4, 2);
    Util::setCurrentUseItemNo(4);
    KeibaRaceScene* screen = startRace(1);
    EXPECT_TRUE(screen->isDoubleOdds());
    // One piece is taken from stock while the screen is built, and the armed number goes back to
    // 0, so the next race does not use the item again.
    EXPECT_EQ(Util::getUserItemNum(4), 1);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    EXPECT_EQ(screen->getItemInUse(), 0);
    bool icon = false;
    for (Node* child : screen->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->getResourceName() == "icon_item04.png") {
            icon = true;
            EXPECT_EQ(sprite->getLocalZOrder(), 31);
            EXPECT_GT(sprite->getNumberOfRunningActions(), 0u);
        }
    }
    EXPECT_TRUE(icon);
}

TEST_P(KeibaRaceStartTest, ItemFourWithoutStockDoublesNothingAndNoItemShowsNoIcon) {
    Util::setUserItem(4, 0);
    Util::setCurrentUseItemNo(4);
    KeibaRaceScene* screen = startRace(1);
    EXPECT_FALSE(screen->isDoubleOdds());
    // Stock stays at 0 instead of going to -1, and the item is disarmed even though it had no
    // effect.
    EXPECT_EQ(Util::getUserItemNum(4), 0);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);

    screen = startRace(1);
    EXPECT_FALSE(screen->isDoubleOdds());
    // Layer 31 is where the item icon sits in the test above, so no child on that layer means no
    // icon.
    for (Node* child : screen->getChildren()) EXPECT_NE(child->getLocalZOrder(), 31);
}

TEST_P(KeibaRaceStartTest, TheSkipDuringTheAnnouncementCancelsItAndReachesTheLastStraight) {
    KeibaRaceScene* screen = startRace(1);
    built = harness.elapsed() - testing_support::kFrameSeconds;
    // Half a second before the announcement is due, so both it and the start are still pending
    // when the skip is tapped.
    at(1.0);
    ASSERT_TRUE(harness.tap(harness.find({-1, KeibaRaceScene::kTagSkipMenu})->getChildren()[0]));
    EXPECT_EQ(effects("infl.mp3"), 1);
    EXPECT_FALSE(screen->getChildByTag(KeibaRaceScene::kTagSkipMenu)->isVisible());
    ASSERT_NE(screen->getChildByTag(KeibaRaceScene::kTagFade), nullptr);
    // The jump to phase 5 comes about 0.5 s after the tap, under the fade: not yet at 0.45 s, done
    // at 0.55 s.
    harness.advance(0.45);
    EXPECT_NE(screen->getRacePhase(), 5);
    harness.advance(0.1);
    EXPECT_EQ(screen->getRacePhase(), 5);
    harness.advance(0.5);
    EXPECT_EQ(screen->getChildByTag(KeibaRaceScene::kTagFade), nullptr);
    // The skip bypasses the gates, which normally start these loops, yet both are running once,
    // with no doubling.
    EXPECT_EQ(effects("horse_run.mp3"), 1);
    EXPECT_EQ(effects("fire8.mp3"), 1);
    // The pending announcement and start never come.
    harness.advance(12);
    // About 14 s have passed since the build, well beyond the announcement at 1.5 s and the start
    // at 4.5 s. Had either survived, music would have been recorded or the phase set back to 2.
    EXPECT_TRUE(audio->callsNamed("playBackgroundMusic").empty());
    EXPECT_EQ(screen->getRacePhase(), 5);
}

TEST_P(KeibaRaceStartTest, TheConfettiBurstsThreeTimesAndStops) {
    KeibaRaceScene* screen = startRace(1);
    Node* bg = raceBg();
    auto bursts = [&]() {
        int n = 0;
        for (Node* child : bg->getChildren()) n += child->getDescription() == "ParticleSystem";
        return n;
    };
    for (int i = 1; i <= 3; ++i) {
        screen->showParticle(0);
        EXPECT_EQ(screen->getParticleCount(), i);
    }
    EXPECT_EQ(bursts(), 3);
    // The fourth call hits the limit: neither the counter nor the number of nodes grows. No frame
    // is stepped in this test, so no burst can have run out in between.
    screen->showParticle(0);
    EXPECT_EQ(screen->getParticleCount(), 3);
    EXPECT_EQ(bursts(), 3);
}

TEST_P(KeibaRaceStartTest, LeavingReturnsToTheHubAndAsksForAnAdOnlyAfterTutorial28) {
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        Util::setUserDefaultInt(keys::kTutorial28, flag);
        // Drops the requests of the previous round, so the count below belongs to this race alone.
        platform.commands().clear();
        KeibaRaceScene* screen = startRace(1);
        screen->leaveRace();
        // Checked before a frame is stepped: the request is made inside leaveRace, not when the
        // fade ends.
        EXPECT_EQ(platform.commands().arguments("show_interstitial").size(), flag == 1 ? 1u : 0u);
        // The new scene takes over on the next frame; until then the race is still the running
        // scene.
        harness.step();
        auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
        // Slightly longer than the 2.5 s fade, so the transition has handed over to the hub.
        harness.advance(2.6);
        EXPECT_EQ(harness.scene()->getChildren()[0]->getDescription(), "CasinoScene");
        // Leaving also drops the runners' frames from the shared cache.
        EXPECT_EQ(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("keibauma5_1.png"), nullptr);
    }
}

TEST_P(KeibaRaceStartTest, TheInterstitialCallbackDoesNothingVisible) {
    KeibaRaceScene* screen = startRace(1);
    screen->dissmissInterstitial();
    // Gives a scene change set off by the callback time to show before the screen is compared.
    harness.advance(0.3);
    EXPECT_EQ(race(), screen);
}

} // namespace
