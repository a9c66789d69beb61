// Fixture of the shop suites: the neighbours' fixture with every shared sheet loaded, and helpers to rewrite the item master data and to find buttons and labels.
#pragma once

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "Label.h"
#include "NeighboursFixture.h"
#include "core/ItemData.h"
#include "core/PurchaseLedger.h"

namespace shop_test {

inline void collectButtons(eng::Node* node, const std::string& frame, std::vector<eng::MenuItemSprite*>& found) {
    if (!node) return;
    if (auto* item = dynamic_cast<eng::MenuItemSprite*>(node)) {
        auto* image = dynamic_cast<eng::Sprite*>(item->getNormalImage());
        if (image && image->getResourceName() == frame) found.push_back(item);
    }
    for (eng::Node* child : node->getChildren()) collectButtons(child, frame, found);
}
// The menu items below root whose normal image shows the frame, in draw order.
inline std::vector<eng::MenuItemSprite*> buttonsShowing(eng::Node* root, const std::string& frame) {
    std::vector<eng::MenuItemSprite*> found;
    collectButtons(root, frame, found);
    return found;
}
inline eng::MenuItemSprite* buttonShowing(eng::Node* root, const std::string& frame) {
    auto found = buttonsShowing(root, frame);
    return found.empty() ? nullptr : found[0];
}
// The shop a status bar's shop button added to the screen, if any.
inline ShopScene* shopOn(eng::Node* screen) {
    for (eng::Node* child : screen->getChildren()) {
        if (auto* shop = dynamic_cast<ShopScene*>(child)) return shop;
    }
    return nullptr;
}

} // namespace shop_test

class ShopTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        // Every shared sheet the loading screen loads (the bars' fixture has parts1 to parts3).
        for (const char* sheet : {"items1.plist", "parts4.plist", "parts5.plist", "parts6.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
    }

    // Replaces the item master data with items of these numbers (name "名<n>", detail "說明<n>/第二行").
    void setItems(const std::vector<int>& numbers) {
        std::string sql = "DELETE FROM item_data;";
        for (int n : numbers) {
            sql += "INSERT INTO item_data VALUES(" + std::to_string(n) + ", '名" + std::to_string(n) + "', '說明" +
                   std::to_string(n) + "/第二行');";
        }
        bars_test::runSql(harness.writablePath() + "/data.db", sql);
    }

    static std::vector<eng::MenuItemSprite*> buttonsShowing(eng::Node* root, const std::string& frame) {
        return shop_test::buttonsShowing(root, frame);
    }
    static eng::MenuItemSprite* buttonShowing(eng::Node* root, const std::string& frame) {
        return shop_test::buttonShowing(root, frame);
    }
    static bool hasLabel(eng::Node* root, const std::string& text) {
        for (const std::string& t : Harness::allLabelTexts(root))
            if (t == text) return true;
        return false;
    }
    static std::string itemFrame(int itemNo) {
        char name[32];
        std::snprintf(name, sizeof(name), itemNo < 100 ? "item%02d.png" : "item%d.png", itemNo);
        return name;
    }
};
