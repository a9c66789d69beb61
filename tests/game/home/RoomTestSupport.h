// Fixture of the home-screen suites: the neighbours' fixture (a level-5 player with 15,000 in cash, a debt
// of 50,000 and one gold wing) with the sheets of the room, the visitors and the items loaded, the
// first tutorial steps done (so an ordinary home screen shows none), and small master tables of
// visitors and of the wife's lines that each test may replace.
#pragma once

#include <string>
#include <vector>

#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "NeighboursFixture.h"
#include "Scale9Sprite.h"
#include "SpriteFrameCache.h"
#include "core/UtilKeys.h"
#include "home/HensaiResultScene.h"
#include "home/RoomScene.h"
#include "kit/ModalLayer.h"
#include "shop/GoldWingAskLayer.h"
#include "shop/ItemSelectLayer.h"

namespace room_test {

// A point of the room that no bar, button or character takes.
const eng::Vec2 kRoomPoint(100, 330);

class RoomTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        for (const char* sheet : {"parts4.plist", "parts5.plist", "visitor1.plist", "items1.plist", "pre_parts.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        Util::setUserDefaultInt(keys::kTutorial1, 1);
        Util::setUserDefaultInt(keys::kTutorial15, 1);
        Util::setUserDefaultInt(keys::kTutorial16, 1);
        setVisitors({"(7, 1, 10, 10, 1, 'ask seven', 'answer seven')"});
        setWifeTalks({"(1, 'line of level five', 5)"});
        Util::randomEngine().seed(1);
    }

    // Replaces the master rows: each "(no, target, rate, max_level, min_level, ask, answer)".
    void setVisitors(const std::vector<std::string>& rows) { replaceRows("visitor_data", rows); }
    // Each "(no, talk, level)".
    void setWifeTalks(const std::vector<std::string>& rows) { replaceRows("wife_talks_data", rows); }
    void replaceRows(const std::string& table, const std::vector<std::string>& rows) {
        std::string sql = "DELETE FROM " + table + ";";
        for (const std::string& row : rows) sql += "INSERT INTO " + table + " VALUES" + row + ";";
        bars_test::runSql(harness.writablePath() + "/data.db", sql);
    }
    void saveSql(const std::string& sql) { bars_test::runSql(harness.writablePath() + "/app.db", sql); }

    // A new home screen running, on the repayment day when asked.
    RoomScene* openHome(bool repaymentDay = false) {
        store()->setBoolForKey(keys::kIsHensai, repaymentDay);
        harness.run(RoomScene::createScene());
        return room();
    }
    RoomScene* room() { return runningLayer<RoomScene>(); }
    eng::Node* background() { return harness.find({-1, RoomScene::kTagBackground}); }
    eng::Node* inRoom(int tag) { return background() ? background()->getChildByTag(tag) : nullptr; }
    eng::Node* popupPanel() {
        eng::Node* overlay = inRoom(RoomScene::kTagPopup);
        return overlay ? overlay->getChildByTag(RoomScene::kTagPanel) : nullptr;
    }
    std::string balloonText() {
        eng::Node* balloon = inRoom(RoomScene::kTagBalloon);
        auto texts = balloon ? Harness::allLabelTexts(balloon) : std::vector<std::string>{};
        return texts.empty() ? "" : texts.front();
    }
    void tapRoom() {
        harness.tap(kRoomPoint);
        harness.step();
    }

    // The repayment day up to its decision: the collector comes, speaks, and the next tap opens a dialog.
    void openRepaymentDialog() {
        openHome(true);
        harness.advance(0.8);
        tapRoom();
        tapRoom();
        harness.advance(0.55);
    }

    // The first button below root whose normal image shows the frame (depth first).
    static eng::MenuItemSprite* findButton(eng::Node* root, const std::string& frame, int skip = 0) {
        std::vector<eng::MenuItemSprite*> found;
        collectButtons(root, frame, found);
        return static_cast<int>(found.size()) > skip ? found[skip] : nullptr;
    }
    static void collectButtons(eng::Node* root, const std::string& frame, std::vector<eng::MenuItemSprite*>& out) {
        if (!root) return;
        if (auto* item = dynamic_cast<eng::MenuItemSprite*>(root)) {
            auto* sprite = dynamic_cast<eng::Sprite*>(item->getNormalImage());
            auto* nine = dynamic_cast<eng::Scale9Sprite*>(item->getNormalImage());
            if ((sprite && sprite->getResourceName() == frame) || (nine && nine->getResourceName() == frame))
                out.push_back(item);
        }
        for (eng::Node* child : root->getChildren()) collectButtons(child, frame, out);
    }
    static bool hasText(eng::Node* root, const std::string& text) {
        for (const std::string& t : Harness::allLabelTexts(root))
            if (t == text) return true;
        return false;
    }
    // The running scene has finished its fade and shows a layer of that class.
    template <typename T>
    bool shows() {
        return runningLayer<T>() != nullptr;
    }
};

} // namespace room_test
