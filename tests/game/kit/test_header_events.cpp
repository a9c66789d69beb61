// The status bar's event chain on both screen heights: the return after a cleared debt with its share
// offer, the download reward, the streak bonus, the time-error stop, the daily free card and the
// hostess message; each popup's close closes its own popup; credits stop at the 32-bit limit.
#include <climits>
#include <string>
#include <vector>

#include "core/AppPlatform.h"
#include "FileUtils.h"
#include "AppConfig.h"
#include "BarsTestSupport.h"
#include "kit/HeaderMenuLayer.h"
#include "core/KyabaData.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "kit/ModalLayer.h"
#include "lottery/ScratchCardLayer.h"
#include "Sprite.h"
#include "core/UtilKeys.h"

using bars_test::BarsTest;
using bars_test::kBarTag;
using bars_test::kHostTag;
using bars_test::kToday;
using bars_test::kYesterday;
using testing_support::Harness;

namespace {

// Depth-first search that tests a node before its children and returns the first menu item whose
// normal image was made from the given frame. A null root gives null, so a failed child lookup can
// be passed straight in.
eng::MenuItemSprite* findButton(eng::Node* root, const std::string& frame) {
    if (!root) return nullptr;
    if (auto* item = dynamic_cast<eng::MenuItemSprite*>(root)) {
        auto* image = dynamic_cast<eng::Sprite*>(item->getNormalImage());
        // The cast yields null when the item has no normal image or one that is not a sprite, so
        // it is tested before the name is read.
        if (image && image->getResourceName() == frame) return item;
    }
    for (eng::Node* child : root->getChildren()) {
        if (auto* found = findButton(child, frame)) return found;
    }
    return nullptr;
}

// Looks at direct children only, in child order. Tests rely on both: a popup on the scene is not
// counted for the bar, and index 1 is the popup opened second.
std::vector<eng::Node*> childrenTagged(eng::Node* parent, int tag) {
    std::vector<eng::Node*> out;
    for (eng::Node* child : parent->getChildren()) {
        if (child->getTag() == tag) out.push_back(child);
    }
    return out;
}

// Finds the card by its type, because the card carries no tag to look it up by.
ScratchCardLayer* cardOf(eng::Node* bar) {
    for (eng::Node* child : bar->getChildren()) {
        if (auto* card = dynamic_cast<ScratchCardLayer*>(child)) return card;
    }
    return nullptr;
}

// Each test puts its state into the store first, then calls showBar, which sets off the event
// chain, then moves time on and inspects the bar's children by tag.
class EventsTest : public BarsTest {
protected:
    // Builds a new screen with a new bar on it. Tests may call it repeatedly to play a later
    // visit: stored values carry over, while popups of the earlier bar are no longer among the
    // children looked at.
    HeaderMenuLayer* showBar(int sceneId = 4) {
        // Set before the bar exists, because the card and the hostess message depend on which
        // screen is current.
        Util::setCurrentScene(sceneId);
        eng::Scene* scene = makeScreen();
        HeaderMenuLayer* made = HeaderMenuLayer::create();
        EXPECT_NE(made, nullptr);
        made->setMenu(false);
        host->addChild(made, 10, kBarTag);
        harness.run(scene);
        bar = made;
        return made;
    }
    // Takes the first label of each popup as its title. A popup without labels gives an empty
    // string, so the list still has one entry per popup.
    std::vector<std::string> popupTitles(int tag) {
        std::vector<std::string> titles;
        for (eng::Node* popup : childrenTagged(bar, tag)) {
            auto texts = Harness::allLabelTexts(popup);
            titles.push_back(texts.empty() ? "" : texts.front());
        }
        return titles;
    }
    void setYesterdaysNo1(int club, int hostess) { Util::setKyabaYesterdayNo1(club, hostess, 90000, kYesterday, 1); }
    // Picks the text for comparison: 0 is getLime, 1 is getLimeThanks and any other value is
    // getLimeEigyo.
    std::string hostessText(int no, int which) {
        KyabaData* girl = Util::getKyabaData(no);
        EXPECT_NE(girl, nullptr);
        if (!girl) return "";
        std::string text = which == 0 ? girl->getLime() : which == 1 ? girl->getLimeThanks() : girl->getLimeEigyo();
        // The caller gives back the object from getKyabaData; the text is already copied into a
        // string by then.
        girl->release();
        return text;
    }

    // Points to the bar of the latest showBar call, and is null before the first one.
    HeaderMenuLayer* bar = nullptr;
};

INSTANTIATE_TEST_SUITE_P(BothHeights, EventsTest, ::testing::Values(960.0f, 1136.0f));

// The reward flag, a due card and an unpaid streak of 5 are all set, each able to open something
// by itself, so their staying untouched proves that the return ends the chain.
TEST_P(EventsTest, ReturnAfterAClearPaysTheCarryOverAndOffersTheShareAlone) {
    store()->setBoolForKey("goRoomFromClear", true);
    store()->setIntegerForKey("kurikoshi_money", 1500);
    store()->setBoolForKey(keys::kIsReward, true);
    store()->setIntegerForKey("last_scratch_day", kYesterday);
    Util::setRenzokuHensai(5);
    Util::setClearCount(2);
    showBar();
    // 15000 at the start plus the 1500 carried over.
    EXPECT_EQ(Util::getMoney(), 16500);
    // The defaults here and on the next line are the wrong answers, so a missing key fails too:
    // the flag must be stored as false and the amount as 0.
    EXPECT_FALSE(store()->getBoolForKey("goRoomFromClear", true));
    EXPECT_EQ(store()->getIntegerForKey("kurikoshi_money", -1), 0);
    // Nothing else of the chain ran.
    EXPECT_TRUE(store()->getBoolForKey(keys::kIsReward, false));
    EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), 0);
    EXPECT_EQ(cardOf(bar), nullptr);

    auto offers = childrenTagged(bar, 13);
    ASSERT_EQ(offers.size(), 1u);
    eng::Node* panel = offers[0]->getChildByTag(10);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Harness::allLabelTexts(panel),
              (std::vector<std::string>{
                  "恭喜第2次還清債務！\n還清時的現金保留了10％。\n\n在SNS發文支持\n再送您20,000元 現金！"}));
    EXPECT_FLOAT_EQ(panel->getContentSize().width, 150 * 1.8f);
    EXPECT_FLOAT_EQ(panel->getContentSize().height, 190 * 1.4f);
    // The slide is over within 0.55 seconds; other tests wait this long before they tap.
    harness.advance(0.55);
    EXPECT_FLOAT_EQ(panel->getPositionY(), winHeight() / 2);
}

// No carried-over amount is stored, so the money stays at 15000; the offer depends on the flag
// alone.
TEST_P(EventsTest, ReturnAfterAClearWithNothingCarriedOverStillOffersTheShare) {
    store()->setBoolForKey("goRoomFromClear", true);
    showBar();
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(childrenTagged(bar, 13).size(), 1u);
}

TEST_P(EventsTest, ShareSuccessPaysOnceClosesTheOfferAndAsksForAReview) {
    // Puts a server address into the app configuration for this test only. The destructor restores
    // the old configuration even when an ASSERT leaves the test early.
    struct ServerSetting {
        // Member initialisers run before the constructor body, so this holds the configuration as
        // it was before the change.
        platform::AppConfig saved = platform::AppConfig::current();
        ServerSetting() {
            platform::AppConfig config = saved;
            config.set("DEBTGAME_GAME_SERVER", "https://game.test");
            platform::AppConfig::setCurrent(config);
        }
        ~ServerSetting() { platform::AppConfig::setCurrent(saved); }
    } server;
    store()->setBoolForKey("goRoomFromClear", true);
    Util::setClearCount(1);
    Util::setTotalReturnMoney(1234567);
    showBar();
    harness.advance(0.55);
    eng::Node* offer = childrenTagged(bar, 13).at(0);
    ASSERT_TRUE(harness.tap(findButton(offer, "tw_icon.png")));
    auto shares = platform.java().callsTo("shareSNS_Java");
    ASSERT_EQ(shares.size(), 1u);
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string copy = files->getWritablePath() + "screenshot.png";
    // The text carries the clear count and the total with thousands separators, the link is the
    // configured server plus the store page, and the last argument is the path of the copied
    // picture.
    EXPECT_EQ(shares[0].args,
              (platform::JavaArgs{1, std::string("已經第1次還清了債務，一共還了1,234,567元！\n欠債什麼的很輕鬆啦。\n  #Dunmoor \n "),
                                  std::string("https://game.test/store.php"), copy}));
    // The picture handed over is a copy of the packaged race share picture.
    const eng::Data picture = files->getDataFromFile(files->fullPathForFilename("share_keiba.png"));
    // Without this check two failed reads would compare as equal and the test would pass.
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(files->getDataFromFile(copy), picture);
    ASSERT_NE(AppPlatform::getShareDelegate(), nullptr);
    harness.advance(0.2);
    EXPECT_EQ(childrenTagged(bar, 13).size(), 1u);   // the offer stays open while sharing

    // A cancelled share neither pays nor closes, and the offer can still be paid by the later
    // success.
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareCancel();
    EXPECT_EQ(childrenTagged(bar, 13).size(), 1u);
    EXPECT_EQ(Util::getMoney(), 15000);

    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    // 15000 plus the 20000 reward.
    EXPECT_EQ(Util::getMoney(), 35000);
    EXPECT_EQ(Harness::allLabelTexts(offer->getChildByTag(10)), (std::vector<std::string>{"贈送20,000元！"}));
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();   // a second report pays nothing
    EXPECT_EQ(Util::getMoney(), 35000);
    // After paying, the offer leaves without a tap: it is still there at 0.7 seconds and gone by
    // 1.3.
    harness.advance(0.7);
    EXPECT_EQ(childrenTagged(bar, 13).size(), 1u);
    harness.advance(0.6);
    EXPECT_TRUE(childrenTagged(bar, 13).empty());
    // One request in all, although success was reported twice.
    EXPECT_EQ(platform.commands().arguments("request_review").size(), 1u);
}

TEST_P(EventsTest, CloseOfTheOfferAsksForAReviewAndALateShareResultPaysNothing) {
    store()->setBoolForKey("goRoomFromClear", true);
    showBar();
    harness.advance(0.55);
    eng::Node* offer = childrenTagged(bar, 13).at(0);
    harness.tap(findButton(offer, "tw_icon.png"));
    ASSERT_TRUE(harness.tap(findButton(offer, "button4.png")));
    // The close tap already ends the claim to the reward, before the node is removed.
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();   // arrives while it slides out
    EXPECT_EQ(Util::getMoney(), 15000);
    harness.advance(0.6);
    EXPECT_TRUE(childrenTagged(bar, 13).empty());
    EXPECT_EQ(platform.commands().arguments("request_review").size(), 1u);
    // Now the offer no longer exists, and the report must still be harmless to the money.
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    EXPECT_EQ(Util::getMoney(), 15000);
}

// The exit popup and the share offer share their tag; each close keeps to its own popup.
TEST_P(EventsTest, ExitPopupOverTheShareOfferClosesItselfOnly) {
    store()->setBoolForKey("goRoomFromClear", true);
    showBar();
    harness.advance(0.55);
    eng::Node* offer = childrenTagged(bar, 13).at(0);
    harness.pressBack();
    harness.advance(0.55);
    // The exit popup hangs on the scene and the offer on the bar, so the same tag has to be looked
    // up under different parents.
    auto exits = childrenTagged(harness.scene(), 13);
    ASSERT_EQ(exits.size(), 1u);
    ASSERT_TRUE(harness.tap(findButton(exits[0], "button2.png")));
    harness.advance(0.6);
    EXPECT_TRUE(childrenTagged(harness.scene(), 13).empty());
    auto left = childrenTagged(bar, 13);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], offer);
    // The review request belongs to the close of the offer; the exit popup's close must not
    // trigger it.
    EXPECT_TRUE(platform.commands().arguments("request_review").empty());

    // The share reward goes to the offer, not to an exit popup opened over it.
    ASSERT_TRUE(harness.tap(findButton(offer, "tw_icon.png")));
    // Opens a second exit popup between the start of the share and its result.
    harness.pressBack();
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    EXPECT_EQ(Util::getMoney(), 35000);
    auto now = childrenTagged(harness.scene(), 13);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(Harness::allLabelTexts(now[0]), (std::vector<std::string>{"要退出遊戲嗎？"}));
    EXPECT_EQ(Harness::allLabelTexts(offer), (std::vector<std::string>{"贈送20,000元！"}));
}

TEST_P(EventsTest, DownloadRewardGivesOneWingWhenThePopupHasArrived) {
    store()->setBoolForKey(keys::kIsReward, true);
    showBar();
    // The flag is cleared when the popup opens, ahead of the wing, which is credited only on
    // arrival.
    EXPECT_FALSE(store()->getBoolForKey(keys::kIsReward, true));
    auto popups = childrenTagged(bar, 7);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->getLocalZOrder(), 8);
    EXPECT_EQ(Harness::allLabelTexts(popups[0]), (std::vector<std::string>{"感謝下載遊戲", "贈送1片\n金羽毛！"}));
    // Brackets the credit: still 1 wing at 0.4 seconds, 2 wings at 0.55.
    harness.advance(0.4);
    EXPECT_EQ(Util::getGoldWing(), 1);
    harness.advance(0.15);
    EXPECT_EQ(Util::getGoldWing(), 2);
    // Closing slides it out; the button stays enabled.
    auto* close = findButton(popups[0], "button4.png");
    ASSERT_TRUE(harness.tap(close));
    EXPECT_TRUE(close->isEnabled());
    harness.advance(0.55);
    EXPECT_TRUE(childrenTagged(bar, 7).empty());
    EXPECT_EQ(Util::getGoldWing(), 2);
}

// One row: the current streak, the number of bonuses already paid, and the wings expected from
// showing the bar.
struct StreakCase {
    int streak;
    int paidBefore;
    int wings;   // 0: no bonus
};

// In the paying rows the streak is a multiple of five and streak / 5 is above the paid count; that
// quotient is also the number of wings. So 10 with 1 paid gives 2 wings, while 9 with 1 paid gives
// none.
TEST_P(EventsTest, StreakBonusTable) {
    const StreakCase cases[] = {{4, 0, 0}, {5, 0, 1}, {9, 1, 0}, {10, 1, 2}, {15, 2, 3}, {0, 0, 0}};
    for (const auto& c : cases) {
        // All rows share one store, so wings, streak and paid count are set anew for each.
        Util::setGoldWing(1);
        Util::setRenzokuHensai(c.streak);
        Util::setRenzokuHensaiBonusCount(c.paidBefore);
        store()->setIntegerForKey("last_scratch_day", kYesterday);   // a card would show without a bonus
        showBar();
        // Long enough for the popup to arrive, since the wings are credited only then.
        harness.advance(0.6);
        if (c.wings == 0) {
            EXPECT_TRUE(childrenTagged(bar, 7).empty()) << c.streak;
            EXPECT_NE(cardOf(bar), nullptr) << c.streak;
            EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), c.paidBefore);
        } else {
            EXPECT_EQ(popupTitles(7), (std::vector<std::string>{"連續成功還清債務" + std::to_string(c.streak) + "次！"}));
            EXPECT_EQ(Util::getGoldWing(), 1 + c.wings) << c.streak;
            EXPECT_EQ(Util::getRenzokuHensaiBonusCount(), c.streak / 5);
            EXPECT_EQ(cardOf(bar), nullptr) << c.streak;   // the chain ended
        }
    }
}

TEST_P(EventsTest, DownloadRewardAndStreakBonusOpenTwoPopupsAndEachCloseKeepsToItsOwn) {
    store()->setBoolForKey(keys::kIsReward, true);
    Util::setRenzokuHensai(5);
    showBar();
    EXPECT_EQ(popupTitles(7), (std::vector<std::string>{"感謝下載遊戲", "連續成功還清債務5次！"}));
    harness.advance(0.55);
    // 1 at the start, 1 for the download and 5 / 5 = 1 for the streak.
    EXPECT_EQ(Util::getGoldWing(), 3);
    eng::Node* top = childrenTagged(bar, 7)[1];
    ASSERT_TRUE(harness.tap(findButton(top, "button4.png")));
    // A few steps into the slide, so the second tap hits a popup that is already leaving. It must
    // not take away the other popup, which has the same tag.
    harness.step(3);
    ASSERT_TRUE(harness.tap(findButton(top, "button4.png")));   // it stays enabled while leaving
    harness.advance(0.55);
    EXPECT_EQ(popupTitles(7), (std::vector<std::string>{"感謝下載遊戲"}));
}

TEST_P(EventsTest, TimeErrorStopsTheCardAndTheMessageButNotTheRewards) {
    Util::setTimeError(true);
    store()->setBoolForKey(keys::kIsReward, true);
    store()->setIntegerForKey("last_scratch_day", kYesterday);
    showBar();
    harness.advance(1.5);
    EXPECT_EQ(popupTitles(7), (std::vector<std::string>{"感謝下載遊戲"}));
    EXPECT_EQ(cardOf(bar), nullptr);

    // With today's card used up, the rest checks the message alone. The time error is still set,
    // and the old gift would otherwise bring a message on screen 1.
    store()->setIntegerForKey("last_scratch_day", kToday);
    Util::setLastMistugiGirlNo(1);
    Util::setLastMistugiDate(20240301);
    showBar(1);
    harness.advance(2.5);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());
}

TEST_P(EventsTest, DailyCardSlidesInOnAnyOrdinaryScreen) {
    Util::setLastMistugiGirlNo(1);   // a hostess message would wait behind the card
    Util::setLastMistugiDate(20240301);
    // Screen 1 is the one where the hostess message can appear, so only that pass really tests
    // that the message waits.
    for (int id : {4, 7, 1}) {
        store()->setIntegerForKey("last_scratch_day", kYesterday);
        showBar(id);
        ScratchCardLayer* card = cardOf(bar);
        ASSERT_NE(card, nullptr) << id;
        EXPECT_EQ(card->getLocalZOrder(), 8);
        EXPECT_EQ(card->getTag(), eng::Node::INVALID_TAG);
        // The card's position is relative to the bar, so it is converted before it is compared
        // with screen coordinates.
        eng::Vec2 world = bar->convertToWorldSpace(card->getPosition());
        EXPECT_FLOAT_EQ(world.x, 160);
        // The start position is one card height above the top edge, out of sight.
        EXPECT_FLOAT_EQ(world.y, winHeight() + card->getContentSize().height);
        // The card has not moved at 0.45 seconds and is centred by 1.05, so the slide begins after
        // a pause.
        harness.advance(0.45);
        EXPECT_FLOAT_EQ(bar->convertToWorldSpace(card->getPosition()).y, winHeight() + card->getContentSize().height);
        harness.advance(0.6);
        EXPECT_NEAR(bar->convertToWorldSpace(card->getPosition()).y, winHeight() / 2, 0.01);
        EXPECT_TRUE(childrenTagged(bar, 12).empty());
    }
    // A card is due here as well, but these screens do not show it.
    for (int id : {9, 10, 11, 15}) {
        store()->setIntegerForKey("last_scratch_day", kYesterday);
        showBar(id);
        EXPECT_EQ(cardOf(bar), nullptr) << id;
    }
}

TEST_P(EventsTest, NoCardEverAndTutorialTwentyNotDoneGetsNeitherCardNorMessage) {
    // Day 0 means no card so far. In that state the chain stops until tutorial20 is set, and the
    // message is held back too.
    store()->setIntegerForKey("last_scratch_day", 0);
    Util::setLastMistugiGirlNo(1);
    Util::setLastMistugiDate(20240301);
    showBar(1);
    harness.advance(2.5);
    EXPECT_EQ(cardOf(bar), nullptr);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());

    Util::setUserDefaultInt("tutorial20", 1);
    showBar(1);
    EXPECT_NE(cardOf(bar), nullptr);
}

TEST_P(EventsTest, No1HostessSendsHerMessageAfterOneSecondAndHerCloseGivesAWing) {
    // Hostesses 1 and 3 are both yesterday's No.1 of their club and both received a gift, so both
    // qualify; the bar must settle on 3.
    setYesterdaysNo1(3, 3);
    setYesterdaysNo1(1, 1);
    Util::setKyabaYesterdayMitsugiInfo(kYesterday, 1, 1);
    Util::setKyabaYesterdayMitsugiInfo(kYesterday, 3, 3);
    showBar(1);
    harness.advance(0.95);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());
    harness.advance(0.1);
    ASSERT_EQ(childrenTagged(bar, 12).size(), 1u);
    EXPECT_EQ(bar->getNo1GirlNo(), 3);
    eng::Node* layer = childrenTagged(bar, 12)[0];
    EXPECT_EQ(layer->getLocalZOrder(), 7);
    eng::Node* panel = layer->getChildByTag(10);
    ASSERT_NE(panel, nullptr);
    KyabaData* girl = Util::getKyabaData(3);
    ASSERT_NE(girl, nullptr);
    EXPECT_EQ(Harness::allLabelTexts(panel), (std::vector<std::string>{girl->getName(), girl->getLime()}));
    girl->release();
    // The layer is added after one second, but its panel waits above the screen: unmoved 0.6
    // seconds later, centred after 1.3.
    const float hidden = panel->getPositionY();
    EXPECT_GT(hidden, winHeight());
    harness.advance(0.6);
    EXPECT_FLOAT_EQ(panel->getPositionY(), hidden);
    harness.advance(0.7);
    EXPECT_FLOAT_EQ(panel->getPositionY(), winHeight() / 2);
    EXPECT_NE(panel->getChildByTag(11), nullptr);

    ASSERT_TRUE(harness.tap(findButton(panel, "button4.png")));
    // The day is written at the tap, not at the end of the slide. This entry keeps the message
    // away for the rest of the day.
    EXPECT_EQ(store()->getIntegerForKey("last_lime_check_day", 0), kToday);
    harness.advance(0.55);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());
    EXPECT_EQ(popupTitles(7), (std::vector<std::string>{"No.1指名獎勵"}));
    harness.advance(0.55);
    // The reward popup opens once the message has left, and its wing comes on arrival: 1 + 1 = 2.
    EXPECT_EQ(Util::getGoldWing(), 2);

    // Once closed today, the next home-screen bar shows nothing.
    showBar(1);
    harness.advance(2.0);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());
}

TEST_P(EventsTest, WithoutANo1OneOfYesterdaysReceiversThanksThePlayer) {
    // Hostess 1 is No.1 but got no gift, and the receivers 2 and 4 are not No.1, so the bar falls
    // back to a thank-you from one of the receivers.
    setYesterdaysNo1(3, 1);
    Util::setKyabaYesterdayMitsugiInfo(kYesterday, 2, 2);
    Util::setKyabaYesterdayMitsugiInfo(kYesterday, 2, 4);
    showBar(1);
    harness.advance(1.1);
    ASSERT_EQ(childrenTagged(bar, 12).size(), 1u);
    EXPECT_EQ(bar->getNo1GirlNo(), 0);
    // The random source is not seeded here, so either receiver is right; the text must match the
    // one picked.
    int picked = bar->getRandomGirlNo();
    ASSERT_TRUE(picked == 2 || picked == 4) << picked;
    auto texts = Harness::allLabelTexts(childrenTagged(bar, 12)[0]);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], hostessText(picked, 1));
    harness.advance(1.3);
    harness.tap(findButton(childrenTagged(bar, 12)[0], "button4.png"));
    harness.advance(0.6);
    EXPECT_TRUE(childrenTagged(bar, 7).empty());   // no reward
}

// The pick comes from the game's one seedable random source: a seed gives always the same hostess.
TEST_P(EventsTest, TheThankingHostessIsTheSeededPick) {
    setYesterdaysNo1(3, 1);
    for (int girl : {2, 3, 4}) Util::setKyabaYesterdayMitsugiInfo(kYesterday, 2, girl);
    // These pairs hold only while the pick draws from the random source in the same way. An
    // additional draw before it or another order of the candidates can change them.
    const struct {
        uint32_t seed;
        int girl;
    } cases[] = {{1, 3}, {4, 4}, {5, 2}, {7, 2}};
    for (const auto& c : cases) {
        // Clears the once-a-day mark so that it cannot suppress the message in any pass.
        store()->setIntegerForKey("last_lime_check_day", 0);
        Util::randomEngine().seed(c.seed);
        showBar(1);
        harness.advance(1.1);
        EXPECT_EQ(bar->getRandomGirlNo(), c.girl) << c.seed;
        ASSERT_EQ(childrenTagged(bar, 12).size(), 1u) << c.seed;
        EXPECT_EQ(Harness::allLabelTexts(childrenTagged(bar, 12)[0]).back(), hostessText(c.girl, 1)) << c.seed;
    }
}

TEST_P(EventsTest, TheLastGiftsHostessAsksForAVisitUnlessTheGiftWasToday) {
    // With neither a No.1 nor receivers from yesterday, the hostess of the last gift is the
    // remaining sender.
    Util::setLastMistugiGirlNo(1);
    Util::setLastMistugiDate(20240307);
    showBar(1);
    harness.advance(1.1);
    ASSERT_EQ(childrenTagged(bar, 12).size(), 1u);
    EXPECT_EQ(Harness::allLabelTexts(childrenTagged(bar, 12)[0]).back(), hostessText(1, 2));
    // Shown but not closed: the next bar tries again.
    showBar(1);
    harness.advance(1.1);
    EXPECT_EQ(childrenTagged(bar, 12).size(), 1u);
    // Not on other screens.
    showBar(4);
    harness.advance(1.5);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());

    Util::setLastMistugiDate(kToday);
    showBar(1);
    harness.advance(1.5);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());

    // Date 0 and hostess 0 stand for no gift at all, so nobody is left to write.
    Util::setLastMistugiDate(0);
    Util::setLastMistugiGirlNo(0);
    showBar(1);
    harness.advance(1.5);
    EXPECT_TRUE(childrenTagged(bar, 12).empty());
}

TEST_P(EventsTest, CreditsStopAtTheLargestStoredValue) {
    // Only 100 below the limit, so the 1500 carried over cannot fit and the sum is held at
    // INT_MAX.
    Util::setMoney(INT_MAX - 100);
    store()->setBoolForKey("goRoomFromClear", true);
    store()->setIntegerForKey("kurikoshi_money", 1500);
    showBar();
    EXPECT_EQ(Util::getMoney(), INT_MAX);
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(findButton(childrenTagged(bar, 13).at(0), "tw_icon.png")));
    // Lowered again while the offer is open, so that the share reward has to meet the limit by
    // itself.
    Util::setMoney(INT_MAX - 5);
    Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
    EXPECT_EQ(Util::getMoney(), INT_MAX);

    Util::setGoldWing(INT_MAX - 1);
    // With no bonus paid so far, 10 / 5 = 2 wings are due and only 1 fits. The first bar cleared
    // the return flag, so this time the chain gets as far as the streak.
    Util::setRenzokuHensai(10);
    showBar();
    harness.advance(0.6);
    EXPECT_EQ(Util::getGoldWing(), INT_MAX);

    // The edges of the sum: already at the limit, a negative total that passes unchanged, and a
    // total that lands exactly on the limit.
    EXPECT_EQ(HeaderMenuLayer::addCapped(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(HeaderMenuLayer::addCapped(-5, 3), -2);
    EXPECT_EQ(HeaderMenuLayer::addCapped(INT_MAX - 1, 1), INT_MAX);
}

} // namespace
