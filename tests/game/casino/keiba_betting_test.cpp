// The betting screen: race choice and its gates, line-up, carousel, ticket count and purchase.
#include <algorithm>
#include <set>

#include "Scale9Sprite.h"
#include "casino/KeibaParts.h"
#include "shop/ShopScene.h"
#include "keiba_fixture.h"

namespace {

using keiba_test::KeibaTest;
using testing_support::Harness;
using eng::Node;

// The tests drive the screen partly by taps and partly by calling its methods, then read the
// nodes, the stored values and the getters. Most popups hang below the background, while the
// purchase confirmation hangs on the screen itself. Popups and carousel turns take time, so the
// tests advance the clock between steps, usually 0.6 s for a popup and 0.3 s for a turn.
class KeibaBettingTest : public KeibaTest {
protected:
    eng::Node* popup() { return bg()->getChildByTag(KeibaScene::kTagPopup); }
    // The same tag is used by the confirmation, by the preparing popup of a new line-up and by the
    // blocker of a race button. A non-null result alone therefore does not prove a confirmation;
    // the tests ask for its panel as well.
    eng::Node* confirmation() { return betting()->getChildByTag(KeibaScene::kTagBlocker); }
    // Passes null through, so a missing popup turns up as a missing panel in the caller's check.
    eng::Node* panelOf(eng::Node* popup) { return popup ? popup->getChildByTag(KeibaScene::kTagPanel) : nullptr; }
    // The ticket-count popup's OK button (the first item of its menu).
    eng::MenuItem* popupButton(eng::Node* panel, size_t index) {
        for (Node* child : panel->getChildren()) {
            if (auto* menu = dynamic_cast<eng::Menu*>(child)) {
                // Index 0 is the action of the popup and index 1 its close button. A menu with too
                // few items is passed over and the search goes on with the next one. The panel
                // itself must not be null.
                if (index < menu->getChildren().size()) return dynamic_cast<eng::MenuItem*>(menu->getChildren()[index]);
            }
        }
        return nullptr;
    }
    // Opens the count popup, sets the whole text at once and applies it without a tap. It returns
    // the error line, which is empty when the count was taken. In that case the popup is still
    // closing, so callers let 0.6 s pass before they go on.
    std::string typeCount(const std::string& text) {
        betting()->showSheetInput();
        harness.step();
        Node* panel = panelOf(popup());
        auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(KeibaScene::kTagEditBox));
        EXPECT_TRUE(box && box->isEditing());
        box->setText(text);
        betting()->applyTicketCountInput();
        return Harness::labelText(panel->getChildByTag(KeibaScene::kTagErrorLine));
    }
    std::vector<int> stored(int raceNo) { return Util::getRunHorse(raceNo); }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, KeibaBettingTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(KeibaBettingTest, BuildsTheRaceChoiceWithBarsAndStoresItsScene) {
    // An item left armed from elsewhere must not reach the betting screen, so opening the screen
    // has to put this back to 0.
    Util::setCurrentUseItemNo(101);
    KeibaScene* screen = openBetting();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kKeiba);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    EXPECT_NE(screen->getChildByTag(KeibaScene::kTagHeader), nullptr);
    EXPECT_NE(screen->getChildByTag(KeibaScene::kTagFooter), nullptr);
    EXPECT_EQ(harness.labelText({-1, 1, 2, 3}), "賽馬");
    // View 0 is the race choice and view 1 the line-up; the later tests tell the two apart by this
    // number.
    EXPECT_EQ(screen->getViewMode(), 0);
    EXPECT_EQ(screen->getTicketCount(), 1);
}

// Race 2 opens with 2 clears and race 3 with 4. Below that the entry pass can help, but not from
// everywhere: owning it, a player is offered it for race 3 with 2 or 3 clears, not with 0. For
// race 2 it is offered with 0.
struct GateCase {
    int clears;
    int race;
    bool passOwned;
    bool opens;
    bool offersPass;
};

TEST_P(KeibaBettingTest, RaceButtonsOpenByClearCountOrShowTheLockedPopup) {
    const GateCase cases[] = {
        {0, 1, true, true, false},  {0, 2, true, false, true},  {1, 2, false, false, false}, {0, 3, true, false, false},
        {2, 2, true, true, false},  {2, 3, true, false, true},  {3, 3, false, false, false}, {3, 3, true, false, true},
        {4, 2, true, true, false},  {4, 3, true, true, false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE("clears " + std::to_string(c.clears) + " race " + std::to_string(c.race));
        setClearCount(c.clears);
        Util::setUserItem(3, c.passOwned ? 1 : 0);
        // The screen is opened again for each case, after the clears and the pass are set, so that
        // its buttons are built from these values.
        openBetting();
        for (int r = 2; r <= 3; ++r) {
            // The menu of race r has the tag 15 + r and its button the tag 1. Race 1 has no lock
            // to look for, so the loop starts at 2.
            auto* item = dynamic_cast<eng::MenuItemSprite*>(harness.find({-1, 1, 15 + r, 1}));
            ASSERT_NE(item, nullptr);
            // The lock on the button depends on the clears alone. Owning a pass does not take it
            // off, even where the popup then offers to use the pass.
            const bool closed = c.clears < (r == 2 ? 2 : 4);
            EXPECT_EQ(item->getNormalImage()->getChildByTag(KeibaScene::kTagLock) != nullptr, closed) << r;
        }
        ASSERT_TRUE(harness.tap(harness.find({-1, 1, 15 + c.race, 1})));
        harness.advance(0.4);
        if (!c.opens) {
            EXPECT_EQ(betting()->getChildByTag(KeibaScene::kTagBlocker), nullptr);   // the blocker went
        }
        EXPECT_EQ(betting()->getViewMode() == 1, c.opens);
        if (!c.opens) {
            Node* panel = panelOf(popup());
            ASSERT_NE(panel, nullptr);
            const int needed = c.race == 2 ? 2 : 4;
            EXPECT_TRUE(hasText(panel, "入場條件：\n需要還清" + std::to_string(needed) + "次\n才能入場。\n(現在已經還清 " +
                                           std::to_string(c.clears) + "次)"));
            EXPECT_EQ(hasText(panel, "來入場"), c.offersPass);
        } else {
            EXPECT_EQ(betting()->getRaceNo(), c.race);
        }
    }
}

TEST_P(KeibaBettingTest, TheEntryPassOpensTheRaceOnceAndClosingKeepsIt) {
    Util::setUserItem(3, 1);
    KeibaScene* screen = openBetting();
    screen->openRace(2);
    harness.advance(0.6);
    Node* panel = panelOf(popup());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(harness.tap(popupButton(panel, 1)));   // close
    harness.advance(0.6);
    EXPECT_EQ(popup(), nullptr);
    // Being offered the pass costs nothing: it is still there after the popup was closed, and the
    // race stays shut.
    EXPECT_EQ(Util::getUserItemNum(3), 1);
    EXPECT_EQ(screen->getViewMode(), 0);

    screen->openRace(2);
    harness.advance(0.6);
    panel = panelOf(popup());
    eng::MenuItem* pass = popupButton(panel, 0);
    eng::MenuItem* close = popupButton(panel, 1);
    ASSERT_TRUE(harness.tap(pass));
    // The pass has already been used by the tap before, and the popup is on its way out. If this
    // second tap still worked, the close action would run on top of the opening. Its result is not
    // asserted, because being refused is fine.
    harness.tap(close);   // the popup's buttons act once
    harness.advance(0.6);
    EXPECT_EQ(Util::getUserItemNum(3), 0);
    EXPECT_EQ(screen->getViewMode(), 1);
    EXPECT_EQ(screen->getRaceNo(), 2);
    EXPECT_EQ(screen->getTicketPrice(), 500);
}

TEST_P(KeibaBettingTest, ARaceWithoutEightHorsesIsNotOpenedAndTakesNoPass) {
    // Takes away enough runners of race 2 to leave fewer than eight, the number a line-up needs.
    data("DELETE FROM horse_data WHERE no > 24 AND race = 2;");
    Util::setUserItem(3, 1);
    KeibaScene* screen = openBetting();
    screen->openRace(2);
    harness.advance(0.6);
    ASSERT_TRUE(harness.tap(popupButton(panelOf(popup()), 0)));
    harness.advance(0.6);
    EXPECT_EQ(screen->getViewMode(), 0);
    // The line-up has to be found possible before the pass is spent. In the opposite order the
    // player would lose the pass and get no race for it.
    EXPECT_EQ(Util::getUserItemNum(3), 1);
    EXPECT_TRUE(hasText(panelOf(popup()), "參賽的馬不足八匹，\n這場比賽暫時無法舉行。"));
    EXPECT_TRUE(stored(2).empty());
    EXPECT_NE(harness.find({-1, 1, KeibaScene::kTagRaceMenu1}), nullptr);   // the race choice stays
}

TEST_P(KeibaBettingTest, TheLineUpIsDrawnOnceWithThePreparingPopupAndKeptUntilAPurchase) {
    KeibaScene* screen = openBetting();
    screen->openRace(1);
    ASSERT_NE(screen->getChildByTag(KeibaScene::kTagBlocker), nullptr);
    // The preparing popup lasts 2 s: it still stands after 1.9 s and is gone after 2.1 s.
    harness.advance(1.9);
    EXPECT_NE(screen->getChildByTag(KeibaScene::kTagBlocker), nullptr);
    harness.advance(0.2);
    EXPECT_EQ(screen->getChildByTag(KeibaScene::kTagBlocker), nullptr);

    const std::vector<int> first = stored(1);
    ASSERT_EQ(first.size(), 8u);
    // A set drops duplicates, so a size of eight means that no horse was drawn twice.
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 8u);
    for (int no : first) EXPECT_TRUE(no >= 1 && no <= 10) << no;
    ASSERT_EQ(screen->getLineUp().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(screen->getLineUp()[i]->getNo(), first[i]);
        // The position in the line-up decides the post, which counts from 1, so index 0 stands at
        // post 1. The horse's own number has no part in it.
        EXPECT_EQ(screen->getLineUp()[i]->getWaku(), i + 1);
    }

    screen->showRaceSelectView();
    screen->openRace(1);
    // The stored line-up is taken up again, so there is nothing to prepare and no popup. A player
    // cannot get other horses by leaving the race and coming back.
    EXPECT_EQ(screen->getChildByTag(KeibaScene::kTagBlocker), nullptr);
    EXPECT_EQ(stored(1), first);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(screen->getLineUp()[i]->getNo(), first[i]);
}

TEST_P(KeibaBettingTest, AStoredLineUpThatIsNotEightKnownHorsesIsDrawnAnew) {
    // One list is too short, one has the right length but names a horse that does not exist, and
    // one is too long. The length alone would let the second through.
    const std::vector<std::vector<int>> faulty = {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 99}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (const auto& numbers : faulty) {
        SCOPED_TRACE(numbers.size());
        Util::clearRunHorse(1);
        Util::setRunHorse(1, numbers);
        KeibaScene* screen = openLineUp(1);
        ASSERT_EQ(screen->getViewMode(), 1);
        ASSERT_EQ(screen->getLineUp().size(), 8u);
        for (HorseData* horse : screen->getLineUp()) EXPECT_TRUE(horse->getNo() >= 1 && horse->getNo() <= 10);
        EXPECT_EQ(stored(1).size(), 8u);
        // A card can be built for every post, which needs a known horse behind each of the eight.
        for (int post = 1; post <= 8; ++post) EXPECT_NE(screen->createSelectHorse(post), nullptr);
        screen->showRaceSelectView();
    }
}

struct PriceCase {
    int race;
    int count;
    const char* price;
    const char* total;
};

TEST_P(KeibaBettingTest, PriceLimitAndTotalFollowTheRace) {
    setClearCount(4);
    // The total is the price times the count: 100 tickets at 5,000 make 500,000.
    const PriceCase cases[] = {{1, 1, "1張 50元", "合計 50元"},
                               {2, 1, "1張 500元", "合計 500元"},
                               {3, 1, "1張 5,000元", "合計 5,000元"},
                               {3, 100, "1張 5,000元", "合計 500,000元"}};
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.total);
        KeibaScene* screen = openLineUp(c.race);
        // A single ticket is what the line-up starts with, so nothing is typed for it, and the
        // start value gets tested too.
        if (c.count != 1) {
            EXPECT_EQ(typeCount(std::to_string(c.count)), "");
            harness.advance(0.6);
        }
        EXPECT_EQ(screen->getMaxTicketCount(), 100);
        EXPECT_TRUE(hasText(bg(), c.price));
        EXPECT_EQ(Harness::labelText(bg()->getChildByTag(KeibaScene::kTagTotalLabel)), c.total);
        EXPECT_EQ(Harness::labelText(bg()->getChildByTag(KeibaScene::kTagCountLabel)), std::to_string(c.count));
        screen->showRaceSelectView();
        // Leaving the line-up puts the count back to 1. The next case relies on it, as it may
        // expect one ticket without typing.
        EXPECT_EQ(screen->getTicketCount(), 1);
    }
}

TEST_P(KeibaBettingTest, TheBuyButtonOpensTheConfirmationOnlyWhenTheCashCoversTheTotal) {
    KeibaScene* screen = openLineUp(1);
    typeCount("20");
    harness.advance(0.6);
    // 20 tickets at 50 cost 1,000. Cash of exactly that amount is enough, and one less is refused.
    for (int cash : {1000, 999}) {
        SCOPED_TRACE(cash);
        Util::setMoney(cash);
        screen->checkTicketPurchase();
        harness.advance(0.6);
        if (cash == 1000) {
            ASSERT_NE(panelOf(confirmation()), nullptr);
            EXPECT_TRUE(hasText(panelOf(confirmation()), "20張 1,000元"));
            // The confirmation has to go before the second pass, which checks that none is there.
            screen->cancelBuyConfirm();
        } else {
            EXPECT_EQ(confirmation(), nullptr);
            EXPECT_TRUE(hasText(panelOf(popup()), "現金不夠。"));
        }
        harness.advance(0.6);
    }
    // Opening the confirmation and being refused both leave the cash alone; paying is left to
    // purchaseTickets.
    EXPECT_EQ(Util::getMoney(), 999);
}

TEST_P(KeibaBettingTest, TheTutorialOfTheRicherRacesIsShownOnceAndNeverOnRaceOne) {
    setClearCount(4);
    Util::setUserDefaultInt(keys::kTutorial24, 0);
    // Counts the message windows directly below the screen. Comparing with exact numbers also
    // catches a window that opened twice.
    auto windows = [&]() {
        int n = 0;
        for (Node* child : betting()->getChildren()) n += dynamic_cast<MessageLayer*>(child) != nullptr;
        return n;
    };
    openLineUp(1);
    EXPECT_EQ(windows(), 0);
    // A visit to race 1 must not use up the flag, or the player would never see the tutorial when
    // he reaches the richer races.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial24), 0);
    betting()->showRaceSelectView();
    openLineUp(2);
    EXPECT_EQ(windows(), 1);
    // The flag is already set while the window shows, and races 2 and 3 share it: having seen it
    // on one, the player does not get it on the other.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial24), 1);
    // A later visit, to either race, shows it no more.
    openBetting();
    openLineUp(3);
    EXPECT_EQ(windows(), 0);
    betting()->showRaceSelectView();
    openLineUp(2);
    EXPECT_EQ(windows(), 0);
}

TEST_P(KeibaBettingTest, TheLineUpsTextsAndButtonsStayApart) {
    openLineUp(1);
    // Comparing with an empty list instead of testing for emptiness makes a failure print what
    // overlaps.
    EXPECT_EQ(overlapping(bg()), std::vector<std::string>{});
}

// ---- carousel ----

TEST_P(KeibaBettingTest, TheCarouselShowsPostOneAtTheCentreAndWrapsBothWays) {
    KeibaScene* screen = openLineUp(1);
    // Places 0 to 4 run from left to right, and the selected horse stands at place 2. With post 1
    // there, the two on its left come from the end of the line-up, 7 and 8.
    EXPECT_EQ((std::vector<int>{cardPost(0), cardPost(1), cardPost(2), cardPost(3), cardPost(4)}),
              (std::vector<int>{7, 8, 1, 2, 3}));
    EXPECT_EQ(screen->getSelectedWaku(), 1);

    // Left turns bring the next post to the centre; after eight the carousel is back.
    for (int turn = 1; turn <= 8; ++turn) {
        screen->selectHorseMoveLeft();
        // The turn has to finish before the next one, since a turn asked for while another runs is
        // dropped.
        harness.advance(0.3);
        // After the eighth turn this is wrapPost(9), which is 1 again.
        const int centre = KeibaScene::wrapPost(1 + turn);
        EXPECT_EQ(screen->getSelectedWaku(), centre);
        EXPECT_EQ((std::vector<int>{cardPost(0), cardPost(1), cardPost(2), cardPost(3), cardPost(4)}),
                  (std::vector<int>{KeibaScene::wrapPost(centre - 2), KeibaScene::wrapPost(centre - 1), centre,
                                    KeibaScene::wrapPost(centre + 1), KeibaScene::wrapPost(centre + 2)}));
    }
    EXPECT_EQ(screen->getSelectedWaku(), 1);
    screen->selectHorseMoveRight();
    harness.advance(0.3);
    EXPECT_EQ(screen->getSelectedWaku(), 8);
    // With post 8 in the centre the leftmost card is two posts lower, 6.
    EXPECT_EQ(cardPost(0), 6);
    // A second turn while one runs is dropped.
    screen->selectHorseMoveRight();
    harness.step();
    screen->selectHorseMoveRight();
    harness.advance(0.3);
    // From 8 one turn to the right leads to 7. Had the second call counted as well, the centre
    // would be 6.
    EXPECT_EQ(screen->getSelectedWaku(), 7);
    int cards = 0;
    for (Node* child : bg()->getChildren()) cards += child->getTag() >= 30001 && child->getTag() <= 30005;
    // The card that leaves at the edge is removed once the turn is over. Without that the count
    // would grow with each turn.
    EXPECT_EQ(cards, 5);
}

TEST_P(KeibaBettingTest, WrapTable) {
    // The result lies in 1 to 8 for negative posts too. The C++ remainder keeps the sign of its
    // left side, so a plain (post - 1) % 8 + 1 would leave -5 at -5, where 3 is wanted.
    const std::pair<int, int> cases[] = {{0, 8}, {-1, 7}, {9, 1}, {10, 2}, {1, 1}, {8, 8}, {-5, 3}, {11, 3}};
    for (const auto& [post, wrapped] : cases) EXPECT_EQ(KeibaScene::wrapPost(post), wrapped) << post;
}

TEST_P(KeibaBettingTest, SwipesTurnTheCarouselOnlyInTheLineUpView) {
    KeibaScene* screen = openBetting();
    const float y = harness.centreOf(harness.find({-1, 1, KeibaScene::kTagRaceMenu1})).y - 200;
    // A swipe from right to left over 150 points, the same one that turns the carousel further
    // down. In the race choice it must not do anything.
    harness.drag(eng::Vec2(250, y), eng::Vec2(100, y));
    harness.advance(0.3);
    EXPECT_EQ(screen->getViewMode(), 0);
    openLineUp(1);
    // The height is taken from the centre card, so the swipe runs across the cards.
    const float cardY = harness.centreOf(bg()->getChildByTag(KeibaScene::kTagCard0 + 2)).y;
    harness.drag(eng::Vec2(250, cardY), eng::Vec2(100, cardY));
    harness.advance(0.3);
    // The cards follow the finger: a swipe to the left brings the next post, one to the right the
    // one before.
    EXPECT_EQ(screen->getSelectedWaku(), 2);
    harness.drag(eng::Vec2(100, cardY), eng::Vec2(250, cardY));
    harness.advance(0.3);
    EXPECT_EQ(screen->getSelectedWaku(), 1);
}

TEST_P(KeibaBettingTest, CardsShowOddsAndTheNameDownwards) {
    data("UPDATE horse_data SET name = 'スーパーー' WHERE race = 1;");
    KeibaScene* screen = openLineUp(1);
    eng::Sprite* card = screen->createSelectHorse(3);
    // The picture carries the race and the post, here race 1 and post 3.
    EXPECT_EQ(card->getResourceName(), "keibauma1_3.png");
    EXPECT_TRUE(hasText(card, "7.2倍"));
    // The name stands one character to a line, with a line break after the last one as well. The
    // long-vowel mark is a horizontal stroke and would look wrong in a column, so each of the
    // three becomes an upright bar.
    EXPECT_TRUE(hasText(card, "ス\n|\nパ\n|\n|\n"));
    for (Node* child : card->getChildren()) {
        auto* label = dynamic_cast<eng::Label*>(child);
        if (label && label->getString() == "ス\n|\nパ\n|\n|\n") {
            // A plain label in the same font and size gives the natural line height to measure
            // against; the card's lines are drawn together to three quarters of it.
            eng::Label* plain = eng::Label::createWithSystemFont("ス", KeibaParts::kFont, 17);
            EXPECT_FLOAT_EQ(label->getLineHeight(), plain->getLineHeight() * 0.75f);
        }
    }
}

// ---- ticket count ----

TEST_P(KeibaBettingTest, TicketCountRules) {
    struct Case {
        const char* typed;
        const char* error;
        int count;
        const char* shown;
    };
    // Blanks around the number are cut off, blanks within it are refused: " 7 " is 7, "1 2" an
    // error. Zero, a sign and letters count as no number at all. 101 is over the limit of 100
    // passed below, while 999999 gets a message of its own.
    const Case cases[] = {
        {"", "請輸入數值", 0, ""},       {"   ", "請輸入數值", 0, ""},  {"\t \n", "請輸入數值", 0, ""},
        {"0", "請輸入數值", 0, ""},      {"000", "請輸入數值", 0, ""}, {"-5", "請輸入數值", 0, ""},
        {"1 2", "請輸入數值", 0, ""},    {"1\t2", "請輸入數值", 0, ""}, {"a1", "請輸入數值", 0, ""},
        {"101", "超過了最大購買數", 0, ""}, {"999999", "數值過大", 0, ""}, {"100", "", 100, "100"},
        {" 7 ", "", 7, "7"},            {"007", "", 7, "007"},      {"1", "", 1, "1"},
    };
    for (const Case& c : cases) {
        int count = 0;
        std::string shown;
        EXPECT_EQ(KeibaScene::ticketCountError(c.typed, 100, count, shown), c.error) << "[" << c.typed << "]";
        EXPECT_EQ(count, c.count) << c.typed;
        // The text shown keeps the zeros that were typed, so "007" counts as 7 but is shown as
        // "007". After an error the count is 0 and the text empty, so neither can be mistaken for
        // a result.
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
}

TEST_P(KeibaBettingTest, TheCountPopupOpensOnTheFieldAndKeepsAWrongCount) {
    KeibaScene* screen = openLineUp(1);
    ASSERT_TRUE(harness.tap(bg()->getChildByTag(KeibaScene::kTagTicketField)));
    Node* panel = panelOf(popup());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(hasText(panel, "可以購買馬卷\n(1張50元  最多100張)"));
    auto* box = dynamic_cast<eng::EditBox*>(panel->getChildByTag(KeibaScene::kTagEditBox));
    ASSERT_TRUE(box && box->isEditing());
    EXPECT_EQ(box->getText(), "1");
    // The field opens with the current count in it. The 1 is deleted first, as typing would
    // otherwise add to it.
    harness.backspace();
    harness.type("7");
    EXPECT_EQ(box->getText(), "7");
    box->setText("1 2");
    harness.tap(popupButton(panel, 0));
    EXPECT_EQ(Harness::labelText(panel->getChildByTag(KeibaScene::kTagErrorLine)), "請輸入數值");
    // A wrong entry leaves the popup open with its error line. Neither the stored count nor the
    // number on the screen behind it has changed, so the player can correct the text and try
    // again.
    EXPECT_EQ(screen->getTicketCount(), 1);
    EXPECT_EQ(Harness::labelText(bg()->getChildByTag(KeibaScene::kTagCountLabel)), "1");
    box->setText("50");
    harness.tap(popupButton(panel, 0));
    harness.advance(0.6);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(screen->getTicketCount(), 50);
    // 50 tickets at 50 each make 2,500.
    EXPECT_EQ(Harness::labelText(bg()->getChildByTag(KeibaScene::kTagTotalLabel)), "合計 2,500元");
    // The close button leaves the count as it is.
    typeCount("30");
    harness.advance(0.6);
    screen->showSheetInput();
    harness.step();
    dynamic_cast<eng::EditBox*>(panelOf(popup())->getChildByTag(KeibaScene::kTagEditBox))->setText("77");
    screen->cancelTicketCountInput();
    harness.advance(0.6);
    EXPECT_EQ(popup(), nullptr);
    // The 77 stood in the field but was never applied, so the 30 from before holds.
    EXPECT_EQ(screen->getTicketCount(), 30);
    // A tap on the field does nothing while the field is off or a popup covers it.
    screen->showRaceSelectView();
    harness.tap(eng::Vec2(145, 200));
    EXPECT_EQ(popup(), nullptr);
}

// ---- confirmation and purchase ----

TEST_P(KeibaBettingTest, RaceItemsChangeTheOddsLineAndArmOneAtATime) {
    Util::setUserItem(4, 1);
    Util::setUserItem(101, 2);
    KeibaScene* screen = openLineUp(1);
    screen->checkTicketPurchase();
    harness.advance(0.6);
    Node* panel = panelOf(confirmation());
    ASSERT_NE(panel, nullptr);
    Node* menu = panel->getChildByTag(KeibaScene::kTagItemMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getChildrenCount(), 2u);
    // Items that are not owned have no button. The tag is that of item 102, as the tags count on
    // from the one of item 4.
    EXPECT_EQ(menu->getChildByTag(KeibaScene::kTagItemButton4 + 2), nullptr);
    auto odds = [&]() { return dynamic_cast<eng::Label*>(panel->getChildByTag(KeibaScene::kTagOddsLine)); };
    EXPECT_EQ(odds()->getString(), "7.2倍");

    struct Step {
        int item;
        int armed;
        const char* odds;
        bool red;
    };
    // At most one item is armed. Tapping another one moves the choice over, tapping the armed one
    // again takes it back and leaves 0. Item 4 doubles the odds from 7.2 to 14.4 and turns the
    // line red; item 101 leaves the line as it was.
    const Step steps[] = {{4, 4, "14.4倍", true}, {101, 101, "7.2倍", false}, {101, 0, "7.2倍", false}, {4, 4, "14.4倍", true},
                          {4, 0, "7.2倍", false}};
    for (const Step& s : steps) {
        screen->toggleRaceItem(s.item);
        EXPECT_EQ(Util::getCurrentUseItemNo(), s.armed) << s.item;
        EXPECT_EQ(odds()->getString(), s.odds) << s.item;
        EXPECT_EQ(odds()->getTextColor().r == 255, s.red) << s.item;
        Node* box = panel->getChildByTag(KeibaScene::kTagItemBox);
        // With nothing armed the box asks the player to choose. As soon as an item is armed its
        // own texts take that place.
        EXPECT_EQ(hasText(box, "請點擊想要\n使用的道具。"), s.armed == 0);
        if (s.armed == 4) {
            EXPECT_TRUE(hasText(box, "加倍馬票"));
        }
    }
    screen->toggleRaceItem(101);
    screen->cancelBuyConfirm();
    harness.advance(0.6);
    // Cancelling also disarms the item, so it is not carried into whatever the player does next.
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(Util::getMoney(), 15000);
}

TEST_P(KeibaBettingTest, WithoutRaceItemsTheConfirmationIsLowerAndSaysSo) {
    Util::setUserItem(4, 0);
    KeibaScene* screen = openLineUp(1);
    screen->checkTicketPurchase();
    harness.step();
    auto* panel = dynamic_cast<eng::Scale9Sprite*>(panelOf(confirmation()));
    ASSERT_NE(panel, nullptr);
    // The panel is about 1.31 times as high as its picture. The scale is checked against the
    // original size, so another picture would not break the test.
    EXPECT_NEAR(panel->getContentSize().height, panel->getOriginalSize().height * 1.7f / 1.3f, 0.01);
    EXPECT_EQ(panel->getChildByTag(KeibaScene::kTagItemMenu), nullptr);
    EXPECT_TRUE(hasText(panel, "沒有可以\n使用的道具。"));
}

TEST_P(KeibaBettingTest, TheConfirmationsTextsStayApartWithAndWithoutRaceItems) {
    // A stock of 0 and one of 1 give two layouts of the confirmation, with different panel
    // heights, and the texts must fit in both.
    for (int stock : {0, 1}) {
        SCOPED_TRACE(stock);
        Util::setUserItem(4, stock);
        KeibaScene* screen = openLineUp(1);
        screen->checkTicketPurchase();
        harness.advance(0.6);
        Node* panel = panelOf(confirmation());
        ASSERT_NE(panel, nullptr);
        if (stock > 0) screen->toggleRaceItem(4);   // its name and detail in the box
        Node* box = panel->getChildByTag(KeibaScene::kTagItemBox);
        EXPECT_EQ(overlapping(panel, {box}), std::vector<std::string>{});
        screen->cancelBuyConfirm();
        harness.advance(0.6);
    }
}

TEST_P(KeibaBettingTest, AnItemWithoutARecordArmsWithoutItsTexts) {
    // The player owns the item but its record is gone, so there is no name or detail to show.
    data("DELETE FROM item_data WHERE no = 102;");
    Util::setUserItem(102, 1);
    KeibaScene* screen = openLineUp(1);
    screen->checkTicketPurchase();
    harness.step();
    screen->toggleRaceItem(102);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 102);
    Node* box = panelOf(confirmation())->getChildByTag(KeibaScene::kTagItemBox);
    // Arming has taken away the request to choose, and with no record nothing takes its place. The
    // box stays empty and the item is armed all the same.
    EXPECT_EQ(box->getChildrenCount(), 0u);
}

TEST_P(KeibaBettingTest, TheFirstConfirmationAfterTheTutorialRaceGivesOneItem103) {
    Util::setUserDefaultInt(keys::kTutorial22, 0);
    Util::setUserDefaultInt(keys::kTutorial23, 0);
    KeibaScene* screen = openLineUp(1);
    screen->checkTicketPurchase();
    harness.step();
    EXPECT_EQ(Util::getUserItemNum(103), 1);
    // The gift is tied to this flag, which is set at once. That is what keeps a second
    // confirmation from giving another one.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial23), 1);
    Node* panel = panelOf(confirmation());
    EXPECT_NE(panel->getChildByTag(KeibaScene::kTagItemMenu)->getChildByTag(KeibaScene::kTagItemButton4 + 3), nullptr);
    Node* pointer = panel->getChildByTag(KeibaScene::kTagPointer);
    ASSERT_NE(pointer, nullptr);
    EXPECT_FALSE(pointer->isVisible());
    // The pointer is there from the start but hidden, and shows itself after about one second.
    harness.advance(1.05);
    EXPECT_TRUE(pointer->isVisible());
    screen->cancelBuyConfirm();
    harness.advance(2.0);
    screen->checkTicketPurchase();
    harness.step();
    // The second confirmation has the pointer again but no second gift: the two do not hang on the
    // same condition.
    EXPECT_EQ(Util::getUserItemNum(103), 1);
    EXPECT_NE(panelOf(confirmation())->getChildByTag(KeibaScene::kTagPointer), nullptr);
}

TEST_P(KeibaBettingTest, YesChargesCountsAnOutingClearsTheLineUpAndStartsTheRace) {
    Util::setUserItem(101, 1);
    // 100 tickets at 50 cost exactly this much, so the cash ends at 0.
    Util::setMoney(5000);
    KeibaScene* screen = openLineUp(1);
    screen->selectHorseMoveLeft();
    harness.advance(0.3);
    typeCount("100");
    harness.advance(0.6);
    screen->checkTicketPurchase();
    harness.step();
    screen->toggleRaceItem(101);
    // The numbers are copied now because the purchase clears the stored line-up. They are compared
    // with the race screen at the end.
    const std::vector<int> numbers = stored(1);
    const int actions = Util::getActionCount();
    screen->purchaseTickets();
    EXPECT_EQ(Util::getMoney(), 0);
    EXPECT_EQ(Util::getActionCount(), actions + 1);
    EXPECT_TRUE(stored(1).empty());
    EXPECT_TRUE(hasText(panelOf(confirmation()), "下場比賽馬上開始。"));
    // Unlike cancelling, buying keeps the item armed, so that it still counts when the race is
    // run.
    EXPECT_EQ(Util::getCurrentUseItemNo(), 101);
    // The notice stands for 3 s: the betting screen still runs after 2.9 s, and the fade has begun
    // after 3.1 s.
    harness.advance(2.9);
    EXPECT_NE(betting(), nullptr);
    harness.advance(0.2);
    ASSERT_NE(dynamic_cast<eng::TransitionFade*>(harness.scene()), nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<eng::TransitionFade*>(harness.scene())->getDuration(), 2.5f);
    harness.advance(2.6);
    KeibaRaceScene* raceScreen = race();
    ASSERT_NE(raceScreen, nullptr);
    EXPECT_EQ(raceScreen->getRaceNo(), 1);
    EXPECT_EQ(raceScreen->getSelectedWaku(), 2);
    EXPECT_EQ(raceScreen->getTicketCount(), 100);
    ASSERT_EQ(raceScreen->getLineUp().size(), 8u);
    // The race screen gets the same horses in the same order although the stored list is already
    // empty, so they are handed over and not read back from the store.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(raceScreen->getLineUp()[i]->getNo(), numbers[i]);
}

TEST_P(KeibaBettingTest, TheRaceTimelineCountsFromTheStartOfTheFadeThatShowsIt) {
    setClearCount(4);
    KeibaScene* screen = openLineUp(3);
    screen->checkTicketPurchase();
    harness.step();
    screen->purchaseTickets();
    harness.advance(3.0);
    harness.step();   // the fade takes over: the race screen enters
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
    ASSERT_NE(fade, nullptr);
    // While the fade runs it is the running scene itself, so the race screen has to be fetched
    // from the scene coming in.
    eng::Scene* incoming = fade->getInScene();
    auto* raceScreen = dynamic_cast<KeibaRaceScene*>(incoming->getChildren()[0]);
    ASSERT_NE(raceScreen, nullptr);
    Node* bg = raceScreen->getChildByTag(KeibaRaceScene::kTagBackground);
    // Reads the box anew on each call, since it may not be there. A missing box gives an empty
    // text, the same as silence.
    auto commentary = [&]() {
        Node* box = bg->getChildByTag(KeibaRaceScene::kTagCommentary);
        return box ? Harness::labelText(box->getChildByTag(KeibaRaceScene::kTagCommentaryText)) : "";
    };
    harness.advance(1.45);
    EXPECT_EQ(commentary(), "");
    harness.advance(0.1);
    EXPECT_EQ(commentary(), "比賽馬上開始。");   // 1.5 s after the race screen entered, still under the fade
    EXPECT_NE(dynamic_cast<eng::TransitionFade*>(harness.scene()), nullptr);
    // Of the wait up to the start 1.45 + 0.1 s have passed. This step of 12.85 s leads to 14.4 s,
    // just before the start is called at 14.5 s, and the next one to 14.6 s.
    harness.advance(14.5 - 1.55 - 0.1);
    EXPECT_NE(commentary(), "現在開跑！");
    harness.advance(0.2);
    EXPECT_EQ(commentary(), "現在開跑！");
}

TEST_P(KeibaBettingTest, YesChecksTheCashAgain) {
    KeibaScene* screen = openLineUp(1);
    typeCount("10");
    harness.advance(0.6);
    screen->checkTicketPurchase();
    harness.step();
    // Ten tickets cost 500. The confirmation was opened with enough cash, and the money falls one
    // short while it is open. The check made then is out of date, so purchaseTickets has to make
    // its own.
    Util::setMoney(499);
    const int actions = Util::getActionCount();
    screen->purchaseTickets();
    // Longer than the 3 s after which a paid race would start, so the betting screen still being
    // there means that no race is on its way.
    harness.advance(3.5);
    EXPECT_EQ(Util::getMoney(), 499);
    EXPECT_EQ(Util::getActionCount(), actions);
    // The line-up is cleared by a purchase that goes through, not by the attempt.
    EXPECT_EQ(stored(1).size(), 8u);
    EXPECT_NE(betting(), nullptr);
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_TRUE(hasText(panelOf(popup()), "現金不夠。"));
}

TEST_P(KeibaBettingTest, TheShopHookRebuildsOnlyForTheDoubleOddsItem) {
    KeibaScene* screen = openBetting();
    screen->itemUseUpdate();   // the race choice: nothing
    EXPECT_EQ(screen->getViewMode(), 0);
    openLineUp(1);
    screen->selectHorseMoveLeft();
    harness.advance(0.3);
    Util::setCurrentUseItemNo(101);
    screen->itemUseUpdate();
    // The selected post tells whether the view was rebuilt: a rebuilt line-up starts at post 1
    // again, while one left alone keeps the post the player had turned to.
    EXPECT_EQ(screen->getSelectedWaku(), 2);   // not rebuilt
    Util::setCurrentUseItemNo(4);
    screen->itemUseUpdate();
    EXPECT_EQ(screen->getSelectedWaku(), 1);   // rebuilt
    // The double-odds item changes the odds on the cards, which is why this item needs the view
    // built anew.
    EXPECT_EQ(screen->getShownItemNo(), 4);
    EXPECT_EQ(bg()->getChildByTag(KeibaScene::kTagPointer), nullptr);
}

TEST_P(KeibaBettingTest, TheShopTellsTheBettingScreenWhenItCloses) {
    KeibaScene* screen = openLineUp(1);
    screen->selectHorseMoveLeft();
    harness.advance(0.3);
    Util::setCurrentUseItemNo(4);   // armed in the shop meanwhile
    // Goes through the shop's own way of telling its host, with the scene's id, and must have the
    // same effect as calling the hook directly.
    ShopScene::tellHost(scene_id::kKeiba, screen);
    EXPECT_EQ(screen->getSelectedWaku(), 1);
    EXPECT_EQ(screen->getShownItemNo(), 4);
}

TEST_P(KeibaBettingTest, TheReturnButtonsLeadBackToTheRaceChoiceAndTheHub) {
    KeibaScene* screen = openLineUp(1);
    typeCount("5");
    harness.advance(0.6);
    Util::setCurrentUseItemNo(101);
    // The line-up's return button is the menu at the top left.
    Node* back = nullptr;
    for (Node* child : bg()->getChildren()) {
        auto* menu = dynamic_cast<eng::Menu*>(child);
        // The return menu is found by having no tag, unlike the other menus of the view, so a
        // further menu without a tag would make this search ambiguous.
        if (menu && menu->getTag() == Node::INVALID_TAG) back = menu->getChildren()[0];
    }
    ASSERT_TRUE(harness.tap(back));
    harness.advance(0.4);
    EXPECT_EQ(screen->getViewMode(), 0);
    // Leaving the line-up drops the count and the armed item, while the horses already drawn stay
    // stored.
    EXPECT_EQ(screen->getTicketCount(), 1);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    EXPECT_EQ(stored(1).size(), 8u);

    back = nullptr;
    // The race choice has its own return button. The one found before belonged to the line-up
    // view, which has been taken down, so the search is made again.
    for (Node* child : bg()->getChildren()) {
        auto* menu = dynamic_cast<eng::Menu*>(child);
        if (menu && menu->getTag() == Node::INVALID_TAG) back = menu->getChildren()[0];
    }
    ASSERT_TRUE(harness.tap(back));
    harness.advance(0.4);
    auto* fade = dynamic_cast<eng::TransitionFade*>(harness.scene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 2.5f);
    harness.advance(2.6);
    ASSERT_FALSE(harness.scene()->getChildren().empty());
    EXPECT_EQ(harness.scene()->getChildren()[0]->getDescription(), "CasinoScene");
}

// ---- the tutorial race ----

class KeibaTutorialTest : public KeibaBettingTest {
protected:
    void SetUp() override {
        KeibaBettingTest::SetUp();
        // The tutorial steps are cleared after the base fixture's SetUp, so what it stores cannot
        // put them back. Each test of this suite thus starts with a player who has done none of
        // the seven.
        for (int step = 1; step <= 7; ++step) Util::setUserDefaultInt("tutorial" + std::to_string(step), 0);
        // The favourite (lowest odds) is horse 4 of level 9; the others are level 5.
        data("UPDATE horse_data SET level = 9 WHERE no = 4;");
    }
    // Gives the post of horse 4, from 1 to 8, or 0 when it was not drawn.
    int favouritePost(KeibaScene* screen) {
        for (HorseData* horse : screen->getLineUp()) {
            if (horse->getNo() == 4) return horse->getWaku();
        }
        return 0;
    }
    // Turns the carousel left until the favourite is at the centre.
    void bringFavourite(KeibaScene* screen) {
        // Ends as soon as the step is recorded or the carousel locks itself on the favourite.
        // Eight turns are one full round, so the loop cannot run on when the favourite is not
        // among the runners.
        for (int i = 0; i < 8 && Util::getUserDefaultInt(keys::kTutorial5) == 0 && screen->isCarouselEnabled(); ++i) {
            screen->selectHorseMoveLeft();
            harness.advance(0.3);
        }
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, KeibaTutorialTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(KeibaTutorialTest, StepsThreeToSixLeadToTheBuyButtonWithExactlyOneHundredTickets) {
    // Race 1 has ten horses, of which eight are drawn. With 9 and 10 moved to another race the
    // remaining eight all run, so horse 4 is certain to be there.
    data("UPDATE horse_data SET race = 9 WHERE no IN (9, 10);");   // exactly eight runners: horse 4 runs
    KeibaScene* screen = openBetting();
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial3), 0);
    bool window = false;
    for (Node* child : bg()->getChildren()) window = window || dynamic_cast<MessageLayer*>(child);
    EXPECT_TRUE(window);

    openLineUp(1);
    EXPECT_FALSE(screen->isTicketInputEnabled());
    EXPECT_FALSE(screen->isBuyEnabled());
    EXPECT_TRUE(screen->isCarouselEnabled());
    // The index counts from 0 and the post from 1.
    EXPECT_EQ(screen->getFavouriteIndex(), favouritePost(screen) - 1);
    EXPECT_NE(bg()->getChildByTag(KeibaScene::kTagPointer), nullptr);   // the finger
    // The disabled state is checked in the method itself, so calling it without the button does
    // not get round the tutorial either.
    screen->checkTicketPurchase();
    EXPECT_EQ(confirmation(), nullptr);

    // The line-up opens with post 1 in the centre. A favourite standing there has to be turned
    // away and brought back, since the step is completed by a turn that ends on it.
    if (favouritePost(screen) == 1) {
        screen->selectHorseMoveLeft();
        harness.advance(0.3);
        screen->selectHorseMoveRight();
        harness.advance(0.3);
    } else {
        bringFavourite(screen);
    }
    EXPECT_EQ(screen->getSelectedWaku(), favouritePost(screen));
    // The steps hand over one control at a time: first the carousel, then the ticket count, then
    // the buy button. Once the favourite is found the carousel locks, so the player cannot turn
    // away from it.
    EXPECT_FALSE(screen->isCarouselEnabled());
    EXPECT_TRUE(screen->isTicketInputEnabled());
    EXPECT_FALSE(screen->isBuyEnabled());
    Node* arrow = bg()->getChildByTag(KeibaScene::kTagPointer);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isFlippedY());
    const int centre = screen->getSelectedWaku();
    screen->selectHorseMoveLeft();
    harness.advance(0.3);
    EXPECT_EQ(screen->getSelectedWaku(), centre);

    // 50 would be a good count in an ordinary race. In the tutorial anything but 100 is answered
    // with a hint.
    EXPECT_EQ(typeCount("50"), "輸入100試試看");
    screen->cancelTicketCountInput();
    harness.advance(0.6);
    // The popup cannot be closed either: cancelling leaves it standing until 100 has been entered.
    ASSERT_NE(popup(), nullptr);
    auto* box = dynamic_cast<eng::EditBox*>(panelOf(popup())->getChildByTag(KeibaScene::kTagEditBox));
    box->setText("100");
    screen->applyTicketCountInput();
    harness.advance(0.6);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(screen->isTicketInputEnabled());
    EXPECT_TRUE(screen->isBuyEnabled());
    arrow = bg()->getChildByTag(KeibaScene::kTagPointer);
    ASSERT_NE(arrow, nullptr);
    EXPECT_FLOAT_EQ(arrow->getRotation(), -90);
    // The arrow for the buy button is placed at once but stays hidden for a moment, so the popup
    // can close first.
    EXPECT_FALSE(arrow->isVisible());
    harness.advance(1.0);
    EXPECT_TRUE(arrow->isVisible());
    screen->checkTicketPurchase();
    harness.step();
    EXPECT_NE(panelOf(confirmation()), nullptr);
}

TEST_P(KeibaTutorialTest, TheRaceChoiceShowsTheBlinkingArrowOnRaceOneAfterASecond) {
    KeibaScene* screen = openBetting();
    // The second pass looks at the race choice after a return from the line-up. The arrow must be
    // built again and wait its second once more.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Node* menu = bg()->getChildByTag(KeibaScene::kTagRaceMenu1);
        ASSERT_NE(menu, nullptr);
        const eng::Size button = menu->getChildByTag(KeibaScene::kTagRaceButton)->getContentSize();
        eng::Sprite* arrow = nullptr;
        for (Node* child : bg()->getChildren()) {
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            if (sprite && sprite->getResourceName() == "arrow_up.png") arrow = sprite;
        }
        ASSERT_NE(arrow, nullptr);
        EXPECT_FLOAT_EQ(arrow->getPositionX(), menu->getPositionX());
        // Its lower edge on the race-1 button's lower edge.
        EXPECT_FLOAT_EQ(arrow->getPositionY() - arrow->getContentSize().height / 2, menu->getPositionY() - button.height / 2);
        EXPECT_FALSE(arrow->isVisible());
        harness.advance(0.9);
        EXPECT_FALSE(arrow->isVisible());
        harness.advance(0.2);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_GT(arrow->getNumberOfRunningActions(), 0u);   // it blinks on
        openLineUp(1);
        screen->showRaceSelectView();   // every visit of the race choice shows it again
    }
}

TEST_P(KeibaTutorialTest, ANewLineUpHoldsTheTutorialBackWhileThePreparingPopupShows) {
    struct Case {
        bool drawn;
        double delay;
    };
    // The order of the two cases matters. The first finds no stored line-up, so one is drawn and
    // the preparing popup holds things up for 2 s. The second uses what the first has stored and
    // starts at once.
    for (const Case& c : {Case{true, 2.0}, Case{false, 0.0}}) {
        SCOPED_TRACE(c.drawn);
        KeibaScene* screen = openBetting();
        if (!c.drawn) {
            ASSERT_EQ(stored(1).size(), 8u);
        }
        screen->openRace(1);
        const double built = harness.elapsed();
        // Advances to a moment counted from the opening of the race, not by a span: after at(1.9)
        // the call at(2.3) lets 0.4 s pass.
        auto at = [&](double t) { harness.advance(t - (harness.elapsed() - built)); };
        MessageLayer* window = nullptr;
        for (Node* child : screen->getChildren()) {
            if (auto* w = dynamic_cast<MessageLayer*>(child)) window = w;
        }
        ASSERT_NE(window, nullptr);
        Node* finger = bg()->getChildByTag(KeibaScene::kTagPointer);
        ASSERT_NE(finger, nullptr);
        const float start = window->getPositionY();
        // Without a delay the moment asked for would be -0.1 s, before the opening, so this check
        // is left out.
        if (c.drawn) {
            at(c.delay - 0.1);
            EXPECT_FLOAT_EQ(window->getPositionY(), start);
        }
        at(c.delay + 0.3);
        // The window comes in from above, so its y has fallen once it moves.
        EXPECT_LT(window->getPositionY(), start);   // sliding in
        at(c.delay + 0.9);
        // The finger follows one second after the delay: hidden at 0.9 s, visible at 1.1 s.
        EXPECT_FALSE(finger->isVisible());
        at(c.delay + 1.1);
        EXPECT_TRUE(finger->isVisible());
    }
}

TEST_P(KeibaTutorialTest, OfHorsesWithTheSameLowestOddsTheFirstInPostOrderIsTheFavourite) {
    data("UPDATE horse_data SET level = 9 WHERE no IN (4, 6);");
    // The higher number is put at the earlier post, so that choosing by post and choosing by
    // number give different answers. Eight known horses pass as a valid line-up and are not drawn
    // anew.
    Util::setRunHorse(1, {1, 6, 2, 3, 4, 5, 7, 8});   // horse 6 at post 2, horse 4 at post 5
    KeibaScene* screen = openLineUp(1);
    // The tie has to exist first, as the test would say nothing if the two odds differed.
    ASSERT_FLOAT_EQ(screen->getLineUp()[1]->getRate(), screen->getLineUp()[4]->getRate());
    EXPECT_EQ(screen->getFavouriteIndex(), 1);
}

TEST_P(KeibaTutorialTest, AnUnaffordableTutorialRaceSaysSoAndLiftsTheButtonGate) {
    data("UPDATE horse_data SET race = 9 WHERE no IN (9, 10);");
    // One short of the 5,000 that 100 tickets at 50 cost.
    Util::setMoney(4999);
    KeibaScene* screen = openLineUp(1);
    EXPECT_FALSE(Util::isOnlyButton(button_id::kFooterCasino));
    bringFavourite(screen);
    // If the left turns have not completed the step, one turn the other way is tried before the
    // count is typed.
    if (Util::getUserDefaultInt(keys::kTutorial5) == 0 && screen->isCarouselEnabled()) {
        screen->selectHorseMoveRight();
        harness.advance(0.3);
    }
    typeCount("100");
    harness.advance(0.6);
    ASSERT_TRUE(screen->isBuyEnabled());
    screen->checkTicketPurchase();
    harness.advance(0.6);
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_TRUE(hasText(panelOf(popup()), "現金不夠。\n教學比賽需要5,000元。\n存夠了錢再來挑戰吧！"));
    // The tutorial would otherwise hold the player in a race he cannot pay for. With the refusal
    // the casino button answers true where it answered false before, so there is a way out to earn
    // the money.
    EXPECT_TRUE(Util::isOnlyButton(button_id::kFooterCasino));
    // The step stays open and the cash untouched, so the tutorial race can be taken up again
    // later.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial5), 0);
    EXPECT_EQ(Util::getMoney(), 4999);
}

} // namespace
