// The item catalogue: the split of the master data at 100, three rows of at most nine cells, owned
// counts, silhouettes of hostess rewards never obtained, the detail popup, the tabs and the close.
#include "ShopTestSupport.h"

#include "core/ItemData.h"
#include "core/UtilKeys.h"

namespace {

// Tests set up the master data or the save, push the catalogue over a screen and read back what it
// shows. The order matters: the catalogue takes its items when it is created and the counts when a
// tab is built, so a change made later shows only after a new push or a tab change. rows and cell
// recognise cells by the frame of their picture, which ties them to the names itemFrame makes.
// Tests that go through several sets of data pop the catalogue after each one.
class ItemCatalogueTest : public ShopTest {
protected:
    ItemScene* pushCatalogue() {
        // Tests that push several times keep the one screen beneath; it is made only if there is
        // none yet.
        if (!host) harness.run(makeScreen());
        eng::Director::getInstance()->pushScene(ItemScene::createScene());
        harness.step();
        return runningLayer<ItemScene>();
    }
    static eng::Node* background(ItemScene* c) { return c->getChildByTag(ItemScene::kTagBackground); }
    // The item numbers of the cells per row (the page's menus but the tab button's), top row first.
    static std::vector<std::vector<int>> rows(ItemScene* c) {
        const auto& list = c->shownTab() == 1 ? c->generalItems() : c->kyabaItems();
        const std::string page = c->shownTab() == 1 ? "item_page1.png" : "item_page2.png";
        std::vector<std::pair<float, std::vector<int>>> found;
        for (eng::Node* child : background(c)->getChildren()) {
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            if (!sprite || sprite->getResourceName() != page) continue;
            for (eng::Node* node : sprite->getChildren()) {
                auto* menu = dynamic_cast<eng::Menu*>(node);
                // The tab button's menu hangs on the page as well and would otherwise count as a
                // row.
                if (!menu || buttonShowing(menu, "item_tab1.png") || buttonShowing(menu, "item_tab2.png")) continue;
                std::vector<int> numbers;
                for (eng::Node* item : menu->getChildren()) {
                    auto* cell = dynamic_cast<eng::MenuItemSprite*>(item);
                    auto* image = cell ? dynamic_cast<eng::Sprite*>(cell->getNormalImage()) : nullptr;
                    for (ItemData* data : list)
                        if (image && image->getResourceName() == itemFrame(data->getNo())) numbers.push_back(data->getNo());
                }
                // Recorded even when it holds no cells, so an empty row appears as an empty list
                // and the row count stays three.
                found.push_back({menu->getPositionY(), numbers});
            }
        }
        // y grows upwards, so the largest comes first. The order of the children is not relied on.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::vector<int>> numbers;
        for (auto& row : found) numbers.push_back(row.second);
        return numbers;
    }
    eng::MenuItemSprite* cell(ItemScene* c, int itemNo) { return buttonShowing(background(c), itemFrame(itemNo)); }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, ItemCatalogueTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(ItemCatalogueTest, SplitsTheMasterDataAtOneHundred) {
    struct Case {
        std::vector<int> items;
        std::vector<int> general;
        std::vector<int> kyaba;
    } cases[] = {
        {{1, 2, 5, 99, 100, 101, 150, 999}, {1, 2, 5, 99}, {101, 150, 999}},
        {{100}, {}, {}},
        {{303, 3, 201, 1}, {1, 3}, {201, 303}},
    };
    // 100 itself falls in neither list: below it is general, above it is kyaba. The last case goes
    // in as 303, 3, 201, 1 and comes out sorted by number.
    for (const Case& c : cases) {
        setItems(c.items);
        ItemScene* catalogue = pushCatalogue();
        ASSERT_NE(catalogue, nullptr);
        std::vector<int> general, kyaba;
        for (ItemData* d : catalogue->generalItems()) general.push_back(d->getNo());
        for (ItemData* d : catalogue->kyabaItems()) kyaba.push_back(d->getNo());
        EXPECT_EQ(general, c.general);
        EXPECT_EQ(kyaba, c.kyaba);
        // Without the pop, catalogues would pile up on the scene stack from case to case.
        eng::Director::getInstance()->popScene();
        harness.step();
    }
}

TEST_P(ItemCatalogueTest, ShowsAtMostNineCellsInThreeRows) {
    struct Case {
        std::vector<int> items;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {{1, 2, 3, 4, 5}, {{1, 2, 3}, {4, 5}, {}}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        {{}, {{}, {}, {}}},
    };
    // Eleven items fill the three rows with 1 to 9, and 10 and 11 are not shown. With no items at
    // all the three rows are still there, empty.
    for (const Case& c : cases) {
        setItems(c.items);
        // A cell whose picture is missing is left out, so items 6 to 11 are given frames of their
        // own that borrow the picture of item 1. The name must differ per item, as rows tells
        // cells apart by it.
        for (int n = 6; n <= 11; ++n) {
            char name[16];
            std::snprintf(name, sizeof(name), "item%02d.png", n);
            eng::SpriteFrame* like = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("item01.png");
            ASSERT_NE(like, nullptr);
            eng::SpriteFrameCache::getInstance()->addSpriteFrame(
                eng::SpriteFrame::createWithTexture(like->getTexture(), like->getRect()), name);
        }
        ItemScene* catalogue = pushCatalogue();
        EXPECT_EQ(rows(catalogue), c.rows);
        eng::Director::getInstance()->popScene();
        harness.step();
    }
}

TEST_P(ItemCatalogueTest, CountsAndSilhouettesFollowTheSaveOnEveryTabBuild) {
    Util::setUserItem(2, 1234);
    ItemScene* catalogue = pushCatalogue();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue->shownTab(), 1);
    EXPECT_TRUE(hasLabel(background(catalogue), "道具"));
    // Counts are written with a comma between the thousands.
    EXPECT_TRUE(hasLabel(cell(catalogue, 2)->getNormalImage(), "1,234"));
    EXPECT_TRUE(hasLabel(cell(catalogue, 3)->getNormalImage(), "0"));
    EXPECT_EQ(cell(catalogue, 3)->getNormalImage()->getColor(), eng::Color3B(255, 255, 255));

    // The second tab: rewards never obtained are black, an obtained one keeps its colour at count 0.
    Util::setUserDefaultInt("item102", 1);
    ASSERT_TRUE(harness.tap(buttonShowing(background(catalogue), "item_tab2.png")));
    EXPECT_EQ(catalogue->shownTab(), 2);
    EXPECT_TRUE(hasLabel(background(catalogue), "公關夜店道具"));
    struct Case {
        int item;
        eng::Color3B normal;
    } cases[] = {{101, eng::Color3B(0, 0, 0)}, {102, eng::Color3B(255, 255, 255)}, {103, eng::Color3B(0, 0, 0)}};
    for (const Case& c : cases) {
        eng::MenuItemSprite* item = cell(catalogue, c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->getNormalImage()->getColor(), c.normal) << c.item;
        EXPECT_TRUE(hasLabel(item->getNormalImage(), "0"));
    }
    // The pressed look follows the same rule: a silhouette stays black, while an obtained item
    // darkens to 100.
    EXPECT_EQ(cell(catalogue, 101)->getSelectedImage()->getColor(), eng::Color3B(0, 0, 0));
    EXPECT_EQ(cell(catalogue, 102)->getSelectedImage()->getColor(), eng::Color3B(100, 100, 100));
    EXPECT_EQ(rows(catalogue), (std::vector<std::vector<int>>{{101, 102, 103}, {201, 202, 203}, {301, 302, 303}}));

    // Back on the first tab with the count of now.
    Util::setUserItem(2, 7);
    ASSERT_TRUE(harness.tap(buttonShowing(background(catalogue), "item_tab1.png")));
    EXPECT_EQ(catalogue->shownTab(), 1);
    EXPECT_TRUE(hasLabel(cell(catalogue, 2)->getNormalImage(), "7"));
    // One for each of the two tab buttons.
    EXPECT_EQ(sounds(), 2);
}

TEST_P(ItemCatalogueTest, DetailPopupShowsTheItemAndItsOnlyButtonClosesIt) {
    // Only the count is set, not the mark that the item was obtained; the black picture checked
    // below depends on that.
    Util::setUserItem(101, 3);
    ItemScene* catalogue = pushCatalogue();
    ASSERT_TRUE(harness.tap(buttonShowing(background(catalogue), "item_tab2.png")));
    ASSERT_TRUE(harness.tap(cell(catalogue, 101)));
    // Gives the popup time to reach the middle of the screen before its position is measured.
    harness.advance(0.6);
    eng::Node* overlay = background(catalogue)->getChildByTag(ItemScene::kTagDetail);
    ASSERT_NE(overlay, nullptr);
    eng::Node* panel = overlay->getChildByTag(ItemScene::kTagDetailPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(Harness::centreOf(panel).y, winHeight() / 2, 0.5);
    ItemData* record = Util::getItemData(101);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(hasLabel(panel, record->getName()));
    EXPECT_TRUE(hasLabel(panel, record->getDetail()));
    // The test owns the record it got from getItemData and gives it back after the last use of its
    // name and detail.
    record->release();
    EXPECT_TRUE(hasLabel(panel, "3"));
    // Never obtained: a black picture, name and description still there.
    bool blackPicture = false;
    // The count is 3 and the picture is black all the same, so the mark decides and not the count.
    // The flag stays false if the picture is missing, which fails the check too.
    for (eng::Node* child : panel->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->getResourceName() == "item101.png") blackPicture = sprite->getColor() == eng::Color3B(0, 0, 0);
    }
    EXPECT_TRUE(blackPicture);
    // Cells beneath do not react while it is open.
    harness.tapWhere(cell(catalogue, 102));
    // Two so far, from the tab and the first cell; a third would mean that the touch got through.
    EXPECT_EQ(sounds(), 2);

    eng::MenuItemSprite* close = buttonShowing(panel, "button4.png");
    ASSERT_TRUE(harness.tap(close));
    // Disabled by the first tap already, so the second one adds no sound and the total stops at 3.
    EXPECT_FALSE(close->isEnabled());
    harness.tap(close);
    EXPECT_EQ(sounds(), 3);
    // The popup is still present while it leaves, after 0.4 seconds, and removed by 0.6.
    harness.advance(0.4);
    EXPECT_NE(background(catalogue)->getChildByTag(ItemScene::kTagDetail), nullptr);
    harness.advance(0.2);
    EXPECT_EQ(background(catalogue)->getChildByTag(ItemScene::kTagDetail), nullptr);
}

TEST_P(ItemCatalogueTest, ACellWithoutItsPictureIsLeftOut) {
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("item02.png");
    ItemScene* catalogue = pushCatalogue();
    // The others keep their places.
    EXPECT_EQ(rows(catalogue), (std::vector<std::vector<int>>{{1, 3}, {4, 5}, {}}));
}

TEST_P(ItemCatalogueTest, CloseBouncesThenPopsWithoutTouchingTheSceneId) {
    harness.run(makeScreen());
    Util::setCurrentScene(scene_id::kStatus);
    ItemScene* catalogue = pushCatalogue();
    eng::Node* bg = background(catalogue);
    eng::MenuItemSprite* close = nullptr;
    // Looks only at menus lying directly on the background. The tab buttons lie a level deeper, on
    // the pages, so they cannot be mistaken for the close button.
    for (eng::Node* child : bg->getChildren())
        if (auto* menu = dynamic_cast<eng::Menu*>(child))
            for (eng::Node* item : menu->getChildren())
                if (auto* button = dynamic_cast<eng::MenuItemSprite*>(item)) close = button;
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(harness.tap(close));
    // Tapped during the bounce of the close button; the tab must not change any more.
    harness.tapWhere(buttonShowing(bg, "item_tab2.png"));
    EXPECT_EQ(catalogue->shownTab(), 1);
    harness.advance(0.2);
    EXPECT_EQ(runningLayer<ItemScene>(), catalogue);
    harness.advance(0.2);
    EXPECT_EQ(harness.scene()->getChildByTag(bars_test::kHostTag), host);
    // The catalogue leaves the id alone when it opens and when it closes, so the status screen's
    // id is still there.
    EXPECT_EQ(Util::getCurrentScene(), scene_id::kStatus);
}

TEST_P(ItemCatalogueTest, CanUseItemByTheGameOfTheSceneId) {
    struct Case {
        int sceneId;
        std::vector<int> usable;
    } cases[] = {
        {scene_id::kKeiba, {101, 102, 103}},
        {scene_id::kSlot, {201, 202, 203}},
        {scene_id::kKuji, {301, 302, 303}},
        {scene_id::kRoom, {}},
        {scene_id::kCasino, {}},
    };
    // Holds the numbers on either side of the ranges, such as 100 and 104 around 101 to 103, so a
    // range that is one too wide shows up. Ordinary items like 1 and 4 are usable in none of the
    // scenes listed.
    const int items[] = {1, 4, 100, 101, 102, 103, 104, 200, 201, 202, 203, 301, 302, 303, 304};
    for (const Case& c : cases) {
        Util::setCurrentScene(c.sceneId);
        std::vector<int> usable;
        // canUseItem goes by the current scene id alone; no catalogue has to be open.
        for (int item : items)
            if (ItemScene::canUseItem(item)) usable.push_back(item);
        EXPECT_EQ(usable, c.usable) << c.sceneId;
    }
}

} // namespace
