// The item bar: the items each screen offers (owned ones only, in order), the three layouts and their
// sizes, the hop of item 1, the confirmation popup with its note and in-use state, and what using,
// cancelling and closing do (items 1 and 2 at once with a new home screen, others armed and told to the
// host).
#include <string>
#include <vector>

#include "Label.h"
#include "NeighboursFixture.h"
#include "SpriteFrameCache.h"
#include "core/UtilKeys.h"
#include "casino/SlotPlayScene.h"
#include "home/RoomScene.h"
#include "kit/ModalLayer.h"
#include "shop/ItemSelectLayer.h"

namespace {

// Drives the item bar through a running scene and checks the save, the node tree and the scene
// that follows. A test shows a bar with showBar or openSlotMachine, which both store it in the
// shared bar pointer, then taps icons and popup buttons found by position or frame name, and lets
// time pass before looking at delayed effects. The helpers read whatever bar points to, so one of
// those two calls must come first. SetUp gives ten items a stock of one and a record; tests change
// the stock before the bar is built, since its icons are chosen then.
class ItemBarTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("items1.plist"));
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts4.plist"));
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts5.plist"));
        Util::setUserDefaultInt(keys::kTutorial1, 1);
        Util::setUserDefaultInt(keys::kTutorial15, 1);
        std::string rows = "DELETE FROM item_data;";
        // Stock and records are separate: the counts are set through Util, the names and texts are
        // rows of item_data in data.db. Item 2 alone gets its own name, so a popup can be told
        // apart by it, and the slash in the text must come out as a line break in the popup.
        for (int item : {1, 2, 3, 4, 101, 102, 103, 201, 202, 203}) {
            Util::setUserItem(item, 1);
            rows += "INSERT INTO item_data VALUES(" + std::to_string(item) + ", '" + (item == 2 ? "招財貓" : "道具") +
                    "', '第一行/第二行');";
        }
        bars_test::runSql(harness.writablePath() + "/data.db", rows);
    }
    // A bar on a host screen, running.
    ItemSelectLayer* showBar(int sceneId, int layout) {
        // The scene id is set both as the current scene and as the argument of showItem, so the
        // bar and the rest of the game agree on the screen. The host itself is a bare layer
        // whatever the id, so it does nothing with an armed item.
        Util::setCurrentScene(sceneId);
        eng::Scene* scene = eng::Scene::create();
        hostScreen = eng::Layer::create();
        scene->addChild(hostScreen);
        bar = ItemSelectLayer::create();
        bar->showItem(sceneId, layout);
        bar->setPosition(160, 300);
        hostScreen->addChild(bar, 13);
        harness.run(scene);
        return bar;
    }
    // Taps the icon and lets its popup land.
    void openPopup(int index) {
        // The index counts icons across the whole bar, not item numbers: on screen 6 index 1 is
        // item 202. The wait is a little over half a second because buttons are tapped right
        // afterwards.
        EXPECT_TRUE(harness.tap(icon(index)));
        harness.advance(0.55);
    }
    // Collects the menu items exactly two levels down, menu by menu, so in the two-line layout
    // index 2 is the first icon of the second menu. Buttons of an open popup lie deeper and are
    // not counted. An index past the end gives null.
    eng::MenuItem* icon(int index) {
        std::vector<eng::MenuItem*> icons;
        for (eng::Node* menu : bar->getChildren())
            for (eng::Node* item : menu->getChildren())
                if (auto* i = dynamic_cast<eng::MenuItem*>(item)) icons.push_back(i);
        return index < static_cast<int>(icons.size()) ? icons[index] : nullptr;
    }
    // Null while no popup is open, which the button search relies on.
    eng::Node* panel() {
        eng::Node* overlay = bar->getChildByTag(ItemSelectLayer::kTagOverlay);
        return overlay ? overlay->getChildByTag(ItemSelectLayer::kTagPanel) : nullptr;
    }
    // Searches the panel's whole subtree with an explicit stack and recognises a button by the
    // frame name of its normal image. Null nodes are skipped, so without a popup the result is
    // null rather than a crash.
    eng::MenuItemSprite* popupButton(const std::string& frame) {
        std::vector<eng::Node*> todo = {panel()};
        while (!todo.empty()) {
            eng::Node* node = todo.back();
            todo.pop_back();
            if (!node) continue;
            if (auto* item = dynamic_cast<eng::MenuItemSprite*>(node)) {
                auto* sprite = dynamic_cast<eng::Sprite*>(item->getNormalImage());
                if (sprite && sprite->getResourceName() == frame) return item;
            }
            for (eng::Node* child : node->getChildren()) todo.push_back(child);
        }
        return nullptr;
    }
    // Compares whole label texts, so a count of 3 is not found in 13, and a text broken over two
    // lines must be given with its line break.
    bool popupSays(const std::string& text) {
        for (const std::string& t : Harness::allLabelTexts(panel()))
            if (t == text) return true;
        return false;
    }
    // The layout test derives its expected sizes from this one frame, also for the screen with
    // items 201 to 203, so it needs those icons to take up the same size.
    eng::Size iconSize() { return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon_item103.png")->getOriginalSize(); }

    // The slot machine with its own bar (tag 20), running.
    SlotPlayScene* openSlotMachine() {
        for (const char* step : {keys::kTutorial8, keys::kTutorial9, keys::kTutorial34}) Util::setUserDefaultInt(step, 1);
        store()->setIntegerForKey(keys::kSlotNo, 50);
        harness.run(SlotPlayScene::createScene());
        auto* slot = runningLayer<SlotPlayScene>();
        // The bar is the one the slot machine built itself, not one from showBar. It stays null if
        // the scene or its bar is not there, so tests assert it before use.
        bar = slot ? dynamic_cast<ItemSelectLayer*>(slot->getChildByTag(SlotPlayScene::kTagItemBar)) : nullptr;
        return slot;
    }

    // Both pointers are borrowed from the scene graph and replaced by the next showBar. When the
    // game opens a new home screen by itself, bar still means the old one, and the new bar must be
    // fetched from the new scene.
    eng::Layer* hostScreen = nullptr;
    ItemSelectLayer* bar = nullptr;
};
// Every test runs once per height, so an expected vertical centre is computed from winHeight()
// instead of being written as a number.
INSTANTIATE_TEST_SUITE_P(BothHeights, ItemBarTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ItemBarTest, EachScreenOffersItsOwnedItemsInOrder) {
    struct Case {
        int sceneId;
        std::vector<int> items;
    };
    // The last four screens offer nothing although all ten items are owned, so the choice depends
    // on the screen as well as on the stock.
    const Case cases[] = {
        {1, {2}}, {10, {1}}, {5, {4, 101, 102, 103}}, {6, {201, 202, 203}}, {12, {3}},
        {0, {}}, {4, {}}, {7, {}}, {8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sceneId);
        showBar(c.sceneId, ItemSelectLayer::kRow);
        EXPECT_EQ(bar->getShownItems(), c.items);
    }
    // Items missing from the middle leave no gap: 4, 101, 102, 103 becomes 4, 103.
    Util::setUserItem(101, 0);
    Util::setUserItem(102, 0);
    showBar(5, ItemSelectLayer::kRow);
    EXPECT_EQ(bar->getShownItems(), (std::vector<int>{4, 103}));
    Util::setUserItem(2, 0);
    showBar(1, ItemSelectLayer::kColumn);
    EXPECT_TRUE(bar->getShownItems().empty());
    // An empty column has no height at all, because the gap is counted per icon and not added
    // once.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 0);
}

TEST_P(ItemBarTest, LayoutsSizeTheBarToItsIcons) {
    const eng::Size s = iconSize();
    showBar(5, ItemSelectLayer::kColumn);
    EXPECT_FLOAT_EQ(bar->getContentSize().width, s.width);
    // The gap of 5 also follows the last icon: four icons 40 high would give 180, not 175.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, (s.height + 5) * 4);
    EXPECT_GT(icon(0)->getPositionY(), icon(1)->getPositionY());   // top to bottom

    showBar(6, ItemSelectLayer::kRow);
    EXPECT_FLOAT_EQ(bar->getContentSize().width, (s.width + 5) * 3);
    EXPECT_FLOAT_EQ(bar->getContentSize().height, s.height);
    EXPECT_LT(icon(0)->getPositionX(), icon(1)->getPositionX());

    showBar(6, ItemSelectLayer::kRows);
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 2 * s.width + 20);
    // With icons 40 high the bar is 100 high and its two lines stand at 75 and 25. The first line
    // takes two icons, the third goes to the second.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 2.5f * s.height);
    ASSERT_EQ(bar->getChildrenCount(), 2u);
    EXPECT_FLOAT_EQ(bar->getChildren()[0]->getPositionY(), 2.5f * s.height * 3 / 4);
    EXPECT_FLOAT_EQ(bar->getChildren()[1]->getPositionY(), 2.5f * s.height / 4);
    EXPECT_EQ(bar->getChildren()[0]->getChildrenCount(), 2u);

    // Two icons fit on one line, so there is a single menu, and it stands at the lower quarter,
    // not at the upper one or in the middle.
    Util::setUserItem(203, 0);
    showBar(6, ItemSelectLayer::kRows);
    ASSERT_EQ(bar->getChildrenCount(), 1u);
    EXPECT_FLOAT_EQ(bar->getChildren()[0]->getPositionY(), 2.5f * s.height / 4);
}

TEST_P(ItemBarTest, ItemOneHopsInPlaceInTheColumnAndTheRow) {
    showBar(10, ItemSelectLayer::kColumn);
    // Sampled in mid-jump, when the icon must be above its resting height of 0.
    harness.advance(0.2);
    EXPECT_GT(icon(0)->getPositionY(), 0);
    harness.advance(1.9);   // the jumps end where they began, then a pause
    EXPECT_FLOAT_EQ(icon(0)->getPositionY(), 0);   // the only icon, at the middle of its column
    // The two-line layout is the counterexample: the same item gets no action there.
    showBar(10, ItemSelectLayer::kRows);
    harness.advance(0.2);
    EXPECT_EQ(icon(0)->getNumberOfRunningActions(), 0u);
}

TEST_P(ItemBarTest, PopupShowsTheItemAndItsCountAndTheNoteWhenAnItemIsArmed) {
    Util::setUserItem(2, 3);
    showBar(1, ItemSelectLayer::kColumn);
    openPopup(0);
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(popupSays("招財貓"));
    EXPECT_TRUE(popupSays("3"));
    EXPECT_TRUE(popupSays("第一行\n第二行"));
    EXPECT_TRUE(popupSays("要使用嗎？"));
    EXPECT_FALSE(popupSays("(會取消現在\n正在使用的道具。)"));
    EXPECT_NE(popupButton("button1.png"), nullptr);
    EXPECT_NE(popupButton("button2.png"), nullptr);
    // The overlay covers the window wherever the bar stands.
    eng::Node* overlay = bar->getChildByTag(ItemSelectLayer::kTagOverlay);
    // The bar stands at height 300, so an overlay merely centred on its parent would miss the
    // middle of the window.
    EXPECT_EQ(Harness::centreOf(overlay), eng::Vec2(160, winHeight() / 2));
    harness.advance(0.55);
    EXPECT_FLOAT_EQ(panel()->getPositionY(), overlay->getContentSize().height / 2);
    // Cancel: nothing used.
    ASSERT_TRUE(harness.tap(popupButton("button2.png")));
    harness.advance(0.55);
    EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
    EXPECT_EQ(Util::getUserItemNum(2), 3);

    // The bar is not rebuilt here, so the note must depend on the armed item at the moment the
    // popup opens.
    Util::setCurrentUseItemNo(202);
    openPopup(0);
    EXPECT_TRUE(popupSays("(會取消現在\n正在使用的道具。)"));
}

TEST_P(ItemBarTest, UsingItemOneGivesADayBackAndOpensANewHome) {
    Util::setActionCount(7);
    Util::setCurrentUseItemNo(202);
    showBar(10, ItemSelectLayer::kColumn);
    openPopup(0);
    // The button is kept in a variable so that the second tap hits the very same one while the
    // popup is leaving.
    eng::MenuItemSprite* use = popupButton("button1.png");
    ASSERT_TRUE(harness.tap(use));
    harness.tap(use);   // a second tap uses nothing more
    harness.tap(popupButton("button2.png"));
    EXPECT_EQ(Util::getUserItemNum(1), 0);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
    // Stock and armed item change at the tap, but the day is given back only once the popup has
    // gone: 7 here, 6 after the wait. The new home screen follows about a second later.
    EXPECT_EQ(Util::getActionCount(), 7);
    harness.advance(0.55);
    EXPECT_EQ(Util::getActionCount(), 6);
    EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
    harness.advance(1.1);
    ASSERT_NE(runningLayer<RoomScene>(), nullptr);
    EXPECT_FALSE(runningLayer<RoomScene>()->isRepaymentDayMode());
}

TEST_P(ItemBarTest, UsingItemTwoBringsThreeLuckyVisitorsAndDoneTheTutorialStep) {
    showBar(1, ItemSelectLayer::kColumn);
    openPopup(0);
    ASSERT_TRUE(harness.tap(popupButton("button1.png")));
    EXPECT_EQ(Util::getUserItemNum(2), 0);
    // The tutorial step is saved together with the stock at the tap, while the visitors arrive
    // after the popup has closed.
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial33), 1);
    harness.advance(0.55);
    EXPECT_EQ(Util::getUserDefaultInt(keys::kLuckyVisitorCount), 3);
    harness.advance(1.1);
    ASSERT_NE(runningLayer<RoomScene>(), nullptr);
    // The new home screen no longer offers the last item 2.
    auto* newBar = dynamic_cast<ItemSelectLayer*>(runningLayer<RoomScene>()->getChildByTag(RoomScene::kTagItemBar));
    ASSERT_NE(newBar, nullptr);
    EXPECT_TRUE(newBar->getShownItems().empty());

    // Used again with the step already done: it stays done.
    Util::setUserItem(2, 1);
    showBar(1, ItemSelectLayer::kColumn);
    openPopup(0);
    ASSERT_TRUE(harness.tap(popupButton("button1.png")));
    EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial33), 1);
}

TEST_P(ItemBarTest, AnItemTheSaveCannotTakeIsNotUsedAndThePopupSaysSo) {
    struct Case {
        int sceneId, itemNo;
        const char* refuse;
    } cases[] = {
        {10, 1, "UPDATE ON user_item"},
        {1, 2, "UPDATE ON user_item"},
        {1, 2, "INSERT ON user_default_int"},   // the tutorial step cannot be marked: the stock stays too
    };
    // The stock is not refilled between rounds: the second and third case both need the one item 2
    // that a refused use must leave behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemNo) + " " + c.refuse);
        Util::setActionCount(7);
        showBar(c.sceneId, ItemSelectLayer::kColumn);
        openPopup(0);
        // The trigger is created after the popup is open and dropped right after the tap, so only
        // the writes of the use itself are refused and the later checks run on a working save.
        bars_test::runSql(harness.writablePath() + "/app.db", std::string("CREATE TRIGGER refuse BEFORE ") + c.refuse +
                                                                  " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        ASSERT_TRUE(harness.tap(popupButton("button1.png")));
        bars_test::runSql(harness.writablePath() + "/app.db", "DROP TRIGGER refuse");
        EXPECT_EQ(Util::getUserItemNum(c.itemNo), 1);
        EXPECT_EQ(Util::getUserDefaultInt(keys::kTutorial33), 0);
        EXPECT_TRUE(popupSays("道具未能使用。"));
        EXPECT_FALSE(popupSays("要使用嗎？"));
        EXPECT_EQ(popupButton("button1.png"), nullptr);
        ASSERT_TRUE(harness.tap(popupButton("button4.png")));
        // A successful use needs 0.55 s for the popup and 1.1 s for the home screen, 1.65 s
        // together, so after 1.7 s a wrongly started effect would have shown.
        harness.advance(1.7);
        EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
        EXPECT_EQ(Util::getActionCount(), 7);
        EXPECT_EQ(Util::getUserDefaultInt(keys::kLuckyVisitorCount), 0);
        EXPECT_EQ(runningLayer<RoomScene>(), nullptr);   // no new home screen
    }
}

TEST_P(ItemBarTest, OtherItemsAreArmedAndOnAnotherScreenNothingMoreHappens) {
    showBar(6, ItemSelectLayer::kRow);
    openPopup(1);
    ASSERT_TRUE(harness.tap(popupButton("button1.png")));
    EXPECT_EQ(Util::getCurrentUseItemNo(), 202);
    EXPECT_EQ(Util::getUserItemNum(202), 1);   // the screen takes it when it is used
    harness.advance(0.55);
    EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
    // Still armed after the popup has closed, because this host does not take the item over.
    EXPECT_EQ(Util::getCurrentUseItemNo(), 202);
}

TEST_P(ItemBarTest, AtTheSlotMachineTheArmedItemIsTakenForTheVisit) {
    SlotPlayScene* slot = openSlotMachine();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getShownItems(), (std::vector<int>{201, 202, 203}));
    openPopup(1);
    ASSERT_TRUE(harness.tap(popupButton("button1.png")));
    harness.advance(0.55);
    // The counterpart of the plain host: once the popup has gone the slot machine holds 202
    // itself, the stock drops from 1 to 0 and the armed number is cleared.
    EXPECT_EQ(slot->getCurrentUseItem(), 202);
    EXPECT_EQ(Util::getUserItemNum(202), 0);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);
}

TEST_P(ItemBarTest, TheSlotItemInUseOffersOnlyTheClose) {
    SlotPlayScene* slot = openSlotMachine();
    ASSERT_NE(bar, nullptr);
    // Puts 201 in use without arming it or touching the stock, so the popup can learn of it only
    // from the slot machine.
    slot->setItemInUseForTesting(201);
    openPopup(0);
    EXPECT_TRUE(popupSays("正在使用中。"));
    EXPECT_EQ(popupButton("button1.png"), nullptr);
    ASSERT_TRUE(harness.tap(popupButton("button4.png")));
    harness.advance(0.55);
    EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
    EXPECT_EQ(Util::getCurrentUseItemNo(), 0);

    // Another item can still be chosen, and the note appears although the armed number is 0: an
    // item in use at the machine counts as well.
    openPopup(1);
    EXPECT_TRUE(popupSays("要使用嗎？"));
    EXPECT_TRUE(popupSays("(會取消現在\n正在使用的道具。)"));
}

TEST_P(ItemBarTest, AnItemWithoutARecordOpensNothing) {
    showBar(1, ItemSelectLayer::kColumn);
    // Called directly because no icon leads to 999, which has no row among the ten that SetUp
    // inserts.
    bar->showPopup(999);
    EXPECT_EQ(bar->getChildByTag(ItemSelectLayer::kTagOverlay), nullptr);
}

} // namespace
