// Shared fixture of the casino suites: the bars' fixture with the casino's shared sheet loaded, and
// helpers that find buttons by their picture and drive the slot machine's reels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../NeighboursFixture.h"
#include "casino/Reel.h"
#include "casino/SlotPlayScene.h"
#include "casino/SlotScene.h"
#include "core/UtilKeys.h"
#include "Label.h"
#include "SpriteFrameCache.h"

class CasinoTest : public NeighboursTest {
protected:
    void SetUp() override {
        NeighboursTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts4.plist"));
    }

    static void walk(eng::Node* node, const std::function<void(eng::Node*)>& fn) {
        if (!node) return;
        fn(node);
        for (eng::Node* child : node->getChildren()) walk(child, fn);
    }

    // The first menu item below root whose normal image shows the picture.
    static eng::MenuItemSprite* buttonOf(eng::Node* root, const std::string& picture) {
        eng::MenuItemSprite* found = nullptr;
        walk(root, [&](eng::Node* node) {
            auto* item = dynamic_cast<eng::MenuItemSprite*>(node);
            auto* image = item ? dynamic_cast<eng::Sprite*>(item->getNormalImage()) : nullptr;
            if (!found && image && image->getResourceName() == picture) found = item;
        });
        return found;
    }

    // Every label text of the running scene.
    std::vector<std::string> texts() const { return Harness::allLabelTexts(harness.scene()); }
    bool showsText(const std::string& text) const {
        for (const std::string& t : texts())
            if (t == text) return true;
        return false;
    }
    bool showsPicture(const std::string& picture) const {
        bool found = false;
        walk(harness.scene(), [&](eng::Node* node) {
            auto* sprite = dynamic_cast<eng::Sprite*>(node);
            if (sprite && sprite->isVisible() && sprite->getResourceName() == picture) found = true;
        });
        return found;
    }
    int effects(const std::string& file) {
        int n = 0;
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == file;
        return n;
    }

    void setCash(int cash) {
        bars_test::runSql(harness.writablePath() + "/app.db", "UPDATE user_status SET money=" + std::to_string(cash));
    }

    // The slot machine of a stake, as the stake choice opens it.
    SlotPlayScene* openMachine(int machineNo) {
        store()->setIntegerForKey(keys::kSlotNo, machineNo);
        harness.run(SlotPlayScene::createScene());
        return runningLayer<SlotPlayScene>();
    }

    // Gives every cell of a reel (1..3) the kind, as a strip would have it.
    static void paintReel(SlotPlayScene* slot, int reel, int kind) {
        for (int i = 0; i < SlotPlayScene::kCells; ++i) {
            if (Reel* record = slot->reelAt(SlotPlayScene::kTagCellBase + 100 * (reel - 1) + i)) record->setKind(kind);
        }
    }
    static int cellsOfKind(SlotPlayScene* slot, int reel, int kind) {
        int n = 0;
        for (int i = 0; i < SlotPlayScene::kCells; ++i) {
            Reel* record = slot->reelAt(SlotPlayScene::kTagCellBase + 100 * (reel - 1) + i);
            n += record && record->getKind() == kind;
        }
        return n;
    }
    // Seeds the game's random engine so that its next draws of Util::getRand are the wanted ones
    // ({a, b, wanted}; wanted 0: any value).
    struct Draw {
        int a, b, wanted;
    };
    static void seedForDraws(std::initializer_list<Draw> draws) {
        for (uint32_t seed = 1;; ++seed) {
            Util::randomEngine().seed(seed);
            bool all = true;
            for (const Draw& d : draws) {
                const int value = Util::getRand(d.a, d.b);   // every draw is made, wanted or not
                if (d.wanted != 0 && value != d.wanted) all = false;
            }
            if (all) {
                Util::randomEngine().seed(seed);
                return;
            }
        }
    }
    // A spin on the machine that ends Melon, Melon, Bell after a chance cut-in: the bang mini-game
    // starts (its panel has dropped in when this returns).
    SlotPlayScene* spinIntoTheBangGame(int machine = 500) {
        SlotPlayScene* slot = openMachine(machine);
        slot->onSpinButton();
        harness.step();
        paintReel(slot, 1, SlotPlayScene::kMelon);
        paintReel(slot, 2, SlotPlayScene::kMelon);
        slot->onStopButton(1);
        slot->onStopButton(2);
        paintReel(slot, 3, SlotPlayScene::kBell);
        slot->setBangChanceForTesting(true);
        slot->setReachReelForTesting(2);
        harness.step();
        slot->onStopButton(3);
        harness.advance(3.5);
        return slot;
    }
    // Stops the three reels in the order given, one press a frame, and lets the settlement run.
    void stopAll(SlotPlayScene* slot, std::vector<int> order = {1, 2, 3}, double settle = 3.0) {
        for (int reel : order) {
            slot->onStopButton(reel);
            harness.step();
        }
        harness.advance(settle);
    }
};

// The slot machine for a player past its tutorial steps (first spin, items, bang game), with cash to play.
class SlotVisitTest : public CasinoTest {
protected:
    void SetUp() override {
        CasinoTest::SetUp();
        for (const char* key : {keys::kTutorial9, keys::kTutorial34, keys::kTutorial35})
            Util::setUserDefaultInt(key, 1);
        setCash(100000);
    }
};
