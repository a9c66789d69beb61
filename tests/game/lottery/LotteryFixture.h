#pragma once
// Fixture of the lottery screens: the bars' fixture (both heights, a player with 15000 in cash, noon
// on 2024-03-10 UTC, the shared sheets and the packaged master data) plus the lottery's sheets, and
// helpers that buy tickets and read the save.
#include <string>
#include <vector>

#include "Label.h"
#include "Menu.h"
#include "NeighboursFixture.h"
#include "SpriteFrameCache.h"
#include "lottery/KujiHistoryScene.h"
#include "lottery/KujiScene.h"
#include "lottery/PrizeScene.h"

class LotteryTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        // The other shared sheets of the loading screen (buttons and the balloon), then the lottery's own.
        for (const char* sheet : {"pre_parts.plist", "parts4.plist", "parts5.plist", "kuji1.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        Util::setUserDefaultInt("tutorial18", 1);   // the kiosk's tutorial step has been seen
    }

    std::string savePath() const { return harness.writablePath() + "/app.db"; }
    void sql(const std::string& text) { bars_test::runSql(savePath(), text); }
    void addTickets(int day, const std::vector<int>& numbers, int status = 0) {
        for (int n : numbers) {
            sql("INSERT INTO user_kuji (kuji_no,status,buy_date) VALUES(" + std::to_string(n) + "," +
                std::to_string(status) + "," + std::to_string(day) + ")");
        }
    }
    std::map<int, int> tickets(int day) { return Util::getKujiArray(day); }

    KujiScene* openKiosk() {
        harness.run(KujiScene::createScene());
        return runningLayer<KujiScene>();
    }
    eng::Node* kioskBackground() { return harness.find({-1, KujiScene::kTagBackground}); }
    std::string balloon() {
        return Harness::labelText(harness.find({-1, KujiScene::kTagBackground, KujiScene::kTagBalloon,
                                                KujiScene::kTagBalloonLabel}));
    }
    // An item of a menu found by its tag path from the scene.
    bool tapItem(std::initializer_list<int> menuPath, int item = 1) {
        eng::Node* menu = harness.find(menuPath);
        return menu && harness.tap(menu->getChildByTag(item));
    }
    int playedEffects() { return sounds(); }

    // A node's box in world points; a menu's is that of its items (the menu itself spans the screen).
    static eng::Rect worldBox(eng::Node* node) {
        if (dynamic_cast<eng::Menu*>(node)) {
            eng::Rect box;
            bool first = true;
            for (eng::Node* item : node->getChildren()) {
                const eng::Rect r = worldBox(item);
                box = first ? r : box.unionWithRect(r);
                first = false;
            }
            return box;
        }
        const eng::Rect b = node->getBoundingBox();
        eng::Node* parent = node->getParent();
        if (!parent) return b;
        const eng::Vec2 low = parent->convertToWorldSpace(eng::Vec2(b.getMinX(), b.getMinY()));
        const eng::Vec2 high = parent->convertToWorldSpace(eng::Vec2(b.getMaxX(), b.getMaxY()));
        return eng::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    // A popup panel's contents lie apart and inside the panel, and the panel inside the screen.
    void expectTidyPanel(eng::Node* panel) {
        ASSERT_NE(panel, nullptr);
        const eng::Rect box = worldBox(panel);
        EXPECT_GE(box.getMinX(), 0);
        EXPECT_GE(box.getMinY(), 0);
        EXPECT_LE(box.getMaxX(), 320);
        EXPECT_LE(box.getMaxY(), winHeight());
        std::vector<eng::Node*> parts(panel->getChildren().begin(), panel->getChildren().end());
        for (eng::Node* part : parts) {
            const eng::Rect r = worldBox(part);
            EXPECT_TRUE(r.getMinX() >= box.getMinX() && r.getMaxX() <= box.getMaxX() && r.getMinY() >= box.getMinY() &&
                        r.getMaxY() <= box.getMaxY())
                << Harness::dump(part);
        }
        expectApart(parts);
    }
    // Every two of the nodes lie apart (boxes that touch only along an edge are apart).
    static void expectApart(const std::vector<eng::Node*>& nodes) {
        for (size_t i = 0; i < nodes.size(); ++i)
            for (size_t j = i + 1; j < nodes.size(); ++j) {
                const eng::Rect a = worldBox(nodes[i]), b = worldBox(nodes[j]);
                const bool apart = a.getMaxX() <= b.getMinX() || b.getMaxX() <= a.getMinX() ||
                                   a.getMaxY() <= b.getMinY() || b.getMaxY() <= a.getMinY();
                EXPECT_TRUE(apart) << Harness::dump(nodes[i]) << "overlaps\n" << Harness::dump(nodes[j]);
            }
    }
};

#include "RenderTexture.h"
#include "lottery/KujiScratchCardLayer.h"
#include "lottery/ScratchCardLayer.h"
#include "lottery/ScratchLayer.h"

// Scratching: drags over cells in world points.
class ScratchTest : public LotteryTest {
protected:
    eng::Vec2 world(eng::Node* node, const eng::Vec2& local) { return node->convertToWorldSpace(local); }
    // A drag that begins on the cell's centre and moves by the given offsets (in the cell's points).
    void scratch(ScratchLayer* cell, const std::vector<eng::Vec2>& moves, bool lift = true) {
        const eng::Vec2 centre(cell->getContentSize().width / 2, cell->getContentSize().height / 2);
        harness.touchDown(world(cell, centre));
        for (const eng::Vec2& m : moves) {
            harness.touchMove(world(cell, centre + m));
            harness.step();
        }
        if (lift) harness.touchUp(world(cell, centre + (moves.empty() ? eng::Vec2() : moves.back())));
    }
    // Sweeps the whole cell and beyond: all scratched.
    void scratchFully(ScratchLayer* cell) {
        const float w = cell->getContentSize().width, h = cell->getContentSize().height;
        scratch(cell, {eng::Vec2(-w, -h), eng::Vec2(w, h)});
    }
    void scratchLittle(ScratchLayer* cell) { scratch(cell, {eng::Vec2(2, 0)}); }
    ScratchLayer* cell(eng::Node* cardLayer, int i) {
        eng::Node* card = cardLayer->getChildByTag(1);
        return card ? dynamic_cast<ScratchLayer*>(card->getChildByTag(1000 + i)) : nullptr;
    }
    bool tapOk(eng::Node* cardLayer) {
        eng::Node* popup = cardLayer->getChildByTag(3);
        eng::Node* panel = popup ? popup->getChildByTag(4) : nullptr;
        eng::Node* menu = panel ? panel->getChildByTag(5) : nullptr;
        return menu && harness.tap(menu->getChildByTag(1));
    }
};
