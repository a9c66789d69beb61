#pragma once
// Fixture of the horse-race suites: the bars' fixture (both heights, one player with 15000 in cash)
// with the horse-race sheets loaded, a master data of its own (eight or more horses per race, of
// chosen levels) and the tutorial of the first races done unless a test says otherwise.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BarsTestSupport.h"
#include "Director.h"
#include "EditBox.h"
#include "Label.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "Transition.h"
#include "casino/KeibaRaceScene.h"
#include "casino/KeibaScene.h"
#include "core/HorseData.h"
#include "core/UtilKeys.h"
#include "kit/MessageLayer.h"
#include "kit/ModalLayer.h"

namespace keiba_test {

using testing_support::Harness;

// Horse numbers: race 1 horses 1..10, race 2 horses 21..28, race 3 horses 31..38.
class KeibaTest : public bars_test::BarsTest {
protected:
    void SetUp() override {
        BarsTest::SetUp();
        for (const char* sheet : {"parts4.plist", "parts5.plist", "pre_parts.plist", "items1.plist"}) {
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
        }
        std::string sql = "DELETE FROM horse_data;";
        for (int i = 1; i <= 10; ++i) sql += horseRow(i, "一號馬" + std::to_string(i), 5, 1);
        for (int i = 21; i <= 28; ++i) sql += horseRow(i, "二號馬" + std::to_string(i), 6, 2);
        for (int i = 31; i <= 38; ++i) sql += horseRow(i, "三號馬" + std::to_string(i), 7, 3);
        data(sql);
        for (int step = 1; step <= 7; ++step) Util::setUserDefaultInt("tutorial" + std::to_string(step), 1);
        Util::setUserDefaultInt(keys::kTutorial22, 1);
        Util::setUserDefaultInt(keys::kTutorial24, 1);
        Util::setUserDefaultInt(keys::kTutorial31, 1);
    }

    static std::string horseRow(int no, const std::string& name, int level, int race) {
        return "INSERT INTO horse_data VALUES(" + std::to_string(no) + ",'" + name + "'," + std::to_string(level) + "," +
               std::to_string(race) + ");";
    }
    void data(const std::string& sql) { bars_test::runSql(harness.writablePath() + "/data.db", sql); }
    void save(const std::string& sql) { bars_test::runSql(harness.writablePath() + "/app.db", sql); }
    void setClearCount(int n) { Util::setClearCount(n); }

    KeibaScene* openBetting() {
        harness.run(KeibaScene::createScene());
        return betting();
    }
    KeibaScene* betting() {
        eng::Scene* scene = harness.scene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<KeibaScene*>(scene->getChildren()[0]);
    }
    KeibaRaceScene* race() {
        eng::Scene* scene = harness.scene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<KeibaRaceScene*>(scene->getChildren()[0]);
    }
    eng::Node* bg() { return betting() ? betting()->getChildByTag(KeibaScene::kTagBackground) : nullptr; }
    // The line-up view of a race, opened without the press bounce and past the preparing popup.
    KeibaScene* openLineUp(int raceNo) {
        KeibaScene* screen = betting() ? betting() : openBetting();
        screen->openRace(raceNo);
        harness.advance(2.2);
        return screen;
    }
    // The post number shown by a carousel card (its picture "keibauma1_N.png").
    int cardPost(int place) {
        auto* card = dynamic_cast<eng::Sprite*>(bg()->getChildByTag(KeibaScene::kTagCard0 + place));
        if (!card) return 0;
        int post = 0;
        std::sscanf(card->getResourceName().c_str(), "keibauma1_%d.png", &post);
        return post;
    }
    std::vector<std::string> texts(const eng::Node* root) { return Harness::allLabelTexts(root); }
    bool hasText(const eng::Node* root, const std::string& text) {
        for (const std::string& t : texts(root)) {
            if (t == text) return true;
        }
        return false;
    }
    // A node's rectangle in world points: a label's text, anything else its content box.
    static eng::Rect worldRect(const eng::Node* node) {
        eng::Rect local(0, 0, node->getContentSize().width, node->getContentSize().height);
        if (auto* label = dynamic_cast<const eng::Label*>(node)) {
            const eng::TextLayout& layout = label->getTextLayout();
            float left = 1e9f, right = -1e9f;
            for (const eng::LaidLine& line : layout.lines) {
                if (line.width <= 0) continue;
                left = std::min(left, line.x);
                right = std::max(right, line.x + line.width);
            }
            if (left < right) local = eng::Rect(left, 0, right - left, node->getContentSize().height);
        }
        const eng::Vec2 a = node->convertToWorldSpace(local.origin);
        const eng::Vec2 b = node->convertToWorldSpace(local.origin + eng::Vec2(local.size.width, local.size.height));
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    }
    // The pairs of visible texts and buttons below root (and of the extra nodes) that cover each other by
    // more than half a point, as "A / B"; a node is never paired with a node inside it.
    static std::vector<std::string> overlapping(const eng::Node* root, const std::vector<const eng::Node*>& extra = {}) {
        std::vector<const eng::Node*> pieces = extra;
        std::function<void(const eng::Node*)> walk = [&](const eng::Node* node) {
            if (!node->isVisible()) return;
            auto* label = dynamic_cast<const eng::Label*>(node);
            if ((label && !label->getString().empty()) || dynamic_cast<const eng::MenuItem*>(node)) pieces.push_back(node);
            for (const eng::Node* child : node->getChildren()) walk(child);
        };
        walk(root);
        auto inside = [](const eng::Node* a, const eng::Node* b) {
            for (const eng::Node* n = a; n; n = n->getParent()) {
                if (n == b) return true;
            }
            return false;
        };
        auto name = [](const eng::Node* n) {
            if (auto* label = dynamic_cast<const eng::Label*>(n)) return "\"" + label->getString() + "\"";
            if (auto* item = dynamic_cast<const eng::MenuItemSprite*>(n)) {
                if (auto* image = dynamic_cast<const eng::Sprite*>(item->getNormalImage())) return image->getResourceName();
            }
            if (auto* sprite = dynamic_cast<const eng::Sprite*>(n)) return sprite->getResourceName();
            return n->getDescription();
        };
        std::vector<std::string> found;
        for (size_t i = 0; i < pieces.size(); ++i) {
            for (size_t j = i + 1; j < pieces.size(); ++j) {
                if (inside(pieces[i], pieces[j]) || inside(pieces[j], pieces[i])) continue;
                const eng::Rect a = worldRect(pieces[i]), b = worldRect(pieces[j]);
                const float w = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
                const float h = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
                if (w > 0.5f && h > 0.5f) found.push_back(name(pieces[i]) + " / " + name(pieces[j]));
            }
        }
        return found;
    }
    int effects(const std::string& file) {
        int n = 0;
        for (const auto& call : audio->calls()) n += call.name == "playEffect" && call.file == file;
        return n;
    }
};

// The race screen's tests: eight runners of chosen levels (post i + 1 at index i, named "馬1" .. "馬8").
class KeibaRaceTestBase : public KeibaTest {
protected:
    void TearDown() override {
        for (HorseData* horse : horses) horse->release();
        horses.clear();
        KeibaTest::TearDown();
    }
    void makeHorses(const std::vector<int>& levels) {
        for (HorseData* horse : horses) horse->release();
        horses.clear();
        for (size_t i = 0; i < levels.size(); ++i) {
            auto* horse = new HorseData();
            horse->setNo(static_cast<int>(i) + 1);
            horse->setName("馬" + std::to_string(i + 1));
            horse->setLevel(levels[i]);
            horse->setRace(1);
            horse->setRate(Util::getKeibaRate(levels[i]));
            horse->setWaku(static_cast<int>(i) + 1);
            horses.push_back(horse);
        }
    }
    // A running race screen (all runners of level 5 unless made otherwise).
    KeibaRaceScene* startRace(int raceNo, int waku = 3, int tickets = 10) {
        if (horses.empty()) makeHorses({5, 5, 5, 5, 5, 5, 5, 5});
        harness.run(KeibaRaceScene::createScene(raceNo, waku, tickets, horses));
        return race();
    }
    eng::Node* raceBg() { return race()->getChildByTag(KeibaRaceScene::kTagBackground); }
    std::string commentary() {
        eng::Node* box = raceBg()->getChildByTag(KeibaRaceScene::kTagCommentary);
        return box ? Harness::labelText(box->getChildByTag(KeibaRaceScene::kTagCommentaryText)) : "";
    }

    std::vector<HorseData*> horses;
};

} // namespace keiba_test
