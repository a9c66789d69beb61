// Gifts on the hostess floor: the points and thanks of each gift, full satisfaction and its reward, the
// tutorial gift, paying (the cash is checked again at yes), the popup buttons' first tap, the signed
// score upload, the cut-in, the thanks, the tutorial-27 step, the reward popup and its shares.
#include <algorithm>
#include <climits>
#include <set>

#include "CabaretFixture.h"
#include "Director.h"
#include "FileUtils.h"
#include "HttpPump.h"
#include "cabaret/KyabaKit.h"

using cabaret_test::CabaretTest;
using cabaret_test::kDigest;
using cabaret_test::kSigningKey;

namespace {

// Adds the steps of giving a gift: open the menu, choose a cell, answer the confirmation, then
// read what reached the server. The helpers move the clock far enough for each panel to land, so a
// test can tap straight after them.
class GiftTest : public CabaretTest {
protected:
    // The base sets up the game first; then hostess 1 gets her save row, so tests can set and read
    // her satisfaction without opening her profile.
    void SetUp() override {
        CabaretTest::SetUp();
        Util::initKyabaData(1);
    }
    eng::Node* floorNode(std::initializer_list<int> path) {
        std::vector<int> full{KyabaFloorScene::kTagBackground};
        full.insert(full.end(), path);
        KyabaFloorScene* floor = running<KyabaFloorScene>();
        return floor ? testing_support::Harness::find(floor, full) : nullptr;
    }
    // The floor of hostess 1 once she has greeted, with the gift menu open.
    KyabaFloorScene* openMenu() {
        // She has greeted after about three seconds. The rest of the wait lets the gift menu drop
        // in before a cell is tapped.
        KyabaFloorScene* floor = openFloor(1);
        harness.advance(3.1);
        EXPECT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagGiftButton, 1})));
        harness.advance(0.55);
        return floor;
    }
    // The nine gifts lie in three menus of three, tagged 4, 5 and 6, and each item's tag is its
    // goods number. Gift 7, for example, is in menu 4 + 6 / 3 = 6. The result is null while the
    // gift menu is not up.
    eng::MenuItemSprite* cell(int goodsNo) {
        return dynamic_cast<eng::MenuItemSprite*>(
            floorNode({KyabaFloorScene::kTagPopup, KyabaFloorScene::kTagPanel, 4 + (goodsNo - 1) / 3, goodsNo}));
    }
    // In the question, 1 is yes and 2 is no. In the notices about missing cash or a failed gift, 1
    // is the only button and closes them, so the same call serves both.
    eng::MenuItem* confirmButton(int tag) {
        return dynamic_cast<eng::MenuItem*>(
            floorNode({KyabaFloorScene::kTagConfirm, KyabaFloorScene::kTagPanel, 4, tag}));
    }
    // Taps through the lines of the tutorial window in the middle of the screen.
    void readWindow(int lines) {
        const eng::Size v = eng::Director::getInstance()->getVisibleSize();
        for (int i = 0; i < lines; ++i) {
            harness.tap(eng::Vec2(v.width / 2, v.height / 2));
            harness.advance(0.8);
        }
    }
    // A failed assertion leaves this helper but not the test that called it, so the test goes on
    // and reports its own failures as well.
    void choose(int goodsNo) {
        ASSERT_TRUE(harness.tap(cell(goodsNo)));
        harness.advance(0.55);
    }
    // Lets waiting requests finish before reading, then keeps those for the upload path. The
    // server's list is not emptied, so the result covers everything sent since the test began.
    std::vector<testing_support::LoopbackRequest> uploads() {
        EXPECT_TRUE(testing_support::pumpHttp());
        std::vector<testing_support::LoopbackRequest> out;
        for (const auto& r : server.requests())
            if (r.path == "/api/kyaba_money_upload.php") out.push_back(r);
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, GiftTest, ::testing::Values(960.0f, 1136.0f));

// The favourites are compared in order and the first match wins. Any other gift is worth 5 points
// and draws one of the two lowest thanks levels at random.
TEST_P(GiftTest, FavouritesCountMostInTheirOrder) {
    KyabaData girl;
    girl.setLike1stNo(1);
    girl.setLike2ndNo(2);
    girl.setLike3rdNo(3);
    struct Case {
        int goods, points, thanks;
    } cases[] = {{1, 30, 5}, {2, 20, 4}, {3, 10, 3}};
    for (const Case& c : cases) {
        KyabaFloorScene::GiftEffect e = KyabaFloorScene::giftEffect(girl, c.goods);
        EXPECT_EQ(e.points, c.points) << c.goods;
        EXPECT_EQ(e.thanksLevel, c.thanks) << c.goods;
    }
    std::set<int> thanks;
    // The level is random, so one call proves nothing; sixty draws make it all but certain that
    // both values turn up.
    for (int i = 0; i < 60; ++i) {
        KyabaFloorScene::GiftEffect e = KyabaFloorScene::giftEffect(girl, 7);
        EXPECT_EQ(e.points, 5);
        thanks.insert(e.thanksLevel);
    }
    EXPECT_EQ(thanks, (std::set<int>{1, 2}));
    girl.setLike2ndNo(1); // first and second favourite at once: the first counts
    EXPECT_EQ(KyabaFloorScene::giftEffect(girl, 1).points, 30);
}

// The sum is split into hundreds and a rest: 95 + 30 = 125 gives one satisfaction and leaves 25.
// Exactly 100 counts and leaves 0, and 150 + 260 = 410 gives four at once and leaves 10.
TEST_P(GiftTest, EveryFullHundredIsOneSatisfaction) {
    struct Case {
        int before, added, points, times;
    } cases[] = {{0, 20, 20, 0}, {95, 30, 25, 1}, {80, 20, 0, 1}, {99, 5, 4, 1}, {70, 29, 99, 0}, {150, 260, 10, 4}};
    for (const Case& c : cases) {
        KyabaFloorScene::Satisfaction s = KyabaFloorScene::addPoints(c.before, c.added);
        EXPECT_EQ(s.points, c.points) << c.before << "+" << c.added;
        EXPECT_EQ(s.times, c.times) << c.before << "+" << c.added;
    }
}

// Calls the payment without any screen. It takes the hostess, the reward item, the price and the
// points; on false the cash and her rate must stand as they were.
TEST_P(GiftTest, APaymentChangesTheCashPointsCountAndStockTogetherOrNothing) {
    Util::setKyabaManzokuRate(1, 90);
    // The stock starts at the largest int, so adding one more would overflow unless the count is
    // capped.
    Util::setUserItem(101, INT_MAX);
    KyabaFloorScene::Satisfaction result;
    EXPECT_FALSE(KyabaFloorScene::payGift(1, 101, 15001, 30, &result));   // short by one yuan
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 90);

    // The price equals the cash, which is enough. The points go from 90 to 120, so one
    // satisfaction is counted and 20 stay.
    ASSERT_TRUE(KyabaFloorScene::payGift(1, 101, 15000, 30, &result));
    EXPECT_EQ(result.points, 20);
    EXPECT_EQ(result.times, 1);
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 20);
    EXPECT_EQ(Util::getKyabaManzokuLevel(1), 1);
    EXPECT_EQ(Util::getUserItemNum(101), INT_MAX);   // held at the limit

    // From 20, another 90 makes 110 and crosses a hundred again, which hands out the item given in
    // the call. The price of 0 works with an empty purse.
    ASSERT_TRUE(KyabaFloorScene::payGift(1, 102, 0, 90, &result));   // a first reward item gets its row
    EXPECT_EQ(Util::getUserItemNum(102), 1);
}

// Forces a failure inside the save while the player has enough cash. The payment must then leave
// no trace, neither in the cash nor on the server, and the player must be told.
TEST_P(GiftTest, AGiftTheSaveCannotTakeIsToldAndNothingIsPaidOrUploaded) {
    openMenu();
    choose(3);
    // The trigger aborts each update of her rate. Her row exists since SetUp, so the payment has
    // to update it and runs into the trigger.
    bars_test::runSql(harness.writablePath() + "/app.db",
                      "CREATE TRIGGER refuse BEFORE UPDATE ON user_kyaba_manzoku_rate "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    harness.advance(0.55);
    EXPECT_EQ(Util::getMoney(), 15000);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 0);
    eng::Node* panel = floorNode({KyabaFloorScene::kTagConfirm, KyabaFloorScene::kTagPanel});
    ASSERT_NE(panel, nullptr);
    // The notice uses the confirmation's place and tags, so the question must be gone as well as
    // the new text present.
    EXPECT_TRUE(hasText(panel, "送禮失敗，\n現金沒有扣除。"));
    EXPECT_FALSE(hasText(panel, "要選這個嗎？"));
    // Only its close button, which leaves the gift menu open for another try.
    EXPECT_EQ(KyabaKit::buttons(panel).size(), 1u);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    harness.advance(0.55);
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagConfirm}), nullptr);
    EXPECT_NE(floorNode({KyabaFloorScene::kTagPopup}), nullptr);
    EXPECT_TRUE(uploads().empty());
    // A blocker left behind would swallow later taps and hold the player on the floor.
    EXPECT_EQ(running<KyabaFloorScene>()->getChildByTag(KyabaFloorScene::kTagBlocker), nullptr);
}

// While tutorial 26 is open, the menu steers the player to one gift: the second favourite, number
// 2 at 2000. The others are grey and dead, as long as the cash covers that gift.
TEST_P(GiftTest, DuringTheTutorialOnlyTheAffordableSecondFavouriteIsActive) {
    Util::setUserDefaultInt(keys::kTutorial26, 0);
    openMenu();
    for (int no = 1; no <= 9; ++no) {
        ASSERT_NE(cell(no), nullptr) << no;
        EXPECT_EQ(cell(no)->isEnabled(), no == 2) << no;
        EXPECT_EQ(cell(no)->getNormalImage()->getColor() == eng::Color3B(100, 100, 100), no != 2) << no;
    }
    EXPECT_NE(cell(2)->getChildByTag(KyabaFloorScene::kTagArrow), nullptr);

    // A player who cannot pay for it may choose any gift instead of being stuck.
    Util::setMoney(1500);
    // With 1500 the tutorial gift is out of reach, so the restriction is dropped, while the
    // tutorial window still shows its three lines and has to be read first.
    openMenu();
    harness.advance(1.0);
    readWindow(3);
    for (int no = 1; no <= 9; ++no) EXPECT_TRUE(cell(no)->isEnabled()) << no;
    EXPECT_EQ(cell(2)->getChildByTag(KyabaFloorScene::kTagArrow), nullptr);
    choose(1);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    // Gift 1 costs 1000 and leaves 500. Giving it completes the tutorial step although it is not
    // the gift the tutorial points at.
    EXPECT_EQ(Util::getMoney(), 500);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial26), 1);
}

// Gift 2 costs 2000, so the test stands on both sides of the limit: 1999 brings the notice, 2000
// brings the question and leaves 0.
TEST_P(GiftTest, AGiftOfExactlyTheCashIsTakenAndOneYuanMoreIsShort) {
    Util::setMoney(1999);
    openMenu();
    choose(2);
    EXPECT_TRUE(hasText(floorNode({KyabaFloorScene::kTagConfirm}), "現金不足"));
    eng::Node* menu = floorNode({KyabaFloorScene::kTagConfirm, KyabaFloorScene::kTagPanel, 4});
    ASSERT_NE(menu, nullptr);
    // The notice offers nothing to confirm, so its menu holds the close button alone.
    EXPECT_EQ(menu->getChildrenCount(), 1u);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    harness.advance(0.55);
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagConfirm}), nullptr);
    EXPECT_NE(floorNode({KyabaFloorScene::kTagPopup}), nullptr); // the menu stays open
    EXPECT_EQ(Util::getMoney(), 1999);

    Util::setMoney(2000);
    // The same open menu is used again after the cash has changed, so the amount must be read when
    // a gift is chosen and not when the menu is built.
    choose(2);
    EXPECT_TRUE(hasText(floorNode({KyabaFloorScene::kTagConfirm}), "要選這個嗎？"));
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 20);
}

// Gift 5 costs 5000, which 15000 covers when it is chosen. The cash then drops to 4999 before yes,
// so the payment has to check again and refuse.
TEST_P(GiftTest, TheCashIsCheckedAgainAtYes) {
    openMenu();
    choose(5);
    Util::setMoney(4999); // spent elsewhere while the confirmation was open
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    EXPECT_EQ(Util::getMoney(), 4999);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 0);
    harness.advance(0.55);
    // The question leaves first and the notice takes its place, hence the wait before the text is
    // read.
    EXPECT_TRUE(hasText(floorNode({KyabaFloorScene::kTagConfirm}), "現金不足"));
    EXPECT_TRUE(uploads().empty());
}

// Both orders are tried: no followed by yes, and yes twice. One answer must count, because a
// second yes would pay and upload another gift.
TEST_P(GiftTest, TheFirstTapOfTheConfirmationDisablesBothButtons) {
    openMenu();
    choose(4);
    ASSERT_TRUE(harness.tap(confirmButton(2))); // no ...
    ASSERT_FALSE(confirmButton(1)->isEnabled());
    // The result is not asserted, since a tap on a dead button may be turned down; what matters is
    // the unchanged cash below.
    harness.tap(confirmButton(1)); // ... then yes: nothing
    harness.advance(0.55);
    EXPECT_EQ(Util::getMoney(), 15000);

    choose(4);
    // The pointer is kept so that both taps reach the same button even though the first one
    // already starts to close the popup.
    eng::MenuItem* yes = confirmButton(1);
    ASSERT_TRUE(harness.tap(yes));
    harness.tap(yes); // yes twice: one gift
    // One gift 4 takes 4000 from 15000. It is no favourite, so the rate is 5; a second gift would
    // show as 7000 and 10.
    EXPECT_EQ(Util::getMoney(), 11000);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 5);
    EXPECT_EQ(uploads().size(), 1u);
}

// Follows one gift through everything it changes: 95 + 30 = 125 leaves 25 points, the count goes
// from 2 to 3, the stock of her item from 3 to 4, and the cash drops by 1000.
TEST_P(GiftTest, AFullySatisfiedHostessGivesHerItemAndTheGiftIsUploadedSigned) {
    Util::setKyabaManzokuRate(1, 95);
    Util::setKyabaManzokuLevel(1, 2);
    Util::setUserItem(101, 3);
    openMenu();
    choose(1);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    EXPECT_EQ(Util::getMoney(), 14000);
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 25);
    EXPECT_EQ(Util::getKyabaManzokuLevel(1), 3);
    EXPECT_EQ(Util::getUserItemNum(101), 4);
    EXPECT_EQ(Util::getUserDefaultInt("item101"), 1);
    EXPECT_EQ(Util::getLastMistugiDate(), bars_test::kToday);
    EXPECT_EQ(Util::getLastMistugiGirlNo(), 1);
    // The label is read without moving the clock, so it has to follow the payment at once.
    EXPECT_EQ(testing_support::Harness::labelText(floorNode({KyabaFloorScene::kTagSatisfaction})), "滿足次數 3次 ");

    std::vector<testing_support::LoopbackRequest> sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    // The score is the price of the gift, not its points. The digest comes last and is not part of
    // the signed text.
    EXPECT_EQ(sent[0].body, std::string("uno=7&level=1&gno=1&score=1000&sid=") + kDigest);
    auto digests = platform.java().callsTo("createSha256");
    ASSERT_EQ(digests.size(), 1u);
    // The signed text is the key followed by the values 7, 1, 1 and 1000 in the order of the
    // request, with nothing between them. A change in their order would give another digest.
    EXPECT_EQ(std::get<std::string>(digests[0].args.at(0)), std::string(kSigningKey) + "7111000");
    // Neither the constant nor the signed text reaches the log.
    for (const std::string& line : logs.lines()) EXPECT_EQ(line.find(kSigningKey), std::string::npos) << line;
}

// The configuration is replaced before the floor opens and names the server alone. The gift itself
// still counts, 10 points for the third favourite; just the upload is left out.
TEST_P(GiftTest, WithoutASigningKeyNothingIsUploaded) {
    platform::AppConfig config;
    config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
    platform::AppConfig::setCurrent(config);
    openMenu();
    choose(3);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 10);
    EXPECT_TRUE(uploads().empty());
}

// The three gifts together cost 7000 of 15000 and bring 30 + 20 + 5 = 55 points. The rate thus
// stays below 100, where the reward would replace these thanks lines.
TEST_P(GiftTest, AFavouritePlaysItsCutInAnOrdinaryGiftDoesNot) {
    struct Case {
        int goods;
        bool cutIn, rose;
    } cases[] = {{1, true, true}, {2, true, false}, {4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goods);
        // Calls pile up over the passes, so the record is emptied for each gift to be counted on
        // its own.
        audio->clear();
        openMenu();
        choose(c.goods);
        ASSERT_TRUE(harness.tap(confirmButton(1)));
        harness.advance(0.55); // the confirmation leaves
        // The cut-in uses the same tag as the gift menu. With an ordinary gift the menu has left
        // too, so nothing may be found under it.
        eng::Node* layer = floorNode({KyabaFloorScene::kTagPopup});
        EXPECT_EQ(layer != nullptr, c.cutIn);
        EXPECT_EQ(effects("kyaba_cutin.mp3"), c.cutIn ? 1 : 0);
        if (c.cutIn) {
            EXPECT_EQ(audio->callsNamed("pauseBackgroundMusic").size(), 1u);
            harness.advance(0.6);
            // The picture is the last child of the layer, and the rose of the first favourite is
            // one more child on it. The layer pointer may be used only until the cut-in ends.
            eng::Node* picture = layer->getChildren().back();
            EXPECT_EQ(picture->getChildrenCount(), c.rose ? 2u : 1u);
            // Brings the cut-in to 2.5 seconds, just past its end, so that its layer is gone and
            // the music is back while the thanks are still running.
            harness.advance(1.9);
            EXPECT_EQ(floorNode({KyabaFloorScene::kTagPopup}), nullptr);
            EXPECT_EQ(audio->callsNamed("resumeBackgroundMusic").size(), 1u);
        }
        // The thanks: the blocker, the capture and her line of that level.
        KyabaFloorScene* floor = running<KyabaFloorScene>();
        EXPECT_NE(floor->getChildByTag(KyabaFloorScene::kTagBlocker), nullptr);
        EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(harness.writablePath() + "/capture.png"));
        eng::Node* balloon = floorNode({KyabaFloorScene::kTagBalloon});
        ASSERT_NE(balloon, nullptr);
        const std::string line = testing_support::Harness::labelText(balloon->getChildren().at(0));
        // An ordinary gift draws level 1 or 2 at random, so either line is right; a favourite has
        // one fixed level and one line.
        if (c.goods == 4) {
            EXPECT_TRUE(line == "謝1" || line == "謝2") << line;
        } else {
            EXPECT_EQ(line, c.goods == 1 ? "謝5" : "謝4");
        }
        // The thanks hold the blocker for about a second. After that the floor can be used again
        // and her chat timer runs once more.
        harness.advance(1.05);
        EXPECT_EQ(floor->getChildByTag(KyabaFloorScene::kTagBlocker), nullptr);
        EXPECT_TRUE(floor->isScheduled(&KyabaFloorScene::talkKayabaTimer));
    }
}

// Both switches are set before the floor opens. Resuming after the cut-in would start music for a
// player who turned it off, so the call must not be made.
TEST_P(GiftTest, WithSoundOffTheCutInIsSilentAndTheMusicStaysOff) {
    store()->setBoolForKey(keys::kSe, false);
    store()->setBoolForKey(keys::kBgm, false);
    openMenu();
    choose(1);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    harness.advance(0.55 + 2.5);
    EXPECT_EQ(effects("kyaba_cutin.mp3"), 0);
    EXPECT_TRUE(audio->callsNamed("resumeBackgroundMusic").empty());
}

// Plays a new player's first visit from greeting to the last step. Paying completes five of the
// keys at once, while tutorial 27 is marked after the thanks and points at the way out.
TEST_P(GiftTest, TheFirstGiftEverEndsInTutorial27AndASilentHostess) {
    for (const char* key : {keys::kTutorial10, keys::kTutorial11, keys::kTutorial12, keys::kTutorial14,
                            keys::kTutorial26, keys::kTutorial27}) {
        Util::setUserDefaultInt(key, 0);
    }
    KyabaFloorScene* floor = openFloor(1);
    // She greets first and the window of tutorial 14 follows, so the wait is longer than for a
    // player past the tutorial.
    harness.advance(4.6);
    readWindow(4); // tutorial 14: the tap after the last line closes it
    ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagGiftButton, 1})));
    harness.advance(1.4);
    readWindow(3); // tutorial 26
    choose(2);
    // Whatever button the tutorial left alone, the gift lets every button act again.
    Util::setOnlyButton(button_id::kFooterHome);
    // A restriction to the footer's home button is in force at this point, and the gift must lift
    // it. Otherwise the player would stay limited to that button after the tutorial.
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    EXPECT_EQ(store()->getIntegerForKey(keys::kOnlyButtonId, -1), button_id::kAll);
    EXPECT_TRUE(Util::isOnlyButton(button_id::kFooterCasino));
    for (const char* key :
         {keys::kTutorial10, keys::kTutorial11, keys::kTutorial12, keys::kTutorial14, keys::kTutorial26})
        EXPECT_EQ(Util::getUserDefaultInt(key), 1) << key;
    EXPECT_EQ(Util::getKyabaManzokuRate(1), 20);
    // Adds up the confirmation leaving, the cut-in of the second favourite and the thanks.
    harness.advance(0.55 + 2.45 + 1.55);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial27), 1);
    EXPECT_EQ(floor->getChildByTag(KyabaFloorScene::kTagBlocker), nullptr);
    eng::Node* arrow = floorNode({KyabaFloorScene::kTagArrow});
    eng::Node* back = floorNode({KyabaFloorScene::kTagReturn});
    ASSERT_NE(arrow, nullptr);
    // The arrow sits straight below the return button: lower on the screen, at the same horizontal
    // position.
    EXPECT_LT(arrow->getPositionY(), back->getPositionY());
    EXPECT_FLOAT_EQ(arrow->getPositionX(), back->getPositionX());
    // After the first gift she stays silent, unlike in later visits, where the timer starts again
    // after the thanks.
    EXPECT_FALSE(floor->isScheduled(&KyabaFloorScene::talkKayabaTimer));
}

// Starts at 90, so the 10 points of the third favourite make exactly 100 and lead to the reward
// instead of the usual thanks.
TEST_P(GiftTest, TheRewardPopupNamesTheItemInRedAndSharesTheCapture) {
    Util::setKyabaManzokuRate(1, 90);
    openMenu();
    choose(3);
    ASSERT_TRUE(harness.tap(confirmButton(1)));
    harness.advance(0.55 + 2.45); // the confirmation leaves, the cut-in plays: the thanks begin
    harness.advance(2.05);
    eng::Node* balloon = floorNode({KyabaFloorScene::kTagBalloon});
    ASSERT_NE(balloon, nullptr);
    // This line comes from her own row and not from the thanks table, whose line for this gift
    // would be the one of level 3.
    EXPECT_EQ(testing_support::Harness::labelText(balloon->getChildren().at(0)), "哇，送我的嗎？");
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagPopup}), nullptr);
    // The popup waits until her line has been up for a while, so the balloon and the panel do not
    // compete.
    harness.advance(2.55);
    eng::Node* panel = floorNode({KyabaFloorScene::kTagPopup, KyabaFloorScene::kTagPanel});
    ASSERT_NE(panel, nullptr);
    // Built from her name, a count of one and the item's name. The label is found by the whole
    // text, which checks the wording at the same time.
    const std::string text = "成功讓公關小姐小雪感到滿足\n獲得了 1個\n[小雪的護身符]！";
    eng::Label* label = nullptr;
    for (eng::Node* child : panel->getChildren()) {
        auto* l = dynamic_cast<eng::Label*>(child);
        if (l && l->getString() == text) label = l;
    }
    ASSERT_NE(label, nullptr);
    const std::vector<std::string> chars = Util::getOneChara(text);
    const size_t open = std::find(chars.begin(), chars.end(), "[") - chars.begin();
    const size_t close = std::find(chars.begin(), chars.end(), "]") - chars.begin();
    // Needs both brackets with at least one character between them. If neither is found, both
    // positions equal the size and this fails before the loop could pass on nothing.
    ASSERT_LT(open + 1, close);
    for (size_t i = 0; i < chars.size(); ++i) {
        // Here the name alone is red and the brackets keep the colour of the rest, whereas the
        // refusal at the entrance has red brackets around a blue name.
        const bool inside = i > open && i < close;
        EXPECT_EQ(label->getLetterColor(static_cast<int>(i)) == eng::Color3B(255, 0, 0), inside) << i;
    }
    EXPECT_EQ(running<KyabaFloorScene>()->getChildByTag(KyabaFloorScene::kTagBlocker), nullptr);

    harness.advance(0.55);   // the panel lands
    eng::Node* share = floorNode({KyabaFloorScene::kTagPopup, KyabaFloorScene::kTagPanel, 4, 1});
    ASSERT_TRUE(harness.tap(share));
    // Sharing neither closes the popup nor disables its buttons, so both can be used one after the
    // other. The number of the button reaches the platform as the first argument.
    ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagPopup, KyabaFloorScene::kTagPanel, 4, 2})));
    auto posts = platform.java().callsTo("shareSNS_Java");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(std::get<int>(posts[0].args.at(0)), 1);
    EXPECT_EQ(std::get<int>(posts[1].args.at(0)), 2);
    // The share text word for word (the third line begins with an ideographic space).
    const std::string words = "讓公關小姐滿足了呢。\n已經深深地愛上我了。\n\u3000#Dunmoor \n ";
    EXPECT_EQ(std::get<std::string>(posts[0].args.at(1)), words);
    EXPECT_EQ(std::get<std::string>(posts[1].args.at(1)), words);
    EXPECT_TRUE(logs.contains("m_sns_message => " + words));
    EXPECT_EQ(std::get<std::string>(posts[0].args.at(2)), server.baseUrl() + "/store.php");
    // Both posts carry the same last argument, so the second share does not switch to another
    // picture.
    EXPECT_EQ(posts[0].args.at(3), posts[1].args.at(3));
    // The result of a share goes to the registered delegate, which has to be the floor itself. The
    // cast gives the address of its ShareDelegate part, the form in which the pointer is stored.
    EXPECT_EQ(AppPlatform::getShareDelegate(), static_cast<ShareDelegate*>(running<KyabaFloorScene>()));
    EXPECT_NE(floorNode({KyabaFloorScene::kTagPopup}), nullptr); // the popup stays open

    // The close button sits in a menu of its own, tagged 5. Its tap also disables the share
    // buttons at once, and the kept pointer stays usable until the popup has left.
    ASSERT_TRUE(harness.tap(floorNode({KyabaFloorScene::kTagPopup, KyabaFloorScene::kTagPanel, 5, 1})));
    EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(share)->isEnabled());
    harness.advance(0.55);
    EXPECT_EQ(floorNode({KyabaFloorScene::kTagPopup}), nullptr);
}

} // namespace
